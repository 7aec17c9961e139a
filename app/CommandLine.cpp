/*
 * Turns the argument list into a CommandLine, or throws a UsageError whose message names what was
 * wrong. ParseCommandLine pulls words through Arguments one at a time, and each branch stores its
 * value at once. Rules about which options may go together need the whole line, so CheckActions
 * and CheckCombinations run after the last word and do not depend on the order of the options.
 * Help and version are plain flags here that pass through the same checks; UsageText and
 * VersionText only supply the words. BackendFor and DefaultDataDirectory settle values that the
 * options left open.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <initializer_list>
#include <set>
#include <system_error>

#include "platform/PictureArea.h"
#include "platform/QuotedName.h"

namespace dmpsetup {

namespace {

using platform::Quoted;

// The options at a glance; the manual page has the rest (the script steps,
// the files, the error numbers).
constexpr std::string_view kUsage = R"(Usage: dmpsetup [OPTION]...
Sets the character pitch and the print quality of a Tandy DMP 440 printer.

  --printer TARGET   where the codes go: a device, a file (appended to),
                     |COMMAND to pipe them to, or - for standard output;
                     default $DMPSETUP_PRINTER, else the saved printer,
                     else the one printer found here, else /dev/lp0
  --queue NAME       a raw job to the CUPS queue NAME, followed until printed
  --list-printers    lists the printers found here, and where GO sends, why
  --choose-printer   a window to choose among them; Save saves the choice
  --save-printer TARGET  saves where GO sends: TARGET or queue:NAME; '' forgets
  --printer-timeout SECONDS  error 24 after that long (10; 0: no limit)
  --send             sends the codes without the dialog or a display, with
  --pitch 10|12|17   (default 10) and --quality draft|nlq (default draft)
  --drive L=DIR      maps DOS drive L: to the directory DIR (repeatable);
                     C: defaults to the installed data directory
  --scale N          1-8 window pixels a pixel (default: the largest that fits)
  --fullscreen       starts in full screen; F11 toggles it
  --backend wayland|x11  the window's kind (default $DMPSETUP_BACKEND, else
                     Wayland where WAYLAND_DISPLAY is set, else X11)
  --headless         no window: a virtual display driven by --script
  --script FILE      the steps of a headless run, one a line
  --last-frame FILE  writes the last graphics screen as a PNG file
  --sound-log FILE   headless: one line "tone HZ MS" a tone played
  -h, --help, -V, --version  this text or the version; -- ends the options

Exit status: 0 after GO, Cancel or a sent --send, 1 on an error, 2 for a bad
command line or script, 3 when a headless script ran out, 128+N on signal N.
The manual page describes it all: man dmpsetup
)";

// One day, 24 * 3600 seconds; the lower bound is 0, which means no deadline.
constexpr int kMaxPrinterTimeoutSeconds = 86400;

// One option and its value, from "--name VALUE" or "--name=VALUE".
class Arguments {
 public:
  // Keeps only a view: the array and its strings must outlive this object and the names that Next
  // hands out.
  explicit Arguments(std::span<const char* const> arguments) : arguments_(arguments) {}

  bool Next(std::string_view& name) {
    if (index_ >= arguments_.size()) return false;
    name = arguments_[index_++];
    // Cleared for each word, so that the inline value of one option is not taken for the next
    // one's.
    has_inline_value_ = false;
    // Splits at the first '=' only: "--drive=C=/srv" gives the name --drive and the value C=/srv.
    // A word with a single dash stays whole, so "-h=1" ends as an unknown option.
    if (const size_t equals = name.find('='); name.starts_with("--") && equals != std::string_view::npos) {
      inline_value_ = name.substr(equals + 1);
      has_inline_value_ = true;
      name = name.substr(0, equals);
    }
    return true;
  }

  // Without an inline value this consumes the next word whatever it looks like: "--printer --send"
  // makes --send the printer. Call it once an option, since each such call moves index_ on. The
  // result may be empty, as for "--printer="; SetOnce refuses that, while --save-printer has a use
  // for it.
  std::string Value(std::string_view name) {
    if (has_inline_value_) return std::string(inline_value_);
    if (index_ >= arguments_.size()) throw UsageError(std::string(name) + " needs a value");
    return arguments_[index_++];
  }

  // Lets the parser refuse "--send=1", whose value would otherwise be dropped silently.
  bool HasInlineValue() const { return has_inline_value_; }

 private:
  std::span<const char* const> arguments_;
  // The next word to hand out, shared by Next and Value, so that a word taken as a value is not
  // read again as an option.
  size_t index_ = 0;
  // "--name=VALUE" gives its value inline.
  std::string_view inline_value_;
  // Needed beside the view, since the value of "--printer=" is given and yet empty.
  bool has_inline_value_ = false;
};

void SetOnce(std::string& field, std::string value, std::string_view name) {
  // An empty field stands for "not given yet". That is why an empty value is refused below: once
  // stored, it would hide a second use of the option.
  if (!field.empty()) throw UsageError(std::string(name) + " is given twice");
  if (value.empty()) throw UsageError(std::string(name) + " needs a value");
  field = std::move(value);
}

void AddDrive(CommandLine& command_line, const std::string& value) {
  const auto bad = [&](const std::string& why) {
    return UsageError("--drive " + Quoted(value) + ": " + why);
  };
  // The size is tested first, so that the characters at 0 and 1 are there to read. Three is the
  // least that can name a directory, as in "C=.".
  if (value.size() < 3 || value[1] != '=' || !std::isalpha(static_cast<unsigned char>(value[0])))
    throw bad("expected L=DIR, a drive letter and a directory");
  // Upper case before the map sees it, so that c=DIR and C=DIR count as the same drive. The cast
  // matters because the cctype functions are undefined for negative char values.
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
  std::error_code error;
  // Made absolute, so that the mapping no longer depends on the working directory. The error_code
  // forms turn a failed lookup into the usage error below instead of a filesystem_error.
  const std::filesystem::path directory = std::filesystem::absolute(value.substr(2), error);
  if (error || !std::filesystem::is_directory(directory, error)) throw bad("no such directory");
  // emplace leaves an existing entry alone and reports false, which is how a repeated letter
  // shows.
  if (!command_line.drives.emplace(letter, directory).second)
    throw UsageError(std::string("drive ") + letter + ": is given twice");
}

// A whole number from `lowest` to `highest`, else a usage error that says so.
int ParseWholeNumber(std::string_view name, const std::string& value, int lowest, int highest) {
  int number = 0;
  // from_chars skips no blanks, takes no plus sign and reports a number too big for int as an
  // error. It stops quietly at the first other character, so `end` must be compared as well: "4x"
  // stops at the x and is refused, while "04" is 4.
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (error != std::errc{} || end != value.data() + value.size() || number < lowest || number > highest)
    throw UsageError(std::string(name) + " " + Quoted(value) + ": a whole number from " +
                     std::to_string(lowest) + " to " + std::to_string(highest));
  return number;
}

// The entry of `value` among `words` (ignoring case), counted from 1;
// a usage error that names the words otherwise.
int ParseChoice(std::string_view name, const std::string& value,
                std::initializer_list<std::string_view> words, std::string_view valid) {
  // Callers store this number as it is, so the order of the words carries meaning: for the pitch,
  // "12" is the second word and gives 2.
  int entry = 1;
  for (const std::string_view word : words) {
    // Given both ends of both ranges, equal compares the lengths too, so "1" does not match "10".
    if (std::equal(value.begin(), value.end(), word.begin(), word.end(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
      return entry;
    ++entry;
  }
  throw UsageError(std::string(name) + " " + Quoted(value) + ": " + std::string(valid));
}

// The chooser takes the options of a window and its drives, nothing of the
// printer's: it chooses where GO sends.
void CheckChooserOption(const CommandLine& command_line, std::string_view name) {
  // --choose-printer is in its own list because the caller passes each option given, this one
  // included. --help and --version are not, so they are refused beside it as well.
  static const std::set<std::string_view> kWindowOptions = {"--choose-printer", "--headless",  "--script",
                                                            "--last-frame",     "--sound-log", "--scale",
                                                            "--fullscreen",     "--backend",   "--drive"};
  if (command_line.choose_printer && !kWindowOptions.contains(name))
    throw UsageError("--choose-printer chooses where GO sends: it cannot go with " + std::string(name));
}

// --save-printer ends the program after saving; --list-printers after
// listing, and shows what --printer or --queue would change.
void CheckActions(const CommandLine& command_line, const std::set<std::string_view>& given) {
  // Tested before the loop, so that this pair gets a message of its own.
  if (command_line.save_printer && command_line.list_printers)
    throw UsageError("--save-printer and --list-printers cannot go together");
  // The set is sorted, so among several misfits the first in byte order is named, wherever it
  // stood on the line.
  for (const std::string_view name : given) {
    if (command_line.save_printer && name != "--save-printer")
      throw UsageError("--save-printer saves and ends: it cannot go with " + std::string(name));
    if (command_line.list_printers && name != "--list-printers" && name != "--printer" && name != "--queue")
      throw UsageError("--list-printers goes only with --printer or --queue, not with " + std::string(name));
    CheckChooserOption(command_line, name);
  }
}

// `choice_given` comes from the parser because the fields cannot tell: "--pitch 10" stores 1,
// which is also the default.
void CheckCombinations(const CommandLine& command_line, bool choice_given) {
  if (!command_line.queue.empty() && !command_line.printer.empty())
    throw UsageError("--queue and --printer cannot go together: --queue names the target");
  if (choice_given && !command_line.send) throw UsageError("--pitch and --quality need --send");
  if (command_line.send) {
    if (command_line.headless) throw UsageError("--send opens no display and cannot go with --headless");
    // A scale of 0 means not given, as --scale accepts nothing below 1.
    if (command_line.scale || command_line.fullscreen || !command_line.last_frame.empty() ||
        command_line.backend != Backend::kAutomatic)
      throw UsageError(
          "--scale, --fullscreen, --backend and --last-frame are for the window and cannot go with --send");
  }
  // A --send run gets here too, with headless already ruled out above, so --script or --sound-log
  // beside --send is refused for want of --headless.
  if (!command_line.headless) {
    if (!command_line.script.empty()) throw UsageError("--script needs --headless");
    if (!command_line.sound_log.empty()) throw UsageError("--sound-log needs --headless");
  } else if (command_line.scale || command_line.fullscreen || command_line.backend != Backend::kAutomatic) {
    // Names one option even when several were given: the scale before full screen, and that before
    // the backend. --last-frame is not tested, as it goes with a headless run too.
    throw UsageError(std::string(command_line.scale        ? "--scale"
                                 : command_line.fullscreen ? "--fullscreen"
                                                           : "--backend") +
                     " is for the window and cannot go with --headless");
  }
}

}  // namespace

// `name` and `given` are views into the caller's words, while the result holds copies and may
// outlive them.
CommandLine ParseCommandLine(std::span<const char* const> arguments) {
  CommandLine command_line;
  Arguments args(arguments);
  std::string_view name;
  bool options_ended = false;
  // These options have defaults that are valid values themselves, so a second use needs a flag to
  // be noticed; the others are checked against their empty, zero or automatic value.
  bool timeout_given = false, pitch_given = false, quality_given = false;
  std::set<std::string_view> given;
  const auto once = [](bool& seen, std::string_view option) {
    if (seen) throw UsageError(std::string(option) + " is given twice");
    seen = true;
  };
  while (args.Next(name)) {
    // No operands are taken, so after "--" any further word is an error. A lone "-" passes here
    // and ends as an unknown option.
    if (options_ended || !name.starts_with("-")) throw UsageError("unexpected argument " + Quoted(name));
    if (name == "--") {
      options_ended = true;
      continue;
    }
    // Kept as typed, without the inline value. A repeated flag such as --send leaves one entry and
    // is accepted.
    given.insert(name);
    // Must agree with the branches below that call Value. An option missing here has its
    // "--name=VALUE" form refused; one listed without such a branch has its inline value ignored.
    const bool takes_value = name == "--printer" || name == "--drive" || name == "--script" ||
                             name == "--last-frame" || name == "--sound-log" || name == "--scale" ||
                             name == "--queue" || name == "--printer-timeout" || name == "--pitch" ||
                             name == "--quality" || name == "--save-printer" || name == "--backend";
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
      command_line.scale = ParseWholeNumber(name, args.Value(name), 1, platform::kMaxScale);
    } else if (name == "--queue")
      SetOnce(command_line.queue, args.Value(name), name);
    else if (name == "--printer-timeout") {
      once(timeout_given, name);
      command_line.printer_timeout_seconds =
          ParseWholeNumber(name, args.Value(name), 0, kMaxPrinterTimeoutSeconds);
    } else if (name == "--pitch") {
      once(pitch_given, name);
      // Stores the place in the list, not the pitch itself: 17 becomes 3.
      command_line.pitch =
          ParseChoice(name, args.Value(name), {"10", "12", "17"}, "the pitch is 10, 12 or 17");
    } else if (name == "--quality") {
      once(quality_given, name);
      command_line.quality =
          ParseChoice(name, args.Value(name), {"draft", "nlq"}, "the quality is draft or nlq");
    } else if (name == "--save-printer") {
      // An empty value forgets the saved printer.
      if (command_line.save_printer) throw UsageError("--save-printer is given twice");
      // The optional holds a value after this even if the text is empty, so "--save-printer ''"
      // still counts as given.
      command_line.save_printer = args.Value(name);
    } else if (name == "--list-printers") {
      command_line.list_printers = true;
    } else if (name == "--choose-printer") {
      command_line.choose_printer = true;
    } else if (name == "--backend") {
      if (command_line.backend != Backend::kAutomatic) throw UsageError("--backend is given twice");
      // The words must keep the order of Backend: "wayland" gives 1, which is kWayland, and "x11"
      // gives 2, which is kX11. 0 cannot come out, so kAutomatic still means not given.
      command_line.backend = static_cast<Backend>(
          ParseChoice(name, args.Value(name), {"wayland", "x11"}, "the backend is wayland or x11"));
    } else if (name == "--send")
      command_line.send = true;
    else if (name == "--headless")
      command_line.headless = true;
    else if (name == "--fullscreen")
      command_line.fullscreen = true;
    else if (name == "--help" || name == "-h")
      command_line.help = true;
    else if (name == "--version" || name == "-V")
      command_line.version = true;
    else
      throw UsageError("unknown option " + Quoted(name));
  }
  // The actions go first, so that "--list-printers --pitch 12" is told what a listing goes with,
  // and not that --pitch needs --send.
  CheckActions(command_line, given);
  CheckCombinations(command_line, pitch_given || quality_given);
  // Passes when --printer was not given, since an empty target does not begin with a bar.
  CheckPrinterTarget("--printer", command_line.printer);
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

Backend BackendFor(const CommandLine& command_line, const char* environment_value) {
  // A null or empty variable counts as unset. With --backend given the variable is not parsed at
  // all, so a bad value in it raises no error then.
  if (command_line.backend != Backend::kAutomatic || !environment_value || !*environment_value)
    return command_line.backend;
  return static_cast<Backend>(ParseChoice("DMPSETUP_BACKEND", environment_value, {"wayland", "x11"},
                                          "the backend is wayland or x11"));
}

bool NamesNoCommand(std::string_view target) {
  // The search starts after the bar: "|" and "|  " find nothing and give true, "| lpr" finds the l
  // and gives false.
  return target.starts_with('|') && target.find_first_not_of(" \t\n", 1) == std::string_view::npos;
}

// A command target with no command would fail only when the codes are sent.
void CheckPrinterTarget(std::string_view source, std::string_view target) {
  if (NamesNoCommand(target))
    throw UsageError(std::string(source) + " " + Quoted(target) + ": no command after the |");
}

std::optional<std::filesystem::path> DefaultDataDirectory(const std::filesystem::path& executable) {
  // Goes up two levels: /usr/bin/dmpsetup gives /usr, and /usr/share/dmpsetup is tried before
  // /usr/data. A bare "dmpsetup" gives an empty prefix, which makes the candidates relative to the
  // working directory.
  const std::filesystem::path prefix = executable.parent_path().parent_path();
  std::error_code error;
  for (const std::filesystem::path& candidate : {prefix / "share" / "dmpsetup", prefix / "data"})
    if (std::filesystem::is_directory(candidate, error)) return candidate.lexically_normal();
  return std::nullopt;
}

}  // namespace dmpsetup
