// Writes the program's icons: into an icon theme directory,
// DIRECTORY/NxN/apps/dmpsetup.png for each size the desktop gets, or with
// --page into the web page's folder, DIRECTORY/icon-N.png for the page's
// favicon and its web app manifest.
#include <array>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "app/PrinterIcon.h"
#include "platform/Png.h"

namespace {

// The favicon, and the sizes a web app manifest names for installing.
constexpr std::array<int, 3> kPageIconSizes = {32, 192, 512};

void WriteIcon(const std::filesystem::path& file, int size) {
  std::filesystem::create_directories(file.parent_path());
  const dmpsetup::IconPixels icon = dmpsetup::PrinterIcon(size);
  platform::WriteArgbPng(file.string(), icon.size, icon.size, icon.argb);
}

}  // namespace

int main(int argc, char** argv) {
  const bool page = argc == 3 && std::string_view(argv[1]) == "--page";
  if (argc != 2 && !page) {
    std::cerr << "usage: make-icons DIRECTORY\n       make-icons --page DIRECTORY\n";
    return 2;
  }
  const std::filesystem::path directory = argv[argc - 1];
  try {
    if (page) {
      for (const int size : kPageIconSizes) WriteIcon(directory / ("icon-" + std::to_string(size) + ".png"), size);
    } else {
      for (const int size : dmpsetup::kIconSizes) {
        const std::string box = std::to_string(size) + "x" + std::to_string(size);
        WriteIcon(directory / box / "apps" / "dmpsetup.png", size);
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "make-icons: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
