// The program finds where GO sends: the saved printer, the printer device
// found, and what --list-printers and --save-printer tell the user.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

#include "tests/app/ProgramRun.h"

namespace app_tests {
namespace {

namespace fs = std::filesystem;

// The codes of the dialog's first choice, 10 cpi and draft.
const std::string k10CpiDraft = "\x1B\x21\x1B\x21\x1B\x49\x01";

// A run whose printer is worked out by the program, not given.
struct FindingRun : ProgramRun {
  // With a printer set, the run would be told where to send and the search under test would not
  // happen.
  FindingRun() { printer.clear(); }
  fs::path Root(const std::string& relative) const { return Path("root") / relative; }
  fs::path UserFile() const { return Path("config/dmpsetup/dmpsetup.conf"); }
  // The devices are empty regular files below the run's own root, so what the program sends to one
  // can be read back afterwards.
  void AddDevice(const std::string& relative) {
    fs::create_directories(Root(relative).parent_path());
    std::ofstream(Root(relative)).close();
  }
};

// The last line of a text, without its newline.
std::string LastLine(const std::string& text) {
  // Example: "a\nbc\n" has 5 characters, so `end` is 4; the search back from 3 finds the newline
  // at 1, and the 2 characters from 2 on are "bc". Without an earlier newline the line starts at
  // 0. For an empty text end - 1 wraps to npos, which rfind takes as the whole text, and the
  // result is empty.
  const size_t end = text.size() - (text.ends_with('\n') ? 1 : 0);
  const size_t start = text.rfind('\n', end - 1);
  return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
}

// Nothing is saved or given here, so the single device is the whole reason for the choice.
TEST(WhereGoSends, TheOnlyUsbPrinterDevice) {
  FindingRun run;
  run.AddDevice("dev/usb/lp0");
  const RunResult result = run.Run({"key Enter"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadFile(run.Root("dev/usb/lp0")), k10CpiDraft);
}

// Two devices leave no single candidate, so the answer falls back to /dev/lp0 and gives the counts
// behind it. The missing CUPS server is reported in the normal output; the error output stays
// empty and the status 0.
TEST(WhereGoSends, ListsThePrintersAndNoServerIsALine) {
  FindingRun run;
  run.AddDevice("dev/usb/lp0");
  run.AddDevice("dev/usb/lp1");
  run.AddDevice("sys/class/usbmisc/lp1/device/ieee1284_id");
  // Only lp1 gets an identification, so both forms of a device's line appear; the newline that
  // ends the file must not show up inside the quotes.
  std::ofstream(run.Root("sys/class/usbmisc/lp1/device/ieee1284_id")) << "MFG:TANDY;MDL:DMP 440;\n";
  const RunResult result = run.Execute({"--list-printers"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            "USB device " + run.Root("dev/usb/lp0").string() + ": writable\n" + "USB device " +
                run.Root("dev/usb/lp1").string() + ": writable; IEEE 1284 ID 'MFG:TANDY;MDL:DMP 440;'\n" +
                "no CUPS server answers at " + run.Path("no-cups-server.sock").string() +
                ": no CUPS queues listed\n"
                "GO sends to /dev/lp0: the default: no single printer was found (2 USB printer devices, 0 "
                "parallel printer ports, 0 raw CUPS queues to a printer port); choose one with --save-printer\n");

  // --printer and --queue change the answer, and say so.
  EXPECT_EQ(LastLine(run.Execute({"--list-printers", "--queue", "dmp"}).out),
            "GO sends to the CUPS queue dmp: given with --queue");
}

// One run's files carry through the whole test: save, send, override from the environment, forget,
// send again. Each step relies on what the one before left behind, so their order matters.
TEST(WhereGoSends, TheSavedPrinterUntilItIsForgotten) {
  FindingRun run;
  run.AddDevice("dev/usb/lp0");
  const std::string saved = run.Path("saved.bin").string();
  RunResult result = run.Execute({"--save-printer", saved});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "Saved printer = " + saved + " in " + run.UserFile().string() + ".\nGO sends to " + saved +
                            ": saved in " + run.UserFile().string() + "\n");
  // The program had to make this directory itself; the mask drops the file type bits, leaving
  // permissions that admit the owner alone.
  struct stat info {};
  ASSERT_EQ(stat(run.UserFile().parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  result = run.Execute({"--send"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadFile(saved), k10CpiDraft);
  // The USB device is still the only one and would be chosen without the save, so its being empty
  // shows that the saved printer goes first.
  EXPECT_EQ(ReadFile(run.Root("dev/usb/lp0")), "");

  // DMPSETUP_PRINTER comes before the saved choice.
  const std::string from_environment = run.Path("environment.bin").string();
  run.environment["DMPSETUP_PRINTER"] = from_environment;
  EXPECT_EQ(LastLine(run.Execute({"--list-printers"}).out),
            "GO sends to " + from_environment + ": given in DMPSETUP_PRINTER");
  // Left in place, the variable would outrank the setting file and hide the effect of forgetting
  // below.
  run.environment.erase("DMPSETUP_PRINTER");

  // An empty target forgets the printer. The file held nothing but the saved choice, so it goes
  // altogether, and the choice falls back to the device found.
  result = run.Execute({"--save-printer", ""});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "The saved printer is forgotten in " + run.UserFile().string() +
                            ".\nGO sends to " + run.Root("dev/usb/lp0").string() +
                            ": the only USB printer device\n");
  EXPECT_FALSE(fs::exists(run.UserFile()));
  result = run.Execute({"--send"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadFile(run.Root("dev/usb/lp0")), k10CpiDraft);
}

TEST(WhereGoSends, AWrongLineIsOneLineAndTheRestOfTheFileIsUsed) {
  FindingRun run;
  run.AddDevice("dev/usb/lp0");
  fs::create_directories(run.UserFile().parent_path());
  const std::string saved = run.Path("saved.bin").string();
  // A byte-order mark, a key in capitals, a comment after the value.
  std::ofstream(run.UserFile()) << "\xEF\xBB\xBF# mine\nPRINTER = " << saved << "  # my cable\nprinter: /dev/usb/lp1\n";
  const RunResult result = run.Execute({"--send"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "dmpsetup: " + run.UserFile().string() +
                            ":3: expected printer = TARGET; the line is left out\n");
  EXPECT_EQ(ReadFile(saved), k10CpiDraft);
  EXPECT_EQ(ReadFile(run.Root("dev/usb/lp0")), "");
}

// The two refusals differ in status: 2 for an argument that makes no sense, 1 for a valid one that
// the file system does not let the program save.
TEST(WhereGoSends, SavePrinterRefusesWhatItCannotSave) {
  FindingRun run;
  RunResult result = run.Execute({"--save-printer", "queue:"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "dmpsetup: --save-printer queue:: queue: names no queue\n"
                        "Try 'dmpsetup --help' for the options.\n");
  // The argument is refused before anything is touched: not even the directory for the setting
  // file has been made.
  EXPECT_FALSE(fs::exists(run.Path("config")));

  // Where the directory should be, a file: a clear line, nothing written.
  std::ofstream(run.Path("config")).close();
  // A regular file in the place of a parent directory makes the failure independent of
  // permissions, so it happens for root as well.
  result = run.Execute({"--save-printer", "/dev/usb/lp0"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "dmpsetup: cannot make the directory " + run.UserFile().parent_path().string() +
                            ": Not a directory\n");
  EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace app_tests
