// The setting file that keeps the user's choice of printer:
//   # a comment
//   printer = /dev/usb/lp0
// one setting a line, blank lines and comments between.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "app/PrinterChoice.h"
#include "platform/QuotedName.h"

namespace dmpsetup {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kKey = "printer";
// Must stay a relative path: appending one that starts with "/" to a directory would drop that
// directory. Its "dmpsetup" part is the directory SavePrinter makes when it is absent.
constexpr std::string_view kFileName = "dmpsetup/dmpsetup.conf";

// The result is a view into the caller's text, so it lives no longer than that text. "\r" counts
// as blank because the file is read in binary mode, where lines ending in CRLF keep it. For "  a
// b\r" the first kept position is 2 and the last is 4, so the length is 4 - 2 + 1 = 3.
std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A file that cannot be used: the line that names it.
struct Malformed {
  int line = 0;  // 0: the file as a whole
  std::string why;
};

// The printer the file sets, if it sets one; throws Malformed.
std::optional<std::string> ReadSetting(const fs::path& file) {
  std::error_code error;
  // Opening a directory for reading can succeed on POSIX systems and fail only at the first read,
  // so it is ruled out by name first.
  if (fs::is_directory(file, error)) throw Malformed{0, "a directory, not a file"};
  std::ifstream in(file, std::ios::binary);
  if (!in) throw Malformed{0, std::strerror(errno)};
  std::optional<std::string> value;
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) {
    const std::string_view line = Trimmed(text);
    if (line.empty() || line.starts_with('#')) continue;
    // The line splits at its first "=", so a value may hold more of them: "printer = a=b" gives
    // "a=b". A "#" starts a comment only at the head of a line; after a value it is part of the
    // value.
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) throw Malformed{number, "expected printer = TARGET"};
    const std::string_view key = Trimmed(line.substr(0, equals));
    if (key != kKey) throw Malformed{number, "unknown setting " + platform::Quoted(key)};
    const std::string_view setting = Trimmed(line.substr(equals + 1));
    if (const std::string problem = SettingValueProblem(setting); !problem.empty())
      throw Malformed{number, "printer = " + platform::Quoted(setting) + ": " + problem};
    // Copied, since the view points into `text`, which the next getline overwrites. When the
    // setting is repeated the last one wins, but a malformed line anywhere throws and the values
    // read before it are lost.
    value = std::string(setting);
  }
  // getline stops in the same way at the end of the file and on a read error; only bad() tells a
  // half-read file from a complete one.
  if (in.bad()) throw Malformed{0, std::strerror(errno)};
  return value;
}

// Makes the directory and any missing parent with mode 0700.
void MakeDirectories(const fs::path& directory) {
  std::error_code error;
  // Ends the recursion: at the nearest directory that exists, or at the empty parent of a relative
  // path.
  if (directory.empty() || fs::is_directory(directory, error)) return;
  MakeDirectories(directory.parent_path());
  // EEXIST is no failure: another process may have made the directory since the check above.
  if (mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST)
    throw SettingError("cannot make the directory " + platform::Quoted(directory.string()) + ": " +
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

std::optional<SavedPrinter> ReadSavedPrinter(const std::vector<fs::path>& files, std::ostream& complaints) {
  std::optional<SavedPrinter> saved;
  for (const fs::path& file : files) {
    std::error_code error;
    // A file that does not exist is normal and passes in silence. Other status errors go on to
    // ReadSetting, whose failure is then reported.
    if (fs::status(file, error).type() == fs::file_type::not_found) continue;
    try {
      // A file that sets nothing leaves the choice of the earlier files standing, and so does a
      // malformed one, because ReadSetting throws before the assignment.
      if (std::optional<std::string> value = ReadSetting(file)) saved = SavedPrinter{std::move(*value), file};
    } catch (const Malformed& malformed) {
      complaints << "dmpsetup: " << platform::Quoted(file.string());
      if (malformed.line > 0) complaints << ":" << malformed.line;
      complaints << ": " << malformed.why << "; the file is left out\n";
    }
  }
  return saved;
}

void SavePrinter(const fs::path& file, const std::string& value) {
  if (file.empty()) throw SettingError("no place for the setting file: neither XDG_CONFIG_HOME nor HOME is set");
  if (value.empty()) {
    // An empty value means forgetting the printer. A file that is already gone is the wanted
    // result, so ENOENT is accepted.
    if (unlink(file.c_str()) != 0 && errno != ENOENT)
      throw SettingError("cannot remove " + platform::Quoted(file.string()) + ": " + std::strerror(errno));
    return;
  }
  if (const std::string problem = SettingValueProblem(value); !problem.empty())
    throw SettingError("cannot save " + platform::Quoted(value) + ": " + problem);
  const fs::path directory = file.parent_path();
  MakeDirectories(directory);
  // The temporary file lies in the target's own directory so that rename stays within one file
  // system and replaces the old file in a single step; a reader sees the old text or the new, not
  // a half.
  std::string temporary = (directory / ".dmpsetup.conf.XXXXXX").string();
  // mkstemp writes the real name over the X's in place, so `temporary` names the created file from
  // here on, for rename and unlink.
  const int fd = mkstemp(temporary.data());
  if (fd < 0) throw SettingError("cannot write in " + platform::Quoted(directory.string()) + ": " + std::strerror(errno));
  const std::string text =
      "# Where dmpsetup sends the printer codes, saved by dmpsetup --save-printer.\n" + std::string(kKey) +
      " = " + value + "\n";
  const bool written = WriteAll(fd, text) && fsync(fd) == 0;
  // Kept before close, which may change errno. If writing or fsync failed, this is the reason to
  // report; otherwise errno comes from the close or rename that failed.
  const int error = errno;
  // The order of the tests matters: close runs in either case, so the descriptor is not leaked,
  // and rename is reached only when the text was written, synced and closed.
  if (close(fd) != 0 || !written || rename(temporary.c_str(), file.c_str()) != 0) {
    const int reason = written ? errno : error;
    unlink(temporary.c_str());
    throw SettingError("cannot write " + platform::Quoted(file.string()) + ": " + std::strerror(reason));
  }
}

}  // namespace dmpsetup
