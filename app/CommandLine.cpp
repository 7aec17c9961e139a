#include "app/CommandLine.h"

#include <cctype>
#include <charconv>
#include <system_error>

namespace dmpsetup {

namespace {

// The options at a glance; the manual page has the rest (the script steps,
// the files, the error numbers).
constexpr std::string_view kUsage = R"(Usage: dmpsetup [OPTION]...
Sets the character pitch and the print quality of a Tandy DMP 440 printer.

  --printer TARGET   where the codes go: a device, a file (appended to), or
                     |COMMAND to pipe them to, e.g. "|lp -d NAME -o raw";
                     default $DMPSETUP_PRINTER, else /dev/lp0
  --drive L=DIR      maps DOS drive L: to the directory DIR (repeatable);
                     C: defaults to the installed data directory
  --scale N          window pixels a screen pixel, 1 to 8 (default: the
                     largest that fits the screen)
  --fullscreen       starts in full screen; F11 toggles it
  --headless         no window: a virtual display driven by --script
  --script FILE      the steps of a headless run, one a line
  --last-frame FILE  writes the last graphics screen as a PNG file
  --sound-log FILE   headless: one line "tone HZ MS" a tone played
  -h, --help         shows this text and ends
  -V, --version      shows the version and ends
  --                 ends the options

Exit status: 0 after GO or Cancel, 1 when the run ended on an error, 2 for a
bad command line or script, 3 when a headless script ran out.
The manual page describes it all: man dmpsetup
)";

constexpr int kMaxScale = 8;

// One option and its value, from "--name VALUE" or "--name=VALUE".
class Arguments {
 public:
  explicit Arguments(std::span<const char* const> arguments) : arguments_(arguments) {}

  bool Next(std::string_view& name) {
    if (index_ >= arguments_.size()) return false;
    name = arguments_[index_++];
    has_inline_value_ = false;
    if (const size_t equals = name.find('='); name.starts_with("--") && equals != std::string_view::npos) {
      inline_value_ = name.substr(equals + 1);
      has_inline_value_ = true;
      name = name.substr(0, equals);
    }
    return true;
  }

  std::string Value(std::string_view name) {
    if (has_inline_value_) return std::string(inline_value_);
    if (index_ >= arguments_.size()) throw UsageError(std::string(name) + " needs a value");
    return arguments_[index_++];
  }

  bool HasInlineValue() const { return has_inline_value_; }

 private:
  std::span<const char* const> arguments_;
  size_t index_ = 0;
  // "--name=VALUE" gives its value inline.
  std::string_view inline_value_;
  bool has_inline_value_ = false;
};

void SetOnce(std::string& field, std::string value, std::string_view name) {
  if (!field.empty()) throw UsageError(std::string(name) + " is given twice");
  if (value.empty()) throw UsageError(std::string(name) + " needs a value");
  field = std::move(value);
}

void AddDrive(CommandLine& command_line, const std::string& value) {
  const auto bad = [&](const std::string& why) { return UsageError("--drive " + value + ": " + why); };
  if (value.size() < 3 || value[1] != '=' || !std::isalpha(static_cast<unsigned char>(value[0])))
    throw bad("expected L=DIR, a drive letter and a directory");
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
  std::error_code error;
  const std::filesystem::path directory = std::filesystem::absolute(value.substr(2), error);
  if (error || !std::filesystem::is_directory(directory, error)) throw bad("no such directory");
  if (!command_line.drives.emplace(letter, directory).second)
    throw UsageError(std::string("drive ") + letter + ": is given twice");
}

int ParseScale(const std::string& value) {
  int scale = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), scale);
  if (error != std::errc{} || end != value.data() + value.size() || scale < 1 || scale > kMaxScale)
    throw UsageError("--scale " + value + ": a whole number from 1 to " + std::to_string(kMaxScale));
  return scale;
}

void CheckCombinations(const CommandLine& command_line) {
  if (!command_line.headless) {
    if (!command_line.script.empty()) throw UsageError("--script needs --headless");
    if (!command_line.sound_log.empty()) throw UsageError("--sound-log needs --headless");
  } else if (command_line.scale || command_line.fullscreen) {
    throw UsageError(std::string(command_line.scale ? "--scale" : "--fullscreen") +
                     " is for the window and cannot go with --headless");
  }
}

}  // namespace

CommandLine ParseCommandLine(std::span<const char* const> arguments) {
  CommandLine command_line;
  Arguments args(arguments);
  std::string_view name;
  bool options_ended = false;
  while (args.Next(name)) {
    if (options_ended || !name.starts_with("-")) throw UsageError("unexpected argument " + std::string(name));
    if (name == "--") {
      options_ended = true;
      continue;
    }
    const bool takes_value = name == "--printer" || name == "--drive" || name == "--script" ||
                             name == "--last-frame" || name == "--sound-log" || name == "--scale";
    if (!takes_value && args.HasInlineValue()) throw UsageError(std::string(name) + " takes no value");
    if (name == "--printer")
      SetOnce(command_line.printer, args.Value(name), name);
    else if (name == "--drive")
      AddDrive(command_line, args.Value(name));
    else if (name == "--script")
      SetOnce(command_line.script, args.Value(name), name);
    else if (name == "--last-frame")
      SetOnce(command_line.last_frame, args.Value(name), name);
    else if (name == "--sound-log")
      SetOnce(command_line.sound_log, args.Value(name), name);
    else if (name == "--scale") {
      if (command_line.scale) throw UsageError("--scale is given twice");
      command_line.scale = ParseScale(args.Value(name));
    } else if (name == "--headless")
      command_line.headless = true;
    else if (name == "--fullscreen")
      command_line.fullscreen = true;
    else if (name == "--help" || name == "-h")
      command_line.help = true;
    else if (name == "--version" || name == "-V")
      command_line.version = true;
    else
      throw UsageError("unknown option " + std::string(name));
  }
  CheckCombinations(command_line);
  return command_line;
}

std::string_view UsageText() { return kUsage; }

std::string VersionText(std::string_view version) {
  return "dmpsetup " + std::string(version) +
         "\n"
         "Copyright (C) 2026 the dmpsetup developers\n"
         "License GPLv2+: GNU GPL version 2 or later <https://gnu.org/licenses/old-licenses/gpl-2.0.html>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string PrinterTargetFor(const CommandLine& command_line, const char* environment_value) {
  if (!command_line.printer.empty()) return command_line.printer;
  if (environment_value && *environment_value) return environment_value;
  return "/dev/lp0";
}

std::optional<std::filesystem::path> DefaultDataDirectory(const std::filesystem::path& executable) {
  const std::filesystem::path prefix = executable.parent_path().parent_path();
  std::error_code error;
  for (const std::filesystem::path& candidate : {prefix / "share" / "dmpsetup", prefix / "data"})
    if (std::filesystem::is_directory(candidate, error)) return candidate.lexically_normal();
  return std::nullopt;
}

}  // namespace dmpsetup
