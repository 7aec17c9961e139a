// The printer path through the real program: targets that never take the
// bytes end with error 24 at the deadline, termination signals end the run
// with 128 + n and leave no command behind, --send sends without the
// dialog, --printer - writes to standard output, and each failure is one
// line on standard error. CUPS queues: CupsQueueTest.cpp.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/ProgramRun.h"

namespace {

using app_tests::ProgramRun;
using app_tests::RunResult;

// None of the seven bytes is zero, so building the string from a plain literal keeps them all.
const std::string kDefaultCodes = "\x1B\x21\x1B\x21\x1B\x49\x01";

// A shell command that writes its own pid to `file` first; `exec` then
// keeps that pid for the program that follows.
std::string WithPidFile(const ProgramRun& run, const std::string& rest) {
  return "|echo $$ > '" + run.Path("command.pid").string() + "'; " + rest;
}

using app_tests::kProgramInCommand;

// Whether the process whose pid the command wrote still exists (a zombie
// counts: nobody reaped it).
bool CommandStillThere(const ProgramRun& run) {
  // Call this after the run has ended. An empty file means the shell never got as far as writing
  // its pid; the failure is recorded here, and false keeps the caller's EXPECT_FALSE from
  // reporting it twice.
  const std::string pid = app_tests::ReadFile(run.Path("command.pid"));
  if (pid.empty()) {
    ADD_FAILURE() << "the command never started";
    return false;
  }
  // Signal 0 delivers nothing and only asks whether the pid exists. stoi stops at the newline that
  // echo wrote.
  return kill(std::stoi(pid), 0) == 0;
}

// A stand-in for the program: a script that starts it with `prelude` done
// first (signal dispositions it then inherits).
void StartThrough(ProgramRun& run, const std::string& prelude) {
  // Call this before Run, since it replaces run.program. The wrapper ends in exec, so the program
  // keeps the wrapper's pid: the runner waits for the program itself, and a printer command finds
  // it as $PPID. "$@" passes the arguments on unchanged.
  const std::filesystem::path wrapper = run.Path("wrapper.sh");
  // The temporary stream closes at the end of this statement, so the script is complete before
  // anything starts it.
  std::ofstream(wrapper) << "#!/bin/sh\n" << prelude << "\nexec '" << run.program << "' \"$@\"\n";
  std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
  run.program = wrapper.string();
}

TEST(PrinterTimeout, TargetsThatNeverTakeTheBytesEndWithErrorTwentyFourAndLeaveNoProcess) {
  struct Case {
    const char* name;
    bool fifo;
    const char* message;
  } const cases[] = {
      {"a FIFO that nothing reads", true, "nothing opened the FIFO"},
      {"a command that never reads", false, "had not taken the bytes and ended within 1 s, so it was ended"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run;
    run.printer = c.fifo ? run.Path("fifo").string() : WithPidFile(run, "exec sleep 1000");
    if (c.fifo) {
      ASSERT_EQ(mkfifo(run.printer.c_str(), 0600), 0);
    }
    const auto start = std::chrono::steady_clock::now();
    const RunResult result =
        run.Run({"key Enter", "key Esc", "framebuffer report.png", "key Enter"}, {"--printer-timeout", "1"});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("(error 24, device timeout;"), std::string::npos) << result.err;
    EXPECT_EQ(app_tests::TextMismatch(run.Shot("report.png"), 192, 212, "ERROR:  24", 16, 0), "");
    if (!c.fifo) {
      EXPECT_FALSE(CommandStillThere(run));
    }
  }
}

TEST(PrinterFailures, AreOneLineOnStandardErrorNamingTheTargetAndTheReason) {
  struct Case {
    std::string target;
    std::string line;
  } const cases[] = {
      {"/dev/lp-dmpsetup-none",
       "dmpsetup: cannot open /dev/lp-dmpsetup-none: No such file or directory (error 68, device "
       "unavailable; is "
       "the lp module loaded? a USB printer is /dev/usb/lp0, a CUPS queue --queue NAME)\n"},
      {"|cat > /dev/null; exit 1",
       "dmpsetup: the printer command 'cat > /dev/null; exit 1' ended with status 1 (error 25, device "
       "fault)\n"},
      {"/dev/full",
       "dmpsetup: cannot write to /dev/full: No space left on device (error 27, out of paper)\n"},
      // Names that would break the line or forge one are quoted.
      {"/dmpsetup-no-dir\ndmpsetup: FAKE second line/p.bin",
       "dmpsetup: cannot open '/dmpsetup-no-dir'$'\\n''dmpsetup: FAKE second line/p.bin': No such file or "
       "directory (error 68, device unavailable)\n"},
      {"|cat > /dev/null; exit 1\n# dmpsetup: forged",
       "dmpsetup: the printer command 'cat > /dev/null; exit 1'$'\\n''# dmpsetup: forged' ended with status "
       "1 "
       "(error 25, device fault)\n"},
  };
  for (const Case& c : cases) {
    ProgramRun run;
    run.printer = c.target;
    const RunResult result = run.Run({"key Enter", "key Enter"});
    EXPECT_EQ(result.status, 1) << c.target;
    EXPECT_EQ(result.err, c.line);
  }
}

TEST(TerminationSignals, WhileTheBytesAreOnTheirWayEndTheRunWithTheirStatus) {
  const struct {
    const char* name;
    int status;
  } cases[] = {{"INT", 130}, {"TERM", 143}, {"HUP", 129}, {"QUIT", 131}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run;
    // The command sends the signal to the program, which is waiting for it.
    run.printer = WithPidFile(run, std::string("kill -") + c.name + " " + kProgramInCommand + "; exec sleep 1000");
    run.environment["TMPDIR"] = run.environment["TEMP"] = run.environment["TMP"] = run.Path("").string();
    const RunResult result = run.Run({"key Enter"}, {"--printer-timeout", "0"});
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(CommandStillThere(run));
    for (const auto& entry : std::filesystem::directory_iterator(run.Path("")))
      EXPECT_NE(entry.path().filename().string().rfind("~S", 0), 0u) << entry.path();
  }
}

TEST(TerminationSignals, OneIgnoredAtStartStaysIgnoredAndAnIgnoredSigchldDoesNotFailTheCommand) {
  ProgramRun run;
  StartThrough(run, "trap '' HUP QUIT CHLD");
  const std::string printed = run.Path("printed.bin").string();
  run.printer = "|kill -HUP " + kProgramInCommand + "; kill -QUIT " + kProgramInCommand + "; cat > '" + printed + "'";
  const RunResult result = run.Run({"key Enter"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(app_tests::ReadFile(printed), kDefaultCodes);
}

// The processes of a process group that have not ended, zombies left out.
std::vector<pid_t> LiveMembersOfGroup(pid_t group) {
  std::vector<pid_t> members;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // pid (comm) state ppid pgrp ...: the name may hold spaces and ')'.
    const std::string stat = app_tests::ReadFile(entry.path() / "stat");
    const size_t after_name = stat.rfind(')');
    if (after_name == std::string::npos) continue;
    std::istringstream fields(stat.substr(after_name + 1));
    char state = 0;
    pid_t parent = 0, member_of = 0;
    if (fields >> state >> parent >> member_of && member_of == group && state != 'Z' && state != 'X')
      members.push_back(std::stoi(name));
  }
  return members;
}

TEST(PrinterCommand, CannotOutliveTheProgramEvenWhenTheProgramIsKilled) {
  ProgramRun run;
  // The shell starts a pipeline of its own in the background, then kills
  // the program, which can end nothing itself.
  run.printer = WithPidFile(run, "sleep 1000 | sleep 1000 & kill -KILL " + kProgramInCommand + "; wait");
  const RunResult result = run.Run({"key Enter"}, {"--printer-timeout", "0"});
  EXPECT_EQ(result.status, -1) << "the program was not killed: " << result.err;
  const std::string group = app_tests::ReadFile(run.Path("command.pid"));
  ASSERT_FALSE(group.empty()) << "the command never started";
  std::vector<pid_t> left = LiveMembersOfGroup(std::stoi(group));
  for (int waited = 0; waited < 200 && !left.empty(); ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    left = LiveMembersOfGroup(std::stoi(group));
  }
  EXPECT_TRUE(left.empty()) << left.size() << " processes of the command are left, the first "
                            << left.front();
  for (const pid_t pid : left) kill(pid, SIGKILL);
}

TEST(PrinterCommand, ASignalBeforeTheChildIsReadyEndsTheCommandNotTheProgramsWaits) {
  ProgramRun run;
  // Every child the program forks gets SIGTERM at once, while the program's
  // handler is still in place in it.
  run.environment["LD_PRELOAD"] = SIGNAL_AFTER_FORK_LIBRARY;
  const char* asan = std::getenv("ASAN_OPTIONS");
  run.environment["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
  const std::string printed = run.Path("printed.bin").string();
  run.printer = "|exec cat > " + printed;
  const RunResult result = run.Run({"key Enter", "key Enter"});
  // Taken in its default action, the signal ends the command, and the
  // program tells so at once instead of waiting on a signal pipe the child
  // wrote to.
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(result.err, "dmpsetup: the printer command 'exec cat > " + printed +
                            "' was ended by signal 15 (Terminated) (error 25, device fault)\n");
  EXPECT_EQ(app_tests::ReadFile(printed), "");
}

TEST(SendWithoutTheDialog, SendsTheCodesOfTheChoice) {
  const struct {
    std::vector<std::string> choice;
    std::string codes;
  } cases[] = {
      {{}, kDefaultCodes},
      {{"--pitch", "12", "--quality", "NLQ"}, "\x1B\x21\x1B\x21\x1B\x3A\x1B\x49\x02"},
      {{"--quality=nlq", "--pitch=17"}, "\x1B\x21\x1B\x21\x0F\x8F\x1B\x49\x02"},
      {{"--pitch", "10", "--quality", "Draft"}, kDefaultCodes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.choice));
    ProgramRun run;
    // No display is needed: a window would fail without one.
    run.environment["DISPLAY"] = ":dmpsetup-none";
    std::vector<std::string> arguments = {"--send", "--printer", run.printer};
    arguments.insert(arguments.end(), c.choice.begin(), c.choice.end());
    const RunResult result = run.Execute(arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(app_tests::ReadFile(run.printer), c.codes);
  }

  ProgramRun failing;
  const RunResult failed = failing.Execute({"--send", "--printer", "|exit 3"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err,
            "dmpsetup: the printer command 'exit 3' ended with status 3 (error 25, device fault)\n");
}

TEST(SendWithoutTheDialog, UsageErrorsNameTheValidValues) {
  const struct {
    std::vector<std::string> words;
    const char* message;
  } cases[] = {
      {{"--send", "--pitch", "15"}, "--pitch 15: the pitch is 10, 12 or 17"},
      {{"--send", "--quality", "best"}, "--quality best: the quality is draft or nlq"},
      {{"--pitch", "12"}, "--pitch and --quality need --send"},
      {{"--quality", "nlq"}, "--pitch and --quality need --send"},
      {{"--send", "--headless"}, "--send opens no display and cannot go with --headless"},
      {{"--queue", "dmp", "--printer", "out.bin"}, "--queue and --printer cannot go together"},
      {{"--printer-timeout", "-1"}, "--printer-timeout -1: a whole number from 0 to 86400"},
      {{"--send", "--printer", "|"}, "--printer '|': no command after the |"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    ProgramRun run;
    const RunResult result = run.Execute(c.words);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err.rfind(std::string("dmpsetup: ") + c.message, 0), 0u) << result.err;
    EXPECT_FALSE(run.PrinterFileExists());
  }
}

TEST(StartUpFiles, MissingOnesAreWarnedAboutAndTheDialogStillRuns) {
  ProgramRun run;
  const std::filesystem::path c = run.OwnDriveC();
  std::filesystem::remove(c / "ZORP" / "DMP16.PCX");
  std::filesystem::remove(c / "QXSYS.FNT");
  std::filesystem::remove(c / "ICON" / "QXEROR.ICN");
  run.printer = "/dev/full";
  const RunResult result = run.Run({"key Enter", "key Enter"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  for (const std::string& line : {
           "dmpsetup: cannot read 'C:\\QXSYS.FNT' (" + (c / "QXSYS.FNT").string() +
               "): No such file or directory; the screen's own character sets are used\n",
           "dmpsetup: cannot read 'C:\\ZORP\\DMP16.PCX' (" + (c / "ZORP" / "DMP16.PCX").string() +
               "): No such file or directory; the dialog shows no picture of the printer\n",
           "dmpsetup: cannot read 'ICON\\QXEROR.ICN' (" + (c / "ICON" / "QXEROR.ICN").string() +
               "): No such file or directory; the message box shows no icon\n",
       })
    EXPECT_NE(result.err.find(line), std::string::npos) << line << "\nin:\n" << result.err;
}

TEST(StandardOutputTarget, CarriesOnlyThePrinterBytes) {
  ProgramRun run;
  const RunResult sent = run.Execute({"--send", "--pitch", "12", "--printer", "-"});
  EXPECT_EQ(sent.status, 0) << sent.err;
  // No quality was given, so the last byte is the draft 01.
  EXPECT_EQ(sent.out, "\x1B\x21\x1B\x21\x1B\x3A\x1B\x49\x01");

  // Through the dialog: the bytes of GO and nothing else.
  run.printer = "-";
  const RunResult dialog = run.Run({"key Enter"});
  EXPECT_EQ(dialog.status, 0) << dialog.err;
  EXPECT_EQ(dialog.out, kDefaultCodes);
}

}  // namespace
