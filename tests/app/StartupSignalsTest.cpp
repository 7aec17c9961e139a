// Files read at start that are no setting file (a FIFO, a device, a
// directory, a huge file, another user's) are one line and left out without
// holding the start; and a termination signal at any moment of the start
// ends the run with 128 + its number before anything is sent or saved.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "tests/app/ProgramRun.h"

namespace {

namespace fs = std::filesystem;
using app_tests::ProgramRun;
using app_tests::ReadFile;
using app_tests::RunResult;

// What a run that is not cut short must leave in the output file, compared with its entire
// content, so a missing or an extra byte fails.
const std::string kCodes = "\x1B\x21\x1B\x21\x1B\x49\x01";
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
// Milliseconds from the start to the signal. Five delays against four signals shift the pairing by
// one from case to case: the first case meets 0 ms with SIGTERM, the second with SIGINT.
constexpr int kAfterMs[] = {0, 2, 10, 50, 200};

// A run may die of the signal itself or catch it and exit with 128 + its number, as 143 for
// SIGTERM (15); both count as ended by it.
bool EndedBy(const RunResult& result, int signal) {
  return result.signal == signal || result.status == 128 + signal;
}

// Starts the program, sends `signal` after `ms` (unless it has ended), and
// waits for it.
RunResult RunSignalledAfter(ProgramRun& run, const std::vector<std::string>& arguments, int signal, int ms) {
  const pid_t pid = run.Start(arguments);
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  // Zeroed because si_pid tells the answer: with WNOHANG, waitid also returns 0 when the child is
  // still running, and si_pid then stays 0.
  siginfo_t info{};
  // WNOWAIT leaves an ended child unreaped, so Finish can still collect its status and its pid
  // cannot pass to another process before the kill. The test for pid > 0 matters because kill with
  // 0 or -1 would reach a whole group of processes.
  if (pid > 0 && waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
      info.si_pid == 0)
    kill(pid, signal);
  return run.Finish();
}

// Either side may win the race, so each turn accepts two outcomes: ended by the signal with
// nothing sent, or finished with status 0, the codes sent and exactly the expected error text.
TEST(StartupSignals, HostileSettingFilesAreALineAndASignalSendsNothing) {
  const uid_t stranger = 12345;
  const struct {
    const char* name;
    std::function<void(const fs::path& file, const std::string& out)> make;
    std::string line;  // after "dmpsetup: FILE: "; empty: the file is used
  } cases[] = {
      {"a FIFO", [](const fs::path& f, const std::string&) { mkfifo(f.c_str(), 0644); },
       "a FIFO, not a regular file"},
      {"/dev/zero", [](const fs::path& f, const std::string&) { fs::create_symlink("/dev/zero", f); },
       "a device, not a regular file"},
      {"a directory", [](const fs::path& f, const std::string&) { fs::create_directory(f); },
       "a directory, not a file"},
      {"1 GB",
       [](const fs::path& f, const std::string&) {
         // truncate needs an existing file, so an empty one is made first; growing it to 2^30
         // bytes leaves a hole rather than writing a gigabyte.
         std::ofstream(f).close();
         truncate(f.c_str(), 1L << 30);
       },
       "larger than 64 KB"},
      {"another user's",
       [&](const fs::path& f, const std::string&) {
         // Names another printer than the system's file does: were this file used, `out` would
         // stay empty and the check of the codes would fail.
         std::ofstream(f) << "printer = /dev/usb/lp1\n";
         chown(f.c_str(), stranger, stranger);
       },
       "it belongs to another user (uid 12345)"},
      {"a byte-order mark",
       [](const fs::path& f, const std::string& out) {
         // Both setting files name `out` here, so the codes arrive whichever is read; the empty
         // error text is what shows that this one was not left out.
         std::ofstream(f) << "\xEF\xBB\xBFprinter = " << out << "\n";
       },
       ""},
  };
  // Counts on across the cases; set back to 0 for each, it would give every delay the same signal
  // each time.
  int turn = 0;
  for (const auto& c : cases) {
    for (const int ms : kAfterMs) {
      const int signal = kSignals[turn++ % std::size(kSignals)];
      SCOPED_TRACE(std::string(c.name) + ", " + strsignal(signal) + " after " + std::to_string(ms) + " ms");
      ProgramRun run;
      const std::string out = run.Path("out.bin").string();
      fs::create_directories(run.Path("xdg/dmpsetup"));
      // The system's file names `out`, so a run that leaves out the user's file still has a
      // printer and must send the codes there.
      std::ofstream(run.Path("xdg/dmpsetup/dmpsetup.conf")) << "printer = " << out << "\n";
      const fs::path user = run.Path("config/dmpsetup/dmpsetup.conf");
      fs::create_directories(user.parent_path());
      c.make(user, out);
      struct stat made {};
      // Giving a file to another user takes privilege. If the owner did not change, the file would
      // be an ordinary one of the user's own, so the break drops this case's remaining delays and
      // the loop goes on with the next case.
      if (c.name == std::string("another user's") && lstat(user.c_str(), &made) == 0 &&
          made.st_uid != stranger) {
        std::cout << "not root: the case is not run\n";
        break;
      }
      const RunResult result = RunSignalledAfter(run, {"--send"}, signal, ms);
      if (EndedBy(result, signal)) {
        EXPECT_EQ(ReadFile(out), "") << "sent after the signal";
        continue;
      }
      // Reached only when the run finished before the signal could end it, so the result must be
      // that of an undisturbed run.
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(result.err, c.line.empty()
                                ? ""
                                : "dmpsetup: " + user.string() + ": " + c.line + "; the file is left out\n");
      EXPECT_EQ(ReadFile(out), kCodes);
    }
  }
}

TEST(StartupSignals, ListingAndSavingEndAtASignalWithNothingSaved) {
  const struct {
    const char* name;
    std::vector<std::string> arguments;
  } modes[] = {
      {"--list-printers", {"--list-printers"}},
      {"--save-printer", {"--save-printer", "queue:dmp"}},
  };
  int turn = 0;
  for (const auto& mode : modes) {
    for (const int ms : kAfterMs) {
      const int signal = kSignals[turn++ % std::size(kSignals)];
      SCOPED_TRACE(std::string(mode.name) + ", " + strsignal(signal) + " after " + std::to_string(ms) +
                   " ms");
      ProgramRun run;
      const fs::path user = run.Path("config/dmpsetup/dmpsetup.conf");
      fs::create_directories(user.parent_path());
      // The comment line shows that a save replaces the printer line and keeps the rest of the
      // file.
      std::ofstream(user) << "# mine\nprinter = /dev/usb/lp0\n";
      const RunResult result = RunSignalledAfter(run, mode.arguments, signal, ms);
      const std::string saved = ReadFile(user);
      if (EndedBy(result, signal)) {
        // Nothing saved, or a signal after the save: the run says it saved.
        if (result.out.empty()) {
          EXPECT_EQ(saved, "# mine\nprinter = /dev/usb/lp0\n") << "saved after the signal";
        } else {
          EXPECT_EQ(saved, "# mine\nprinter = queue:dmp\n");
          // rfind with position 0 can match only at the start, so this asks whether the output
          // begins with the text.
          EXPECT_EQ(result.out.rfind("Saved printer = queue:dmp in ", 0), 0u) << result.out;
        }
        continue;
      }
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_NE(result.out, "");
      // Only the --save-printer mode has a second argument; listing leaves the file alone, so
      // nothing is checked there.
      if (mode.arguments.size() > 1) {
        EXPECT_EQ(saved, "# mine\nprinter = queue:dmp\n");
      }
    }
  }
}

// The signal at a chosen moment of the start: as a file is opened, or as
// the save takes its lock.
TEST(StartupSignals, ASignalAtAnyStepOfTheStartEndsTheRunBeforeAnythingIsSentOrSaved) {
  // Unlike the timed tests above, the moment is fixed here, so there is no second outcome: each
  // case must end by the signal.
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::string at_open;  // empty: at the save's lock
  } cases[] = {
      {"the system's setting file opened", {"--send"}, "xdg/dmpsetup/dmpsetup.conf"},
      {"the user's setting file opened", {"--send"}, "config/dmpsetup/dmpsetup.conf"},
      {"a device's identification opened", {"--send"}, "ieee1284_id"},
      {"a device's identification opened, listing", {"--list-printers"}, "ieee1284_id"},
      {"the setting file opened, saving", {"--save-printer", "queue:dmp"}, "config/dmpsetup/dmpsetup.conf"},
      {"the save's lock", {"--save-printer", "queue:dmp"}, ""},
      {"the dialog's start", {"--headless"}, "config/dmpsetup/dmpsetup.conf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run;
    // The preloaded library raises the signal inside the program at the call that one of the two
    // DMPSETUP_SIGNAL_AT variables below selects.
    run.environment["LD_PRELOAD"] = SIGNAL_AT_CALL_LIBRARY;
    const char* asan = std::getenv("ASAN_OPTIONS");
    // AddressSanitizer stops a program at its start when another library is loaded ahead of its
    // runtime, as a preloaded one is; this option turns that check off. Options already set are
    // kept in front, and a null pointer from getenv must not reach std::string.
    run.environment["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
    if (c.at_open.empty())
      run.environment["DMPSETUP_SIGNAL_AT_FLOCK"] = "1";
    else
      run.environment["DMPSETUP_SIGNAL_AT_OPEN"] = c.at_open;
    const std::string out = run.Path("out.bin").string();
    fs::create_directories(run.Path("xdg/dmpsetup"));
    std::ofstream(run.Path("xdg/dmpsetup/dmpsetup.conf")) << "# the office's\n";
    const fs::path user = run.Path("config/dmpsetup/dmpsetup.conf");
    fs::create_directories(user.parent_path());
    // The device is chosen when the setting files choose nothing.
    const bool device = c.at_open == "ieee1284_id";
    // A printer named here would settle the choice before any device is looked at, and the
    // identification file would not be opened; the device cases therefore get a file with only a
    // comment.
    std::ofstream(user) << (device ? "# none\n" : "printer = " + out + "\n");
    if (device) {
      fs::create_directories(run.Path("root/dev/usb"));
      fs::create_directories(run.Path("root/sys/class/usbmisc/lp0/device"));
      std::ofstream(run.Path("root/dev/usb/lp0")).close();
      std::ofstream(run.Path("root/sys/class/usbmisc/lp0/device/ieee1284_id")) << "MFG:Tandy;MDL:DMP 440;\n";
    }
    // The content differs between the cases, so it is read back before the run instead of being
    // written out again in the check.
    const std::string before = ReadFile(user);
    const RunResult result = run.Execute(c.arguments);
    // Stricter than EndedBy: the program must catch the signal and exit with 143 itself; dying of
    // it does not pass.
    EXPECT_EQ(result.status, 128 + SIGTERM) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadFile(out), "");
    EXPECT_EQ(ReadFile(run.Path("root/dev/usb/lp0")), "");
    EXPECT_EQ(ReadFile(user), before);
    // The setting file must be the only entry in its directory: a run stopped in the middle of a
    // save leaves no temporary or lock file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(user.parent_path()), fs::directory_iterator()), 1);
  }
}

}  // namespace
