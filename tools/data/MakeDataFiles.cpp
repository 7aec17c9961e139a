// Writes the program's data files into the directory given: the printer
// picture, the message box icons, the kernel's font file and VEXO.INI.
#include <exception>
#include <filesystem>
#include <iostream>

#include "tools/data/DataFiles.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make-data-files DIRECTORY\n";
    return 2;
  }
  try {
    const std::filesystem::path out = argv[1];
    // Creates missing parents too and accepts a directory that already exists; a failure throws
    // and ends in the handler below.
    std::filesystem::create_directories(out);
    // The picture and all the icons are drawn on this one kernel's screen, which works because
    // each drawing first fills its own area with a background colour.
    data_tools::HeadlessKernel kernel(out.string());
    using picture_writers::WriteFile;
    WriteFile(out / "ZORP" / "DMP16.PCX", data_tools::PrinterPicture(kernel));
    const std::pair<const char*, data_tools::MessageIcon> icons[] = {
        {"QXINFO.ICN", data_tools::MessageIcon::kInformation},
        {"QXWARN.ICN", data_tools::MessageIcon::kWarning},
        {"QXSTOP.ICN", data_tools::MessageIcon::kStop},
        {"QXEROR.ICN", data_tools::MessageIcon::kError}};
    for (const auto& [name, icon] : icons)
      WriteFile(out / "ICON" / name, data_tools::MessageIconFile(kernel, icon));
    WriteFile(out / "QXSYS.FNT", data_tools::SystemFontFile());
    const std::string config = data_tools::ConfigFile();
    WriteFile(out / "VEXO.INI", picture_writers::Bytes(config.begin(), config.end()));
  } catch (const std::exception& e) {
    std::cerr << "make-data-files: " << e.what() << "\n";
    // Files written before the failure stay in place; status 1 means a failed run, 2 a wrong
    // command line.
    return 1;
  }
  return 0;
}
