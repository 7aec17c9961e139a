// Draws a picture file with the picture control on a headless screen and
// writes the screen: a palette PNG when OUTPUT ends in ".png", else its
// colour indices, 640 x 480 bytes row after row. Prints the control's result.
//   draw-picture FILE LEFT TOP RIGHT BOTTOM OUTPUT [--dialog | --background N]
// --dialog first paints the printer dialog's window around the rectangle,
// to see a picture where the program shows it; --background fills the
// screen with colour N first.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include "platform/Png.h"
#include "tools/data/HeadlessKernel.h"

int main(int argc, char** argv) {
  if (argc < 7) {
    std::cerr << "usage: draw-picture FILE LEFT TOP RIGHT BOTTOM OUTPUT [--dialog | --background N]\n";
    return 2;
  }
  const std::filesystem::path file = std::filesystem::absolute(argv[1]);
  data_tools::HeadlessKernel kernel(file.parent_path().string());
  vexo::Kernel& k = *kernel;
  const auto number = [&](int i) { return static_cast<int16_t>(std::stoi(argv[i])); };
  const std::string option = argc > 7 ? argv[7] : "";
  const bool dialog = option == "--dialog";
  if (option == "--background" && argc > 8) vexo::FillBox(k, 0, 0, 639, 479, std::stoi(argv[8]));
  if (dialog) {
    vexo::FillBox(k, 0, 0, 639, 479, 6);
    vexo::FillBox(k, 64, 80, 584, 356, 7);
    vexo::OutlineBox(k, 64, 80, 584, 356, 0);
    vexo::FillBox(k, 65, 81, 583, 98, 12);
  }
  std::string name = file.filename().string();
  const int16_t result =
      vexo::ShowPicture(k, name, number(2), number(3), number(4), number(5), dialog ? -1 : 0, 0);
  const std::string output = argv[6];
  platform::IndexImage screen{platform::VisibleIndices(k.platform.display.Frame(), 480), 480, {}};
  try {
    if (output.ends_with(".png")) {
      for (int i = 0; i < 16; ++i) screen.palette[i] = k.platform.display.PaletteRegister(i);
      platform::WritePalettePng(output, screen);
    } else {
      std::ofstream out(output, std::ios::binary);
      out.write(reinterpret_cast<const char*>(screen.indices.data()),
                static_cast<std::streamsize>(screen.indices.size()));
      if (!out) throw std::runtime_error("cannot write " + output);
    }
  } catch (const std::exception& e) {
    std::cerr << "draw-picture: " << e.what() << "\n";
    return 1;
  }
  std::cout << result << "\n";
  return 0;
}
