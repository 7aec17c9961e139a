// The chooser window of --choose-printer, run as a user would: the printers
// found in a device tree of the test's own and on the tests' private CUPS
// server, chosen by keys and by the mouse, saved in the setting file; and
// its look, with more printers and longer names than the window holds.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/app/ProgramRun.h"
#include "tests/support/CupsServer.h"

namespace app_tests {
namespace {

namespace fs = std::filesystem;

// Colours with the configuration the program ships with (the defaults).
constexpr int kDesk = 6;     // DeskTopcolr
constexpr int kLabel = 0;    // ActDialogBoxtextcolr
constexpr int kClient = 7;   // the window's WinColr, as the dialog's
constexpr int kOutline = 0;  // Outlinecolr
constexpr int kDot = 0;      // ChkBoxcolr
constexpr int kFace = 7;     // ControlFacecolr

// The window and its rows: the window (16, 24)-(624, 440); a row's round
// option at (32, 92 + 40 i), its label at the cell the option control
// derives from that (pixel 56), two lines of details in the 8 x 8 set 19
// pixels below the row's top; a note (a line that is no option) where a
// row's button would be.
constexpr int kWindowLeft = 16, kWindowTop = 24, kWindowRight = 624, kWindowBottom = 440;
constexpr int kOptionX = 32, kLabelX = 56;
int RowY(int row) { return 92 + 40 * row; }
// The centre of a row's round button, where its dot is.
int DotY(int row) { return RowY(row) + 7; }
constexpr int kDotX = kOptionX + 7;
// Save and Cancel, 72 x 36 at (232, 392) and (336, 392).
constexpr int kSaveX = 268, kCancelX = 372, kButtonY = 410;
// The first line of a message box with an icon, the box at (104, 164).
constexpr int kBoxTextX = 192, kBoxTextY = 196;

// A run of --choose-printer in a device tree of its own.
struct ChooserRun : ProgramRun {
  ChooserRun() { printer.clear(); }
  fs::path Root(const std::string& relative) const { return Path("root") / relative; }
  fs::path UserFile() const { return Path("config/dmpsetup/dmpsetup.conf"); }
  void AddDevice(const std::string& relative, const std::string& id = "") {
    fs::create_directories(Root(relative).parent_path());
    std::ofstream(Root(relative)).close();
    if (id.empty()) return;
    const fs::path file =
        Root("sys/class/usbmisc/" + fs::path(relative).filename().string() + "/device/ieee1284_id");
    fs::create_directories(file.parent_path());
    std::ofstream(file) << id;
  }
  RunResult Choose(const std::vector<std::string>& script) { return Run(script, {"--choose-printer"}); }
};

void ExpectNothingOutsideTheWindow(const Snapshot& shot) {
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (x < kWindowLeft || x > kWindowRight || y < kWindowTop || y > kWindowBottom) {
        ASSERT_EQ(shot.At(x, y), kDesk) << "(" << x << ", " << y << ")";
      }
    }
  }
}

// The frame around the rows, (24, 84)-(616, 380), is whole, and nothing
// comes near its sides: the text inside ends 8 pixels before the right one.
void ExpectTheFrameWhole(const Snapshot& shot) {
  for (int y = 84; y <= 380; ++y) {
    EXPECT_EQ(shot.At(24, y), kOutline) << y;
    EXPECT_EQ(shot.At(616, y), kOutline) << y;
    if (y == 84 || y == 380) continue;
    for (int x = kWindowLeft + 1; x < kWindowRight; ++x) {
      const bool beside_a_side = (x < 29 || x > 608) && x != 24 && x != 616;
      if (beside_a_side) {
        ASSERT_EQ(shot.At(x, y), kClient) << "(" << x << ", " << y << ")";
      }
    }
  }
}

std::string Click(int x, int y) { return "click " + std::to_string(x) + " " + std::to_string(y); }

TEST(PrinterChooser, TheOneGoUsesIsSelectedAndTheSecondIsSavedByKeysTheQueueByTheMouse) {
  testing_support::CupsServer server;
  ASSERT_TRUE(server.Running()) << server.failure();
  ASSERT_TRUE(server.AddBackend("usb", "#!/bin/sh\nexit 0\n")) << server.Log();
  ASSERT_TRUE(server.AddQueue("dmp", "usb://TANDY/DMP%20440")) << server.Log();
  ChooserRun run;
  run.environment["CUPS_SERVER"] = server.server();
  run.AddDevice("dev/usb/lp0");
  run.AddDevice("dev/usb/lp1");

  // Two USB devices and one raw queue: GO sends to the queue, the third row.
  RunResult result = run.Choose({"framebuffer start.png", "key Tab", "key Tab", "key Tab", "key Space",
                                 "framebuffer chosen.png", "key Shift+Tab", "key Shift+Tab", "key Shift+Tab",
                                 "key Enter", "framebuffer saved.png", "key Enter"});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string lp1 = run.Root("dev/usb/lp1").string();
  EXPECT_EQ(result.out, "Saved printer = " + lp1 + " in " + run.UserFile().string() + ".\nGO sends to " +
                            lp1 + ": saved in " + run.UserFile().string() + "\n");
  EXPECT_NE(ReadFile(run.UserFile()).find("\nprinter = " + lp1 + "\n"), std::string::npos)
      << ReadFile(run.UserFile());
  const Snapshot start = run.Shot("start.png"), chosen = run.Shot("chosen.png");
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(start.At(kDotX, DotY(row)), row == 2 ? kDot : kFace);
    EXPECT_EQ(chosen.At(kDotX, DotY(row)), row == 1 ? kDot : kFace);
  }
  EXPECT_EQ(TextMismatch(start, kLabelX, RowY(2), "CUPS queue dmp", 14, kLabel), "");
  // The message box as it stands, at (104, 164): its text from cell 25 on.
  EXPECT_EQ(TextMismatch(run.Shot("saved.png"), kBoxTextX, kBoxTextY, "GO sends to", 14, kLabel), "");

  // The saved one is selected now; the mouse chooses the queue and saves.
  result = run.Choose({"framebuffer again.png", Click(kDotX, DotY(2)), Click(kSaveX, kButtonY), "key Enter"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(run.Shot("again.png").At(kDotX, DotY(1)), kDot);
  EXPECT_NE(ReadFile(run.UserFile()).find("\nprinter = queue:dmp\n"), std::string::npos)
      << ReadFile(run.UserFile());
  const RunResult listed = run.Execute({"--list-printers"});
  EXPECT_NE(listed.out.find("GO sends to the CUPS queue dmp: saved in " + run.UserFile().string() + "\n"),
            std::string::npos)
      << listed.out;
}

TEST(PrinterChooser, CancelChangesNothingAndAFailedSaveIsABoxAndTheStatus) {
  ChooserRun run;
  run.AddDevice("dev/usb/lp0");
  run.AddDevice("dev/usb/lp1");
  fs::create_directories(run.UserFile().parent_path());
  const std::string saved = "# mine\nprinter = " + run.Root("dev/usb/lp0").string() + "\n";
  std::ofstream(run.UserFile()) << saved;

  RunResult result = run.Choose({Click(kDotX, DotY(1)), Click(kCancelX, kButtonY)});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(ReadFile(run.UserFile()), saved);

  // Where the setting file's directory should be, a file: the box says why,
  // the window stays, and Cancel after it ends with status 1.
  fs::remove_all(run.Path("config"));
  std::ofstream(run.Path("config")).close();
  result = run.Choose({Click(kDotX, DotY(1)), Click(kSaveX, kButtonY), "framebuffer failed.png", "key Enter",
                       "framebuffer back.png", Click(kCancelX, kButtonY)});
  EXPECT_EQ(result.status, 1) << result.err;
  // The setting file cannot be read through the file either: that is said first.
  EXPECT_EQ(result.err, "dmpsetup: " + run.UserFile().string() + ": Not a directory; the file is left out\n" +
                            "dmpsetup: cannot make the directory " + run.UserFile().parent_path().string() +
                            ": Not a directory\n");
  EXPECT_EQ(
      TextMismatch(run.Shot("failed.png"), kBoxTextX, kBoxTextY, "The printer is not saved:", 14, kLabel),
      "");
  EXPECT_EQ(run.Shot("back.png").At(kDotX, DotY(1)), kDot);
}

TEST(PrinterChooser, SaveWithNothingChosenAsksForAChoice) {
  ChooserRun run;
  run.AddDevice("dev/usb/lp0");
  run.AddDevice("dev/usb/lp1");
  // Two devices and no queue: GO sends to /dev/lp0, which is not listed.
  const RunResult result =
      run.Choose({"key Enter", "framebuffer asked.png", "key Enter", "key Tab", "key Enter"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(TextMismatch(run.Shot("asked.png"), kBoxTextX, kBoxTextY,
                         "Choose a printer in the list first, then", 14, kLabel),
            "");
  EXPECT_FALSE(fs::exists(run.UserFile()));
}

// Ten devices, one with a long identification, under a root whose long
// name makes every label longer than the window: the first that fit, a
// line for the rest, the server that did not answer, and nothing outside
// the window or over another text.
TEST(PrinterChooserLook, NoLabelLeavesTheWindowOrOverlapsAnother) {
  ChooserRun run;
  const std::string root = run.Path(std::string(60, 'r')).string();
  run.environment["DMPSETUP_DEVICE_ROOT"] = root;
  const std::string id = "MFG:TANDY;CMD:ESC/P;MDL:DMP440;CLS:PRINTER;DES:TANDY-DMP-440-1988;";
  for (int i = 0; i < 10; ++i) {
    const fs::path device = fs::path(root) / ("dev/usb/lp" + std::to_string(i));
    fs::create_directories(device.parent_path());
    std::ofstream(device).close();
  }
  fs::create_directories(fs::path(root) / "sys/class/usbmisc/lp1/device");
  std::ofstream(fs::path(root) / "sys/class/usbmisc/lp1/device/ieee1284_id") << id;
  const RunResult result = run.Choose({"framebuffer look.png", "key Tab", "key Enter"});
  ASSERT_EQ(result.status, 0) << result.err;
  const Snapshot shot = run.Shot("look.png");

  ExpectNothingOutsideTheWindow(shot);

  // Each label is cut to the 69 cells that end inside the row's frame; a
  // path keeps its end, which tells one device from the next.
  for (int row = 0; row < 5; ++row) {
    SCOPED_TRACE(row);
    const std::string path = root + "/dev/usb/lp" + std::to_string(row);
    const std::string label = "USB device ..." + path.substr(path.size() - 55);
    EXPECT_EQ(TextMismatch(shot, kLabelX, RowY(row), label, 14, kLabel), "");
    // From the label's end to the frame at x = 616, the client's colour.
    for (int x = kLabelX + 69 * 8; x < 616 - 1; ++x) EXPECT_EQ(shot.At(x, RowY(row) + 7), kClient) << x;
  }
  EXPECT_EQ(TextMismatch(shot, kLabelX, RowY(1) + 19, "writable; IEEE 1284 ID", 8, kLabel), "");
  EXPECT_EQ(TextMismatch(shot, kLabelX, RowY(1) + 27, "'" + id + "'", 8, kLabel), "");
  EXPECT_EQ(TextMismatch(shot, kOptionX, RowY(5), "and 5 more: dmpsetup --list-printers lists them all.", 14,
                         kLabel),
            "");
  EXPECT_EQ(TextMismatch(shot, kOptionX, RowY(6), "no CUPS server answers at", 14, kLabel), "");
  ExpectTheFrameWhole(shot);
}

TEST(PrinterChooserLook, NothingFoundIsALineInTheFrame) {
  ChooserRun run;
  const RunResult result = run.Choose({"framebuffer look.png", "key Tab", "key Enter"});
  ASSERT_EQ(result.status, 0) << result.err;
  const Snapshot shot = run.Shot("look.png");
  ExpectNothingOutsideTheWindow(shot);
  EXPECT_EQ(TextMismatch(shot, kOptionX, RowY(0),
                         "No printer device and no CUPS queue was found on this machine.", 14, kLabel),
            "");
  ExpectTheFrameWhole(shot);
}

// What is wrong in a setting file shows in the window too, where the
// desktop's user sees it, after the lines on the printers found.
TEST(PrinterChooserLook, ASettingFilesProblemIsALineInTheWindow) {
  ChooserRun run;
  fs::create_directories(run.UserFile().parent_path());
  std::ofstream(run.UserFile()) << "printer: /dev/usb/lp0\n";
  const RunResult result = run.Choose({"framebuffer look.png", "key Tab", "key Enter"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find(run.UserFile().string() + ":1: "), std::string::npos) << result.err;
  const Snapshot shot = run.Shot("look.png");
  // Nothing found, the server that did not answer, then the file's line.
  EXPECT_EQ(TextMismatch(shot, kOptionX, RowY(2), run.UserFile().string().substr(0, 20), 14, kLabel), "");
  ExpectTheFrameWhole(shot);
}

}  // namespace
}  // namespace app_tests
