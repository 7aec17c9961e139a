// Draws a picture file with the picture control on a headless screen and
// writes the screen's colour indices: 640 x 480 bytes, row after row.
//   draw-picture FILE LEFT TOP RIGHT BOTTOM OUTPUT [--dialog]
// --dialog first paints the printer dialog's window around the rectangle,
// to see a picture where the program shows it.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "tools/data/HeadlessKernel.h"

int main(int argc, char** argv) {
  if (argc < 7) {
    std::cerr << "usage: draw-picture FILE LEFT TOP RIGHT BOTTOM OUTPUT [--dialog]\n";
    return 2;
  }
  const std::filesystem::path file = std::filesystem::absolute(argv[1]);
  data_tools::HeadlessKernel kernel(file.parent_path().string());
  vexo::Kernel& k = *kernel;
  const auto number = [&](int i) { return static_cast<int16_t>(std::stoi(argv[i])); };
  const bool dialog = argc > 7 && std::string(argv[7]) == "--dialog";
  if (dialog) {
    vexo::FillBox(k, 0, 0, 639, 479, 6);
    vexo::FillBox(k, 64, 80, 584, 356, 7);
    vexo::OutlineBox(k, 64, 80, 584, 356, 0);
    vexo::FillBox(k, 65, 81, 583, 98, 12);
  }
  std::string name = file.filename().string();
  const int16_t result =
      vexo::ShowPicture(k, name, number(2), number(3), number(4), number(5), dialog ? -1 : 0, 0);
  const auto indices = platform::VisibleIndices(k.platform.display.Frame(), 480);
  std::ofstream out(argv[6], std::ios::binary);
  out.write(reinterpret_cast<const char*>(indices.data()), static_cast<std::streamsize>(indices.size()));
  if (!out) {
    std::cerr << "draw-picture: cannot write " << argv[6] << "\n";
    return 1;
  }
  std::cout << result << "\n";
  return 0;
}
