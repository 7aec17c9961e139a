// The printer devices of this machine, as the usblp and lp drivers show
// them in /dev and /sys.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <system_error>

#include "platform/QuotedName.h"
#include "platform/StartupFiles.h"
#include "platform/printer/PrinterDiscovery.h"

namespace platform::printer {
namespace {

namespace fs = std::filesystem;
using platform::Quoted;
using platform::ReadStartupFile;
using platform::StartupFile;

// The number N of a name "lpN", or -1.
int LpNumber(const std::string& name) {
  if (name.size() < 3 || !name.starts_with("lp") || name.size() > 8) return -1;
  int number = 0;
  for (const char c : name.substr(2)) {
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
  }
  return number;
}

// The lpN entries of a directory, by number.
std::vector<std::string> LpEntries(const fs::path& directory) {
  std::vector<std::pair<int, std::string>> entries;
  std::error_code error;
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (const int number = LpNumber(name); number >= 0) entries.emplace_back(number, name);
  }
  std::sort(entries.begin(), entries.end());
  std::vector<std::string> names;
  for (auto& entry : entries) names.push_back(std::move(entry.second));
  return names;
}

// Whether this process may write to the device, judged as the kernel
// judges an open (effective ids, root included); when not, the group that
// may.
void JudgeWriting(PrinterCandidate& candidate) {
  candidate.writable = faccessat(AT_FDCWD, candidate.name.c_str(), W_OK, AT_EACCESS) == 0;
  struct stat info {};
  if (candidate.writable || stat(candidate.name.c_str(), &info) != 0 || !(info.st_mode & S_IWGRP)) return;
  const group* owner = getgrgid(info.st_gid);
  candidate.group = owner ? owner->gr_name : std::to_string(info.st_gid);
}

// An identification is a line of at most a few hundred bytes.
constexpr size_t kMostIdentificationBytes = 1024;

// The first line of a device's identification file, empty when there is
// none; one that cannot be used is told on one line and left out.
std::string FirstLine(const fs::path& file) {
  const StartupFile read = ReadStartupFile(file, kMostIdentificationBytes);
  if (!read.problem.empty()) {
    std::cerr << "dmpsetup: " << Quoted(file.string()) << ": " << read.problem << "; the identification is left out\n";
    return {};
  }
  std::string line = read.text.substr(0, read.text.find('\n'));
  while (!line.empty() && (line.back() == ' ' || line.back() == '\0')) line.pop_back();
  return line;
}

}  // namespace

std::vector<PrinterCandidate> FindPrinterDevices(const fs::path& root) {
  std::vector<PrinterCandidate> found;
  for (const std::string& name : LpEntries(root / "dev/usb")) {
    PrinterCandidate device{.kind = PrinterKind::kUsbDevice, .name = (root / "dev/usb" / name).lexically_normal().string()};
    device.identification = FirstLine(root / "sys/class/usbmisc" / name / "device/ieee1284_id");
    JudgeWriting(device);
    found.push_back(std::move(device));
  }
  std::error_code error;
  for (const std::string& name : LpEntries(root / "dev")) {
    if (!fs::exists(root / "sys/class/printer" / name, error)) continue;
    PrinterCandidate port{.kind = PrinterKind::kParallelPort, .name = (root / "dev" / name).lexically_normal().string()};
    JudgeWriting(port);
    found.push_back(std::move(port));
  }
  return found;
}

}  // namespace platform::printer
