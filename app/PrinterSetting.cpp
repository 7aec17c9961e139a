// The setting files that keep the user's choice of printer: where they are,
// whether they are safe to use, reading them at start and editing the
// user's with --save-printer.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "app/PrinterChoice.h"
#include "platform/QuotedName.h"
#include "platform/Signals.h"
#include "platform/StartupFiles.h"

namespace dmpsetup {
namespace {

namespace fs = std::filesystem;
using platform::Quoted;

constexpr std::string_view kFileName = "dmpsetup/dmpsetup.conf";
// A setting file holds a few lines; anything larger is not one.
constexpr size_t kMostSettingBytes = 64 * 1024;
// What --save-printer writes above the line of a new file.
constexpr std::string_view kHeader =
    "# Where dmpsetup sends the printer codes; dmpsetup --save-printer changes this.\n";
constexpr mode_t kNewFileMode = 0644;

std::string Octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

bool OwnerTrusted(uid_t owner) { return owner == 0 || owner == geteuid(); }

// Why a setting file may have been written by someone else than its reader
// or root, or empty: the file, and each folder it is found through up to
// $HOME (when it is below it) or /, must be theirs, and nobody else may
// change it. A folder others may write to is safe when its sticky bit is
// set (as /tmp's), since nobody then renames what is not theirs.
std::string UntrustedBecause(const fs::path& file, const struct stat& info, const char* home) {
  if (!OwnerTrusted(info.st_uid))
    return "it belongs to another user (uid " + std::to_string(info.st_uid) + ")";
  if (info.st_mode & (S_IWGRP | S_IWOTH)) return "others may change it (mode " + Octal(info.st_mode) + ")";
  std::error_code error;
  const fs::path real = fs::canonical(file, error);
  const fs::path stop = home && *home == '/' ? fs::weakly_canonical(home, error) : fs::path("/");
  for (fs::path folder = (real.empty() ? file : real).parent_path();; folder = folder.parent_path()) {
    struct stat folder_info {};
    if (stat(folder.c_str(), &folder_info) != 0)
      return "its folder " + Quoted(folder.string()) + ": " + std::strerror(errno);
    if (!OwnerTrusted(folder_info.st_uid))
      return "its folder " + Quoted(folder.string()) + " belongs to another user (uid " +
             std::to_string(folder_info.st_uid) + ")";
    if ((folder_info.st_mode & (S_IWGRP | S_IWOTH)) && !(folder_info.st_mode & S_ISVTX))
      return "others may change its folder " + Quoted(folder.string()) + " (mode " +
             Octal(folder_info.st_mode) + ")";
    if (folder == stop || folder == folder.parent_path()) return {};
  }
}

// The file's text when it can be used; else nullopt, with the problem.
std::optional<std::string> UsableText(const fs::path& file, const char* home, std::string& problem,
                                      struct stat* info = nullptr) {
  platform::StartupFile read = platform::ReadStartupFile(file, kMostSettingBytes);
  problem = read.problem;
  if (info) *info = read.info;
  if (!read.found) return std::nullopt;
  if (problem.empty()) problem = UntrustedBecause(file, read.info, home);
  if (!problem.empty()) return std::nullopt;
  return std::move(read.text);
}

// Makes the directory and any missing parent with mode 0700.
void MakeDirectories(const fs::path& directory) {
  std::error_code error;
  if (directory.empty() || fs::is_directory(directory, error)) return;
  MakeDirectories(directory.parent_path());
  if (mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST)
    throw SettingError("cannot make the directory " + Quoted(directory.string()) + ": " +
                       std::strerror(errno));
}

// Every byte of `text` to `fd`; false with errno on a failure.
bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    // A signal that arrives before any byte is written makes write fail with EINTR; the same bytes
    // are tried again. A short write drops just the part that went out.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// The directory held open and locked while a save edits a file in it, so
// that two saves never meet and any temporary file found in it is a left
// over of a save that died.
class LockedDirectory {
 public:
  explicit LockedDirectory(const fs::path& directory) : path_(directory) {
    fd_ = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) Fail();
    while (flock(fd_, LOCK_EX) != 0)
      if (!platform::InterruptedCall(errno)) Fail();
  }
  ~LockedDirectory() {
    if (fd_ >= 0) close(fd_);
  }
  LockedDirectory(const LockedDirectory&) = delete;
  LockedDirectory& operator=(const LockedDirectory&) = delete;
  int fd() const { return fd_; }

  // Removes the temporary files named `prefix` and six characters.
  void RemoveLeftOvers(const std::string& prefix) const {
    const int listing = openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = listing >= 0 ? fdopendir(listing) : nullptr;
    if (!entries) {
      if (listing >= 0) close(listing);
      return;
    }
    while (const dirent* entry = readdir(entries)) {
      const std::string_view name = entry->d_name;
      struct stat info {};
      if (name.size() == prefix.size() + 6 && name.starts_with(prefix) &&
          fstatat(fd_, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
        unlinkat(fd_, entry->d_name, 0);
    }
    closedir(entries);
  }

 private:
  [[noreturn]] void Fail() {
    throw SettingError("cannot write in " + Quoted(path_.string()) + ": " + std::strerror(errno));
  }
  fs::path path_;
  int fd_ = -1;
};

// A temporary file beside the setting file, removed unless it was renamed
// over it.
class Temporary {
 public:
  Temporary(const fs::path& directory, const std::string& prefix)
      : path_((directory / prefix).string() + "XXXXXX") {
    fd_ = mkostemp(path_.data(), O_CLOEXEC);
    if (fd_ < 0)
      throw SettingError("cannot write in " + Quoted(directory.string()) + ": " + std::strerror(errno));
  }
  ~Temporary() {
    if (fd_ >= 0) close(fd_);
    if (!renamed_) unlink(path_.c_str());
  }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // Closes it: 0, or -1 with errno.
  int Close() {
    const int closed = close(fd_);
    fd_ = -1;
    return closed;
  }
  void Renamed() { renamed_ = true; }

 private:
  std::string path_;
  int fd_ = -1;
  bool renamed_ = false;
};

// Whether the text holds nothing but blank lines and the header a save
// writes: a file left so by forgetting the printer has nothing of its own.
bool NothingOfItsOwn(std::string_view text) {
  if (text.starts_with(kHeader)) text.remove_prefix(kHeader.size());
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

// Returns an empty path when neither variable gives a directory; SettingFiles then leaves the
// user's file out and SavePrinter refuses. A home of "/home/u" gives
// "/home/u/.config/dmpsetup/dmpsetup.conf".
fs::path UserSettingFile(const char* config_home, const char* home) {
  // A relative XDG directory is to be ignored, as the base-directory rules say.
  if (config_home && *config_home == '/') return fs::path(config_home) / kFileName;
  if (home && *home) return fs::path(home) / ".config" / kFileName;
  return {};
}

// Lists the files from the least to the most important, the order ReadSavedPrinter relies on, as a
// later file overrides an earlier one.
std::vector<fs::path> SettingFiles(const char* config_home, const char* home, const char* config_dirs) {
  std::vector<fs::path> system;
  std::string_view dirs = config_dirs && *config_dirs ? config_dirs : "/etc/xdg";
  while (!dirs.empty()) {
    const size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    // The search path names its most important directory first, so inserting at the front reverses
    // it: "/a:/b" gives the file under /b, then the one under /a, and the user's own goes last.
    // Relative and empty entries are skipped.
    if (dir.starts_with('/')) system.insert(system.begin(), fs::path(dir) / kFileName);
  }
  if (fs::path user = UserSettingFile(config_home, home); !user.empty()) system.push_back(std::move(user));
  return system;
}

SettingsRead ReadSettings(const std::vector<fs::path>& files, const char* home) {
  SettingsRead read;
  for (const fs::path& file : files) {
    std::string problem;
    const std::optional<std::string> text = UsableText(file, home, problem);
    if (!problem.empty())
      read.problems.push_back(Quoted(file.string()) + ": " + problem + "; the file is left out");
    if (!text) continue;
    const SettingText parsed = ParseSettingText(*text);
    for (const auto& [line, why] : parsed.problems)
      read.problems.push_back(Quoted(file.string()) + ":" + std::to_string(line) + ": " + why +
                              "; the line is left out");
    if (parsed.value) read.saved = SavedPrinter{*parsed.value, file};
  }
  return read;
}

std::optional<SavedPrinter> ReadSavedPrinter(const std::vector<fs::path>& files, std::ostream& complaints,
                                             const char* home) {
  SettingsRead read = ReadSettings(files, home);
  for (const std::string& problem : read.problems) complaints << "dmpsetup: " << problem << '\n';
  return std::move(read.saved);
}

fs::path SavePrinter(const fs::path& given, const std::string& value, const char* home) {
  if (given.empty())
    throw SettingError("no place for the setting file: neither XDG_CONFIG_HOME nor HOME is set");
  if (!value.empty())
    if (const std::string problem = SettingValueProblem(value); !problem.empty())
      throw SettingError("cannot save " + Quoted(value) + ": " + problem);
  // A link is followed: the file it names is the one edited.
  fs::path file = given;
  std::error_code error;
  if (fs::is_symlink(given, error)) {
    file = fs::weakly_canonical(given, error);
    if (error)
      throw SettingError("cannot follow the link " + Quoted(given.string()) + ": " + error.message());
  }
  const fs::path directory = file.parent_path();
  if (!value.empty())
    MakeDirectories(directory);
  else if (!fs::is_directory(directory, error))
    return file;
  const LockedDirectory locked(directory);
  const std::string prefix = "." + file.filename().string() + ".";
  locked.RemoveLeftOvers(prefix);

  std::string problem;
  struct stat info {};
  const std::optional<std::string> old = UsableText(file, home, problem, &info);
  if (!problem.empty())
    throw SettingError("cannot write " + Quoted(file.string()) + ": " +
                       (S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : problem));
  if (!old && value.empty()) return file;
  const std::string text = EditSettingText(old ? *old : std::string(kHeader), value);
  if (value.empty() && NothingOfItsOwn(text)) {
    platform::ThrowIfInterrupted();
    if (unlinkat(locked.fd(), file.filename().c_str(), 0) != 0 && errno != ENOENT)
      throw SettingError("cannot remove " + Quoted(file.string()) + ": " + std::strerror(errno));
    return file;
  }
  Temporary temporary(directory, prefix);
  const mode_t mode = old ? info.st_mode & 07777 : kNewFileMode;
  const bool written =
      fchmod(temporary.fd(), mode) == 0 && WriteAll(temporary.fd(), text) && fsync(temporary.fd()) == 0;
  const int write_error = errno;
  if (temporary.Close() != 0 || !written)
    throw SettingError("cannot write " + Quoted(file.string()) + ": " +
                       std::strerror(written ? errno : write_error));
  // A signal that has arrived ends the run before anything is saved.
  platform::ThrowIfInterrupted();
  if (rename(temporary.path().c_str(), file.c_str()) != 0)
    throw SettingError("cannot write " + Quoted(file.string()) + ": " + std::strerror(errno));
  temporary.Renamed();
  fsync(locked.fd());
  return file;
}

}  // namespace dmpsetup
