// Where GO sends: --printer or --queue, else DMPSETUP_PRINTER, else the
// user's saved choice, else the one printer found on this machine, else
// the first parallel port; the setting file that keeps the saved choice;
// the listing of --list-printers.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/CommandLine.h"
#include "platform/printer/PrinterDiscovery.h"

namespace dmpsetup {

// A target as --printer (a path, |COMMAND or -) or --queue gives it, and
// the rule that chose it.
struct PrinterChoice {
  std::string printer;  // empty for a queue
  std::string queue;    // a CUPS queue
  std::string reason;
  // The target is the /dev/lp0 of last resort because nothing was found
  // (not because more than one printer was and none was chosen).
  bool nothing_found = false;
  // "/dev/usb/lp0", "the CUPS queue dmp".
  std::string Shown() const;
};

// A saved value: the forms --printer takes, or queue:NAME.
PrinterChoice TargetOfSetting(const std::string& value);
// The saved value that names a candidate: its path, or queue:NAME.
std::string SettingOfCandidate(const platform::printer::PrinterCandidate& candidate);
// The value as --save-printer saves it, and a note when that is not the
// value as given: a bare name of a CUPS queue (`queues` is asked, case
// aside) becomes queue:NAME; a relative path is made absolute when it names
// something that exists or starts with "./" or "../". Throws UsageError,
// with the forms to give, for any other relative path.
struct SettingToSave {
  std::string value;
  std::string note;
};
SettingToSave AsSetting(const std::string& value,
                        const std::function<platform::printer::CupsQueues()>& queues);
// Why the value cannot be saved or used from a setting file; empty when it
// can. A path must be absolute; a value begins and ends with no blank and
// holds no blank before a "#", so that it reads back as it was saved.
std::string SettingValueProblem(std::string_view value);

// The saved choice and where it was read.
struct SavedPrinter {
  std::string value;
  std::filesystem::path file;
};

// The text of a setting file, line by line: "printer = TARGET", the key in
// any case; blank lines; "#" comments, whole lines or after a blank; a
// UTF-8 byte-order mark at the start. The last printer line counts.
struct SettingText {
  std::optional<std::string> value;
  // The lines that are left out, by number, and why.
  std::vector<std::pair<int, std::string>> problems;
};
SettingText ParseSettingText(std::string_view text);
// The text with its printer line set to `value` (empty: removed): the
// first printer line changes and later ones go, or the line is added at the
// end; every other line stays as it is. `value` passes SettingValueProblem.
std::string EditSettingText(std::string_view text, const std::string& value);

// The setting files, in the order they are read: the system-wide ones
// (each directory of $XDG_CONFIG_DIRS, default /etc/xdg, the least
// important first), then the user's ($XDG_CONFIG_HOME, default ~/.config).
// Null arguments are unset variables.
std::vector<std::filesystem::path> SettingFiles(const char* config_home, const char* home,
                                                const char* config_dirs);
// The user's setting file, empty when neither variable gives one.
std::filesystem::path UserSettingFile(const char* config_home, const char* home);

// What the setting files give: the value the last file that sets the
// printer gives, and the problems met on the way, one line each naming the
// file (and the line): a file that is no regular file, larger than 64 KB,
// unreadable, or that another user than its reader or root owns or may
// change (it, or a folder it is found through, up to $HOME or /) is left
// out; so is a wrong line, and the rest of its file is used. Throws
// platform::Interrupted when a termination signal has arrived.
struct SettingsRead {
  std::optional<SavedPrinter> saved;
  std::vector<std::string> problems;  // "FILE:3: unknown setting colour; the line is left out"
};
SettingsRead ReadSettings(const std::vector<std::filesystem::path>& files, const char* home);
// The same, with each problem written to `complaints` as "dmpsetup: " and
// the line.
std::optional<SavedPrinter> ReadSavedPrinter(const std::vector<std::filesystem::path>& files,
                                             std::ostream& complaints, const char* home = nullptr);

// A setting that cannot be saved; the message says why.
struct SettingError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// Sets the printer line of the user's setting file to this value (empty:
// removes it; a file left with nothing of its own goes), atomically: the
// edited text goes to a temporary file beside it, with the file's mode
// (0644 for a new one), then renamed over it. A setting file that is a
// symbolic link is edited at its target. The directory is made with mode
// 0700 when missing; temporary files that earlier saves left behind are
// removed. Returns the file written. Throws SettingError, and
// platform::Interrupted when a termination signal arrives before the
// rename: nothing is saved then.
std::filesystem::path SavePrinter(const std::filesystem::path& file, const std::string& value,
                                  const char* home = nullptr);

// Where the order of the choice looks, each asked only when the ones before
// it chose nothing.
struct PrinterSources {
  const char* environment_value = nullptr;  // DMPSETUP_PRINTER
  std::function<std::optional<SavedPrinter>()> saved;
  std::function<std::vector<platform::printer::PrinterCandidate>()> devices;
  std::function<platform::printer::CupsQueues()> queues;
};

PrinterChoice ChoosePrinter(const CommandLine& command_line, const PrinterSources& sources);

// Saves the value in the user's setting file `file` (empty: forgets the
// saved one) and returns what the user is told, a line each: what was
// saved where, and where GO now sends and why. Throws SettingError.
std::vector<std::string> SaveChosenPrinter(const std::filesystem::path& file, const std::string& value,
                                           const PrinterSources& sources);

// A candidate as the listing names it ("USB device /dev/usb/lp0"): the
// name of its kind and its own; and its line in the listing: that name,
// then what it is and how it stands.
std::string_view KindName(platform::printer::PrinterKind kind);
std::string CandidateName(const platform::printer::PrinterCandidate& candidate);
std::string CandidateLine(const platform::printer::PrinterCandidate& candidate);

// The text of --list-printers: one line a candidate, a line for a CUPS
// server that did not answer, and where GO sends and why.
std::string PrinterListing(const std::vector<platform::printer::PrinterCandidate>& devices,
                           const platform::printer::CupsQueues& cups, const PrinterChoice& choice);

}  // namespace dmpsetup
