// When GO cannot print, the box that offers Retry: its lines for every
// trouble the printer path knows (what happened, what to do, the way to
// another printer, each within the box's 42 characters and its line limit),
// where the message box draws them, Retry that sends again, and the dialog's
// Cancel (clicked, or reached with Tab) or Esc while the printer waits, in a
// headless run.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "app/PrinterTroubleBox.h"
#include "tests/app/ProgramRun.h"

namespace app_tests {
namespace {

using dmpsetup::PrinterChoice;
using platform::printer::PrinterTrouble;
using Kind = PrinterTrouble::Kind;

const std::string kChooseAnother = "Another printer: dmpsetup --choose-printer";
const std::string kDefaultCodes = "\x1B\x21\x1B\x21\x1B\x49\x01";

PrinterChoice Device(const std::string& path) { return {path, {}, "given"}; }
PrinterChoice Queue(const std::string& name) { return {{}, name, "given"}; }

std::string Joined(const std::vector<std::string>& lines, std::string_view between) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : std::string(between)) + line;
  return text;
}

TEST(RetryBox, SaysWhatHappenedAndWhatToDoForEveryTrouble) {
  PrinterChoice nothing_found{"/dev/lp0", {}, "the default", true};
  const std::string long_name(60, 'q');
  struct Case {
    const char* name;
    PrinterTrouble trouble;
    PrinterChoice choice;
    std::vector<std::string> says;  // each in the lines joined with blanks
  } const cases[] = {
      {"nothing found", {Kind::kNoDevice, 68, {}}, nothing_found, {"No printer was found", "/dev/usb/lp0"}},
      {"no parallel port", {Kind::kNoDevice, 68, {}}, Device("/dev/lp1"), {"no printer at /dev/lp1", "/dev/usb/lp0"}},
      {"no USB printer", {Kind::kNoDevice, 68, {}}, Device("/dev/usb/lp0"), {"plugged in and switched on"}},
      {"no such file's folder", {Kind::kNoDevice, 68, {}}, Device("/srv/x/p.bin"), {"/srv/x/p.bin cannot be opened"}},
      {"permission", {Kind::kNoPermission, 70, {}}, Device("/dev/usb/lp0"),
       {"may not write to /dev/usb/lp0", "group lp", "sudo usermod -aG lp $USER", "log out and log in again"}},
      {"out of paper", {Kind::kOutOfPaper, 27, {}}, Device("/dev/usb/lp0"), {"out of paper", "Put paper in"}},
      {"off line", {Kind::kOffLine, 24, {}}, Device("/dev/lp0"), {"/dev/lp0 is off line", "on line"}},
      {"a queue out of paper", {Kind::kOutOfPaper, 24, "media-empty"}, Queue("dmp"),
       {"of the CUPS queue dmp is out of paper"}},
      {"timed out", {Kind::kTimedOut, 24, {}, platform::WaitEnd::kClosed, 10000}, Device("/dev/usb/lp0"),
       {"within 10 s", "on line, with paper"}},
      {"paused", {Kind::kQueueStopped, 24, {}}, Queue("dmp440"), {"is paused", "cupsenable dmp440"}},
      {"rejecting", {Kind::kQueueRejecting, 24, {}}, Queue("dmp440"), {"rejects jobs", "cupsaccept dmp440"}},
      {"no such queue", {Kind::kNoQueue, 68, {}}, Queue("dmp440"), {"has no queue dmp440", "lpstat -v"}},
      {"no server", {Kind::kNoServer, 68, {}}, Queue("dmp440"), {"No CUPS server answers", "systemctl start cups"}},
      {"the command failed", {Kind::kCommandFailed, 25, "ended with status 1"}, Device("|lp -d dmp"),
       {"The printer command 'lp -d dmp' failed: it ended with status 1."}},
      {"given up with Esc", {Kind::kGaveUp, 0, {}, platform::WaitEnd::kEsc}, Device("/dev/usb/lp0"),
       {"given up (Esc)", "Nothing more was sent"}},
      {"given up with Cancel", {Kind::kGaveUp, 0, {}, platform::WaitEnd::kCancel}, Device("/dev/usb/lp0"),
       {"given up (Cancel)"}},
      {"a fault", {Kind::kFault, 57, "printer error"}, Device("/dev/usb/lp0"), {"failed (error 57): printer error"}},
      {"a long name", {Kind::kQueueStopped, 24, {}}, Queue(long_name), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> lines = dmpsetup::TroubleLines(c.trouble, c.choice);
    const std::string text = Joined(lines, " ");
    for (const std::string& said : c.says) EXPECT_NE(text.find(said), std::string::npos) << said << "\n" << text;
    for (const std::string& line : lines) EXPECT_LE(line.size(), dmpsetup::kTroubleLineLength) << line;
    // The message box draws lines while those before take 60 rows or less.
    const int rows = dmpsetup::TroubleFont(lines.size()) == 1 ? 14 : 8;
    EXPECT_LE(static_cast<int>(lines.size() - 1) * rows, 60) << text;
    EXPECT_EQ(lines.back(), kChooseAnother) << text;
    // No line cut: a name too long for a line goes on in the next.
    if (c.choice.queue == long_name) {
      EXPECT_NE(Joined(lines, "").find(long_name), std::string::npos) << text;
      EXPECT_NE(Joined(lines, "").find("cupsenable" + long_name), std::string::npos) << text;
    }
  }
}

// The box at (104, 164) with the stop icon at (124, 204); its lines from
// character cell column 104 \ 8 + 12 = 25 (x 192, as the report's), the
// first at y 196, each the height of its character set lower: 14 rows
// while five lines fit, else 8.
TEST(RetryBox, ShowsItsLinesWhereTheMessageBoxDrawsThem) {
  struct Case {
    const char* name;
    std::string command;
    int rows;
  } const cases[] = {
      {"a short reason", "exit 1", 14},
      {"a reason of more than five lines", "exit 1 # " + std::string(200, 'x'), 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run;
    run.printer = "|" + c.command;
    const RunResult result = run.Run({"key Enter", "framebuffer box.png", "key Esc", "key Enter"});
    EXPECT_EQ(result.status, 1) << result.err;
    const Snapshot box = run.Shot("box.png");
    const std::vector<std::string> lines =
        dmpsetup::TroubleLines({Kind::kCommandFailed, 25, "ended with status 1"}, {run.printer, {}, {}});
    ASSERT_EQ(dmpsetup::TroubleFont(lines.size()) == 1 ? 14 : 8, c.rows);
    for (size_t i = 0; i < lines.size(); ++i)
      EXPECT_EQ(TextMismatch(box, 192, 196 + c.rows * static_cast<int>(i), lines[i], c.rows, 0), "") << i;
    int icon = 0;
    for (int y = 204; y < 236; ++y)
      for (int x = 124; x < 156; ++x) icon += box.At(x, y) != 15;
    EXPECT_GT(icon, 0) << "no icon";
  }
}

TEST(RetryBox, RetrySendsTheSameCodesAgain) {
  ProgramRun run;
  const std::string out = run.Path("printed.bin").string(), tried = run.Path("tried").string();
  // Fails the first time, takes the codes the second.
  run.printer = "|if [ -e '" + tried + "' ]; then cat > '" + out + "'; else : > '" + tried + "'; exit 1; fi";
  const RunResult result = run.Run({"key Enter", "key Enter"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(ReadFile(out), kDefaultCodes);
}

TEST(RetryBox, CancelOrEscWhileThePrinterWaitsGivesUpAndTheLineSaysWhich) {
  struct Case {
    const char* name;
    std::vector<std::string> script;
    const char* how;
  } const cases[] = {
      {"a click on Cancel", {"key Enter", "printing", "click 524 258", "key Esc"}, "Cancel was pressed"},
      {"Tab, then Space on Cancel", {"key Enter", "printing", "key Tab", "key Space", "key Esc"},
       "Cancel was pressed"},
      {"Shift+Tab, then Enter on Cancel", {"key Enter", "printing", "key Shift+Tab", "key Enter", "key Esc"},
       "Cancel was pressed"},
      // GO started the wait: Space and Enter on it do nothing, there or back.
      {"Space and Enter on GO, then Esc", {"key Enter", "printing", "key Space", "key Enter", "key Esc", "key Esc"},
       "Esc was pressed"},
      {"Tab and back, Space on GO, then Esc",
       {"key Enter", "printing", "key Tab", "key Shift+Tab", "key Space", "key Esc", "key Esc"}, "Esc was pressed"},
      {"Esc", {"key Enter", "printing", "key Esc", "key Esc"}, "Esc was pressed"},
      // A click beside Cancel, and keys other than Esc, do not end the wait.
      {"Esc after a click beside Cancel", {"key Enter", "printing", "click 524 300", "key Tab", "key Esc", "key Esc"},
       "Esc was pressed"},
      // Retry waits again.
      {"Retry, then Esc", {"key Enter", "printing", "key Esc", "key Enter", "printing", "key Esc"},
       "Esc was pressed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run;
    run.printer = "|exec sleep 1000";
    const RunResult result = run.Run(c.script, {"--printer-timeout", "0"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, std::string("dmpsetup: gave up on the printer command 'exec sleep 1000': ") + c.how +
                              " while the printer waited; nothing more was sent, and the command was ended\n");
  }
}

// The focus mark as the dialog's buttons draw it: dotted in Outlinecolr (0)
// on the face (7), three pixels inside GO at (488, 184)-(560, 220) and
// Cancel at (488, 240)-(560, 276).
TEST(RetryBox, TabWhileThePrinterWaitsMovesTheFocusMarkBetweenGoAndCancel) {
  ProgramRun run;
  run.printer = "|exec sleep 1000";
  const RunResult result = run.Run({"key Enter", "printing", "key Tab", "framebuffer cancel.png", "key Shift+Tab",
                                    "framebuffer go.png", "key Esc", "key Esc"},
                                   {"--printer-timeout", "0"});
  EXPECT_EQ(result.status, 1) << result.err;
  struct Edge {
    int dots = 0, face = 0;
  };
  const auto edge = [](const Snapshot& shot, int button_top) {
    Edge e;
    for (int x = 491; x <= 557; ++x) {
      const int c = shot.At(x, button_top + 3);
      e.dots += c == 0;
      e.face += c == 7;
    }
    return e;
  };
  const struct {
    const char* file;
    int marked_top, unmarked_top;
  } shots[] = {{"cancel.png", 240, 184}, {"go.png", 184, 240}};
  for (const auto& s : shots) {
    SCOPED_TRACE(s.file);
    const Snapshot shot = run.Shot(s.file);
    const Edge marked = edge(shot, s.marked_top), unmarked = edge(shot, s.unmarked_top);
    EXPECT_GT(marked.dots, 20);
    EXPECT_GT(marked.face, 20);
    EXPECT_EQ(marked.dots + marked.face, 67);
    EXPECT_EQ(unmarked.face, 67);
  }
}

}  // namespace
}  // namespace app_tests
