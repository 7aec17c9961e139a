// The program's command line: options, refusals and the defaults.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/CommandLine.h"
#include "tests/support/TestKernel.h"

namespace {

using dmpsetup::CommandLine;
using dmpsetup::ParseCommandLine;
using dmpsetup::UsageError;

// Parses one command line given as its words. The list starts at the first option, with no program
// name before it. The pointers handed over lead into `words`, which is gone once this returns, so
// a CommandLine must not refer to them: the tests read its strings afterwards.
CommandLine Parse(std::vector<std::string> words) {
  std::vector<const char*> arguments;
  // The loop variable has to be a reference: c_str() of a copy would dangle as soon as the next
  // word is taken.
  for (const std::string& word : words) arguments.push_back(word.c_str());
  return ParseCommandLine(arguments);
}

// Several command lines are needed, because the options for the window, for --headless and for
// --send exclude one another.
TEST(CommandLine, ReadsEveryOption) {
  // Real directories, since --drive refuses one that does not exist.
  testing_support::TempDir a, d;
  // Both spellings of a value are mixed here, the next word and "=value". In --drive=D=path the
  // first "=" ends the option's name and the second ends the drive letter.
  const CommandLine c =
      Parse({"--headless", "--script", "s.txt", "--last-frame=last.png", "--sound-log", "tones", "--printer",
             "|lp -d dmp -o raw", "--drive", "a=" + a.path().string(), "--drive=D=" + d.path().string()});
  EXPECT_TRUE(c.headless);
  EXPECT_EQ(c.script, "s.txt");
  EXPECT_EQ(c.last_frame, "last.png");
  EXPECT_EQ(c.sound_log, "tones");
  EXPECT_EQ(c.printer, "|lp -d dmp -o raw");
  ASSERT_EQ(c.drives.size(), 2u);
  // Drives are keyed by the capital letter: "a=" as typed is found under 'A'.
  EXPECT_EQ(c.drives.at('A'), a.path());
  EXPECT_EQ(c.drives.at('D'), d.path());

  // A command line of its own, as --scale and --fullscreen are refused beside --headless.
  const CommandLine window = Parse({"--scale", "3", "--fullscreen"});
  EXPECT_EQ(window.scale, 3);
  EXPECT_TRUE(window.fullscreen);
  EXPECT_FALSE(window.headless);
  EXPECT_TRUE(Parse({"--help"}).help);
  EXPECT_TRUE(Parse({"-h"}).help);
  EXPECT_TRUE(Parse({"--version"}).version);
  EXPECT_TRUE(Parse({"-V"}).version);
  // 0 stands for "not given". It cannot be mistaken for a typed scale, which must be from 1 to 8.
  EXPECT_EQ(Parse({}).scale, 0);
  // "--" ends the options; nothing may follow it, as the program takes no operands.
  EXPECT_TRUE(Parse({"--headless", "--"}).headless);

  // Pitch and quality are stored as small numbers, not as typed: 17, the third of the pitches 10,
  // 12 and 17, becomes 3, and NLQ becomes 2. A timeout of 0 is a valid value and has to survive as
  // 0 instead of turning into the default 10.
  const CommandLine send =
      Parse({"--send", "--pitch", "17", "--quality", "NLQ", "--queue", "dmp", "--printer-timeout", "0"});
  EXPECT_TRUE(send.send);
  EXPECT_EQ(send.pitch, 3);
  EXPECT_EQ(send.quality, 2);
  EXPECT_EQ(send.queue, "dmp");
  EXPECT_EQ(send.printer_timeout_seconds, 0);
  // The dialog's own start, and the default deadline.
  EXPECT_EQ(Parse({"--send"}).pitch, 1);
  EXPECT_EQ(Parse({"--send"}).quality, 1);
  EXPECT_EQ(Parse({}).printer_timeout_seconds, 10);
}

// Each row is a complete command line and the exact text of the UsageError it must raise, so
// rewording a message means changing its row too.
TEST(CommandLine, RefusesWhatItCannotUse) {
  testing_support::TempDir dir;
  // The directory exists, so the row that gives drive C twice gets past the directory check and
  // fails on the repeated letter. Its second word uses a small "c", which must count as the same
  // drive.
  const std::string c_drive = "C=" + dir.path().string();
  const struct {
    std::vector<std::string> words;
    const char* message;
  } cases[] = {
      {{"--colour"}, "unknown option --colour"},
      {{"extra"}, "unexpected argument extra"},
      {{"--", "--help"}, "unexpected argument --help"},
      {{"--", "extra"}, "unexpected argument extra"},
      {{"-x"}, "unknown option -x"},
      {{"--printer"}, "--printer needs a value"},
      {{"--printer="}, "--printer needs a value"},
      {{"--printer", "a", "--printer", "b"}, "--printer is given twice"},
      {{"--headless=yes"}, "--headless takes no value"},
      {{"--drive", "C"}, "--drive C: expected L=DIR, a drive letter and a directory"},
      {{"--drive", "1=/tmp"}, "--drive 1=/tmp: expected L=DIR, a drive letter and a directory"},
      {{"--drive", "C=/no/such/dir"}, "--drive C=/no/such/dir: no such directory"},
      {{"--drive", c_drive, "--drive", "c=" + dir.path().string()}, "drive C: is given twice"},
      {{"--scale", "0"}, "--scale 0: a whole number from 1 to 8"},
      {{"--scale", "9"}, "--scale 9: a whole number from 1 to 8"},
      {{"--scale", "2x"}, "--scale 2x: a whole number from 1 to 8"},
      {{"--scale", "2", "--scale", "3"}, "--scale is given twice"},
      {{"--script", "s.txt"}, "--script needs --headless"},
      {{"--sound-log", "t"}, "--sound-log needs --headless"},
      {{"--headless", "--scale", "2"}, "--scale is for the window and cannot go with --headless"},
      {{"--headless", "--fullscreen"}, "--fullscreen is for the window and cannot go with --headless"},
      {{"--printer-timeout", "ten"}, "--printer-timeout ten: a whole number from 0 to 86400"},
      {{"--printer-timeout", "1", "--printer-timeout", "2"}, "--printer-timeout is given twice"},
      {{"--send", "--pitch", "10", "--pitch", "12"}, "--pitch is given twice"},
      {{"--send", "--scale", "2"},
       "--scale, --fullscreen, --backend and --last-frame are for the window and cannot go with --send"},
      {{"--save-printer"}, "--save-printer needs a value"},
      {{"--save-printer", "a", "--save-printer", "b"}, "--save-printer is given twice"},
      {{"--save-printer", "/dev/usb/lp0", "--printer", "x"}, "--save-printer saves and ends: it cannot go with --printer"},
      {{"--list-printers", "--save-printer", ""}, "--save-printer and --list-printers cannot go together"},
      {{"--list-printers", "--send"}, "--list-printers goes only with --printer or --queue, not with --send"},
      {{"--list-printers=yes"}, "--list-printers takes no value"},
      {{"--choose-printer", "--printer", "x"}, "--choose-printer chooses where GO sends: it cannot go with --printer"},
      {{"--choose-printer", "--send"}, "--choose-printer chooses where GO sends: it cannot go with --send"},
      {{"--choose-printer", "--printer-timeout", "3"},
       "--choose-printer chooses where GO sends: it cannot go with --printer-timeout"},
      {{"--choose-printer", "--list-printers"},
       "--list-printers goes only with --printer or --queue, not with --choose-printer"},
      {{"--choose-printer", "--save-printer", "x"}, "--save-printer saves and ends: it cannot go with --choose-printer"},
      {{"--choose-printer=yes"}, "--choose-printer takes no value"},
      {{"--send", "--backend", "x11"},
       "--scale, --fullscreen, --backend and --last-frame are for the window and cannot go with --send"},
      {{"--headless", "--backend", "wayland"}, "--backend is for the window and cannot go with --headless"},
      {{"--backend", "sdl"}, "--backend sdl: the backend is wayland or x11"},
      {{"--backend", "x11", "--backend", "x11"}, "--backend is given twice"},
      {{"--printer", "|"}, "--printer '|': no command after the |"},
      {{"--printer", "|  "}, "--printer '|  ': no command after the |"},
      {{"--send", "--printer=|"}, "--printer '|': no command after the |"},
      // What the user typed is quoted, so that it stays on the line.
      {{"--scale", "2 x"}, "--scale '2 x': a whole number from 1 to 8"},
      {{"extra\ndmpsetup: forged"}, "unexpected argument 'extra'$'\\n''dmpsetup: forged'"},
      {{"--send", "--pitch", "1\x1b"}, "--pitch '1'$'\\033': the pitch is 10, 12 or 17"},
      {{"--drive", "C=/no such/dir"}, "--drive 'C=/no such/dir': no such directory"},
  };
  for (const auto& c : cases) {
    // Adds the row's words to a failure's output, as the rows share the same checks.
    SCOPED_TRACE(testing::PrintToString(c.words));
    try {
      Parse(c.words);
      // Reached when Parse did not throw. The failure is not fatal, so the remaining rows still
      // run.
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& error) {
      // Both sides are C strings: STREQ compares their text, where EXPECT_EQ would compare the
      // pointers.
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

TEST(CommandLine, ThePrinterActions) {
  EXPECT_TRUE(Parse({"--list-printers"}).list_printers);
  EXPECT_EQ(Parse({"--list-printers", "--queue", "dmp"}).queue, "dmp");
  EXPECT_EQ(Parse({"--save-printer", "queue:dmp"}).save_printer, "queue:dmp");
  // An empty value forgets.
  EXPECT_EQ(Parse({"--save-printer="}).save_printer, "");
  EXPECT_EQ(Parse({"--save-printer", ""}).save_printer, "");
  // Without the option there is no value at all, which differs from the empty value above. Code
  // that acts on save_printer must keep the two apart, or a plain start would forget the saved
  // printer.
  EXPECT_FALSE(Parse({}).save_printer);
  // The chooser is a window: it takes the window's options.
  const dmpsetup::CommandLine chooser = Parse({"--choose-printer", "--headless", "--script", "s", "--last-frame", "f"});
  EXPECT_TRUE(chooser.choose_printer);
  EXPECT_TRUE(chooser.headless);
  EXPECT_TRUE(Parse({"--choose-printer", "--backend", "x11", "--scale", "2"}).choose_printer);
}

// The second argument is the environment's value, null when the variable is not set. The option
// wins over it: X11 against "wayland" gives kX11. Capitals are accepted in the option, and an
// empty variable counts as not set.
TEST(CommandLine, BackendFromTheOptionThenTheEnvironment) {
  using dmpsetup::Backend;
  EXPECT_EQ(dmpsetup::BackendFor(Parse({"--backend", "X11"}), "wayland"), Backend::kX11);
  EXPECT_EQ(dmpsetup::BackendFor(Parse({"--backend=wayland"}), nullptr), Backend::kWayland);
  EXPECT_EQ(dmpsetup::BackendFor(Parse({}), "wayland"), Backend::kWayland);
  EXPECT_EQ(dmpsetup::BackendFor(Parse({}), "x11"), Backend::kX11);
  EXPECT_EQ(dmpsetup::BackendFor(Parse({}), ""), Backend::kAutomatic);
  EXPECT_EQ(dmpsetup::BackendFor(Parse({}), nullptr), Backend::kAutomatic);
  try {
    // A bad name in the environment is refused here and not by Parse, which is not given that
    // value. The message therefore names the variable instead of --backend.
    dmpsetup::BackendFor(Parse({}), "sdl");
    ADD_FAILURE() << "accepted";
  } catch (const UsageError& error) {
    EXPECT_STREQ(error.what(), "DMPSETUP_BACKEND sdl: the backend is wayland or x11");
  }
}

// The first argument is the name the message begins with, so that the user sees where the bad
// target came from. Blanks after the | do not make a command.
TEST(CommandLine, RefusesACommandTargetWithNoCommand) {
  EXPECT_NO_THROW(dmpsetup::CheckPrinterTarget("DMPSETUP_PRINTER", "|cat"));
  EXPECT_NO_THROW(dmpsetup::CheckPrinterTarget("DMPSETUP_PRINTER", "/dev/usb/lp0"));
  try {
    dmpsetup::CheckPrinterTarget("DMPSETUP_PRINTER", "| ");
    ADD_FAILURE() << "accepted";
  } catch (const UsageError& error) {
    EXPECT_STREQ(error.what(), "DMPSETUP_PRINTER '| ': no command after the |");
  }
}

TEST(CommandLine, DataDirectoryBesideTheExecutable) {
  testing_support::TempDir prefix;
  // Just a path: no such program is created, so the search has to work from the name alone.
  const auto executable = prefix.path() / "bin" / "dmpsetup";
  EXPECT_FALSE(dmpsetup::DefaultDataDirectory(executable));
  std::filesystem::create_directories(prefix.path() / "data");
  EXPECT_EQ(dmpsetup::DefaultDataDirectory(executable), prefix.path() / "data");
  // data still exists at this point, so the next result shows that share/dmpsetup is preferred
  // when both are there. Creating them in the other order would not test data on its own.
  std::filesystem::create_directories(prefix.path() / "share" / "dmpsetup");
  EXPECT_EQ(dmpsetup::DefaultDataDirectory(executable), prefix.path() / "share" / "dmpsetup");
}

TEST(CommandLine, HelpNamesEveryOptionInUnderThirtyLinesAndPointsToTheManual) {
  const std::string help(dmpsetup::UsageText());
  for (const char* word :
       {"--printer", "DMPSETUP_PRINTER",  "/dev/lp0",         "--drive",         "--headless",
        "--script",  "--last-frame",      "--sound-log",      "--scale",         "--fullscreen",
        "F11",       "-h, --help",        "-V, --version",    "Exit status",     "man dmpsetup",
        "--queue",   "--printer-timeout", "--send",           "--pitch",         "--quality",
        "128+N",     "--list-printers",   "--save-printer",   "queue:NAME",      "--backend",
        "DMPSETUP_BACKEND", "WAYLAND_DISPLAY", "--choose-printer"})
    EXPECT_NE(help.find(word), std::string::npos) << word;
  EXPECT_LT(std::count(help.begin(), help.end(), '\n'), 30);
  // Measures each line without its newline: in "ab\ncd\n" start is 0 and end 2, then 3 and 5, then
  // no newline is found and the loop ends. A last line without a newline would not be measured.
  for (size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
}

TEST(CommandLine, VersionAsGnuProgramsGiveIt) {
  const std::string version = dmpsetup::VersionText("1.2.3");
  EXPECT_EQ(version.substr(0, version.find('\n')), "dmpsetup 1.2.3");
  EXPECT_NE(version.find("\nCopyright (C) "), std::string::npos);
  EXPECT_NE(version.find("\nLicense GPLv2+: GNU GPL version 2 or later"), std::string::npos);
  EXPECT_NE(version.find("There is NO WARRANTY"), std::string::npos);
}

}  // namespace
