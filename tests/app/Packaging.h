// What the installation and the Debian package hold, and running the tools
// that look at them.
#pragma once

#include <string>

namespace app_tests {

// Every file installed, relative to the prefix.
inline constexpr const char* kInstalledFiles[] = {
    "bin/dmpsetup",
    DMPSETUP_LIBRARY_DIR "/dmpsetup/dmpsetup-x11.so",
    DMPSETUP_LIBRARY_DIR "/dmpsetup/dmpsetup-wayland.so",
    DMPSETUP_LIBRARY_DIR "/dmpsetup/dmpsetup-sound.so",
    DMPSETUP_LIBRARY_DIR "/dmpsetup/dmpsetup-png.so",
    "share/dmpsetup/ZORP/DMP16.PCX",
    "share/dmpsetup/VEXO.INI",
    "share/dmpsetup/QXSYS.FNT",
    "share/dmpsetup/ICON/QXINFO.ICN",
    "share/dmpsetup/ICON/QXWARN.ICN",
    "share/dmpsetup/ICON/QXSTOP.ICN",
    "share/dmpsetup/ICON/QXEROR.ICN",
    "share/applications/io.github.dmpsetup.desktop",
    "share/metainfo/io.github.dmpsetup.metainfo.xml",
    "share/icons/hicolor/16x16/apps/dmpsetup.png",
    "share/icons/hicolor/32x32/apps/dmpsetup.png",
    "share/icons/hicolor/48x48/apps/dmpsetup.png",
    "share/icons/hicolor/64x64/apps/dmpsetup.png",
    "share/icons/hicolor/128x128/apps/dmpsetup.png",
    "share/icons/hicolor/256x256/apps/dmpsetup.png",
    "share/man/man1/dmpsetup.1.gz",
    "share/doc/dmpsetup/README.md",
    "share/doc/dmpsetup/LICENSE",
    "share/doc/dmpsetup/copyright",
    "share/doc/dmpsetup/changelog.gz",
};

struct CommandResult {
  int status = -1;     // exit status, -1 when it did not exit
  std::string output;  // standard output and standard error
};

// Runs a shell command line and keeps what it writes.
CommandResult RunCommand(const std::string& command);

// Whether a program is on the PATH.
bool HaveProgram(const std::string& name);

// A path quoted for the shell.
std::string Quoted(const std::string& path);

}  // namespace app_tests
