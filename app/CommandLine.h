// The program's command line: options, their checks, the help text, and
// the defaults that depend on where the program is installed.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dmpsetup {

// Where the window comes from: a Wayland window of our own, an X11 window
// through SDL, or the one the session has (Wayland where WAYLAND_DISPLAY is
// set).
enum class Backend { kAutomatic, kWayland, kX11 };

struct CommandLine {
  std::string printer;                           // empty: from the environment or the default
  std::string queue;                             // a CUPS queue instead of a printer target
  int printer_timeout_seconds = 10;              // 0: no deadline
  std::map<char, std::filesystem::path> drives;  // upper-case letter to an existing directory
  bool headless = false;
  std::string script;
  std::string last_frame;
  std::string sound_log;
  int scale = 0;  // 0: the window's default
  bool fullscreen = false;
  Backend backend = Backend::kAutomatic;  // --backend
  bool help = false;
  bool version = false;
  // --send: the codes of this choice without the dialog; 1 "10 cpi",
  // 2 "12 cpi", 3 "17 cpi" and 1 "draft", 2 "NLQ", the dialog's numbers.
  bool send = false;
  int pitch = 1;
  int quality = 1;
  // --list-printers; --save-printer TARGET (empty: forget the saved one).
  bool list_printers = false;
  std::optional<std::string> save_printer;
  // --choose-printer: the chooser window in place of the dialog.
  bool choose_printer = false;
};

// A command line that cannot be used; the message says why.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The options after the program's name. Throws UsageError.
CommandLine ParseCommandLine(std::span<const char* const> arguments);

// The text of --help.
std::string_view UsageText();

// The text of --version: the version, the copyright and the licence.
std::string VersionText(std::string_view version);

// The window's backend: --backend, else DMPSETUP_BACKEND (its value or
// null: "wayland" or "x11"), else automatic. Throws UsageError for a value
// that names neither.
Backend BackendFor(const CommandLine& command_line, const char* environment_value);

// A command target ('|') with nothing but blanks after the bar.
bool NamesNoCommand(std::string_view target);

// Refuses a target that NamesNoCommand, naming where it came from (an
// option or a variable).
void CheckPrinterTarget(std::string_view source, std::string_view target);

// Drive C's directory beside an executable: <dir>/../share/dmpsetup when
// installed, <dir>/../data in the build tree; nullopt when neither exists.
std::optional<std::filesystem::path> DefaultDataDirectory(const std::filesystem::path& executable);

}  // namespace dmpsetup
