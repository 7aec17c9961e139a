// Writes the program's icons into an icon theme directory:
// DIRECTORY/NxN/apps/dmpsetup.png for each size the desktop gets.
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "app/PrinterIcon.h"
#include "platform/Png.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make-icons DIRECTORY\n";
    return 2;
  }
  try {
    for (const int size : dmpsetup::kIconSizes) {
      const std::string box = std::to_string(size) + "x" + std::to_string(size);
      const std::filesystem::path folder = std::filesystem::path(argv[1]) / box / "apps";
      std::filesystem::create_directories(folder);
      const dmpsetup::IconPixels icon = dmpsetup::PrinterIcon(size);
      platform::WriteArgbPng((folder / "dmpsetup.png").string(), icon.size, icon.size, icon.argb);
    }
  } catch (const std::exception& e) {
    std::cerr << "make-icons: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
