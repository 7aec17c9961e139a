// The printer setup dialog driven through the real program: what GO sends,
// how the options and the focus behave, and how a printer failure ends.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/app/ProgramRun.h"
#include "tests/support/CaseName.h"

namespace app_tests {
namespace {

using Bytes = std::vector<uint8_t>;

// Points strictly inside the controls of the window at (64, 80).
const std::string kClickGo = "click 524 202";
const std::string kClickCancel = "click 524 258";
const std::string kClick10Cpi = "click 367 127";
const std::string kClick12Cpi = "click 367 167";
const std::string kClick17Cpi = "click 367 207";
const std::string kClickDraft = "click 371 279";
const std::string kClickNlq = "click 371 319";

const Bytes k10CpiDraft = {0x1B, 0x21, 0x1B, 0x21, 0x1B, 0x49, 0x01};
const Bytes k10CpiNlq = {0x1B, 0x21, 0x1B, 0x21, 0x1B, 0x49, 0x02};
const Bytes k12CpiDraft = {0x1B, 0x21, 0x1B, 0x21, 0x1B, 0x3A, 0x1B, 0x49, 0x01};
const Bytes k17CpiNlq = {0x1B, 0x21, 0x1B, 0x21, 0x0F, 0x8F, 0x1B, 0x49, 0x02};

// Option centres and the colours of a dot and of the face around it.
struct Option {
  int x, y;
};
constexpr Option k10Cpi{367, 127}, k12Cpi{367, 167}, k17Cpi{367, 207}, kDraft{371, 279}, kNlq{371, 319};
constexpr int kDot = 0;            // ChkBoxcolr
constexpr int kFace = 7;           // ControlFacecolr
constexpr int kOutlineColour = 0;  // Outlinecolr

std::string Hex(const Bytes& bytes) {
  std::ostringstream out;
  for (uint8_t b : bytes) out << std::hex << std::uppercase << (b < 16 ? "0" : "") << int{b} << ' ';
  return out.str();
}

struct SendCase {
  std::string name;
  std::vector<std::string> script;
  Bytes sent;
};

void PrintTo(const SendCase& c, std::ostream* out) { *out << c.name; }

class Sending : public testing::TestWithParam<SendCase> {};

TEST_P(Sending, GoSendsTheChosenCodesAndEndsTheRun) {
  ProgramRun run;
  const RunResult result = run.Run(GetParam().script);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(Hex(run.PrinterBytes()), Hex(GetParam().sent));
}

INSTANTIATE_TEST_SUITE_P(
    Dialog, Sending,
    testing::Values(SendCase{"EnterAtStart", {"key Enter"}, k10CpiDraft},
                    SendCase{"SpaceAtStart", {"key Space"}, k10CpiDraft},
                    SendCase{"SeventeenCpiAndNlqByMouse", {kClick17Cpi, kClickNlq, kClickGo}, k17CpiNlq},
                    SendCase{"TwelveCpiByMouse", {kClick12Cpi, kClickGo}, k12CpiDraft},
                    // Clicking the selected option keeps it; the other group is untouched.
                    SendCase{"SelectedOptionClickedAgain", {kClick10Cpi, kClickDraft, kClickGo}, k10CpiDraft},
                    // Esc neither closes the dialog nor moves the focus off GO.
                    SendCase{"EscDoesNotClose", {"key Esc", "key Esc", "key Enter"}, k10CpiDraft},
                    // Six Tabs reach "NLQ"; Space selects it; the seventh Tab is back on GO.
                    SendCase{"TabFromNlqGoesToGo",
                             {"key Tab", "key Tab", "key Tab", "key Tab", "key Tab", "key Tab", "key Space",
                              "key Tab", "key Enter"},
                             k10CpiNlq},
                    // Shift+Tab from GO reaches "NLQ"; Shift+Tab from "NLQ" and then
                    // five more walk back through the options and Cancel to GO.
                    SendCase{"ShiftTabFromGoGoesToNlq",
                             {"key Shift+Tab", "key Space", "key Shift+Tab", "key Shift+Tab", "key Shift+Tab",
                              "key Shift+Tab", "key Shift+Tab", "key Shift+Tab", "key Enter"},
                             k10CpiNlq}),
    [](const testing::TestParamInfo<SendCase>& param_info) { return param_info.param.name; });

// A press on GO that slides off and is let go elsewhere.
struct SlideOffCase {
  std::string name;
  std::string release_at;
};

void PrintTo(const SlideOffCase& c, std::ostream* out) { *out << c.name; }

class SlideOff : public testing::TestWithParam<SlideOffCase> {};

TEST_P(SlideOff, GoKeepsTheFocusAndItsRectangleComesBack) {
  ProgramRun run;
  const RunResult result =
      run.Run({"move 524 202", "down", GetParam().release_at, "up", "framebuffer released.png", "key Enter"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(Hex(run.PrinterBytes()), Hex(k10CpiDraft)) << "Enter still presses GO";

  // The dotted rectangle (491, 187)-(557, 217) in Outlinecolr on the face.
  const Snapshot shot = run.Shot("released.png");
  for (const int y : {187, 217}) {
    int dots = 0, face = 0;
    for (int x = 491; x <= 557; ++x) (shot.At(x, y) == kOutlineColour ? dots : face) += 1;
    EXPECT_GT(dots, 20) << "row " << y;
    EXPECT_GT(face, 20) << "row " << y;
    EXPECT_EQ(dots + face, 67) << "row " << y;
  }
  int dots = 0;
  for (int y = 187; y <= 217; ++y) dots += shot.At(491, y) == kOutlineColour;
  EXPECT_GT(dots, 10) << "left edge";
}

INSTANTIATE_TEST_SUITE_P(Dialog, SlideOff,
                         testing::Values(SlideOffCase{"ReleasedInTheWindow", "move 530 320"},
                                         SlideOffCase{"ReleasedOnTheDeskTop", "move 620 450"}),
                         testing_support::CaseName());

TEST(Dialog, CancelSendsNothing) {
  for (const std::vector<std::string>& script :
       {std::vector<std::string>{kClick17Cpi, kClickCancel}, {"key Tab", "key Enter"}}) {
    ProgramRun run;
    const RunResult result = run.Run(script);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(run.PrinterBytes().empty()) << Hex(run.PrinterBytes());
  }
}

TEST(Dialog, AnotherOptionMovesTheDotAndTheSelectedOneKeepsIt) {
  ProgramRun run;
  const RunResult result = run.Run({"framebuffer start.png", kClick10Cpi, "framebuffer again.png",
                                    kClick12Cpi, kClickNlq, "framebuffer moved.png", kClickCancel});
  ASSERT_EQ(result.status, 0) << result.err;
  const Snapshot start = run.Shot("start.png"), again = run.Shot("again.png"), moved = run.Shot("moved.png");

  for (const Snapshot* shot : {&start, &again}) {
    EXPECT_EQ(shot->At(k10Cpi.x, k10Cpi.y), kDot);
    EXPECT_EQ(shot->At(k12Cpi.x, k12Cpi.y), kFace);
    EXPECT_EQ(shot->At(k17Cpi.x, k17Cpi.y), kFace);
    EXPECT_EQ(shot->At(kDraft.x, kDraft.y), kDot);
    EXPECT_EQ(shot->At(kNlq.x, kNlq.y), kFace);
  }
  EXPECT_EQ(moved.At(k10Cpi.x, k10Cpi.y), kFace);
  EXPECT_EQ(moved.At(k12Cpi.x, k12Cpi.y), kDot);
  EXPECT_EQ(moved.At(k17Cpi.x, k17Cpi.y), kFace);
  EXPECT_EQ(moved.At(kDraft.x, kDraft.y), kFace);
  EXPECT_EQ(moved.At(kNlq.x, kNlq.y), kDot);
  // The dot is a disc of radius 2: its rim shows, the ring around it is face.
  EXPECT_EQ(moved.At(k12Cpi.x + 2, k12Cpi.y), kDot);
  EXPECT_EQ(moved.At(k12Cpi.x + 4, k12Cpi.y), kFace);
  EXPECT_EQ(moved.At(k10Cpi.x + 2, k10Cpi.y), kFace);
}

TEST(Dialog, ClickOnTheFixedTitleBarPlaysTheErrorTones) {
  ProgramRun run;
  const RunResult result = run.Run({"click 300 90", kClickCancel});
  ASSERT_EQ(result.status, 0) << result.err;
  std::istringstream log(run.SoundLog());
  std::string word;
  double hz = 0;
  int ms = 0;
  std::vector<std::pair<double, int>> tones;
  while (log >> word >> hz >> ms) {
    EXPECT_EQ(word, "tone");
    tones.emplace_back(hz, ms);
  }
  ASSERT_EQ(tones.size(), 2u) << run.SoundLog();
  EXPECT_NEAR(tones[0].first, 2217, 2);
  EXPECT_NEAR(tones[1].first, 1245, 2);
  for (const auto& tone : tones) EXPECT_NEAR(tone.second, 42, 1);
}

TEST(Dialog, PrinterFailureEndsInTheReport) {
  ProgramRun run;
  run.printer = run.Path("missing/printer.bin").string();
  const RunResult result = run.Run({"key Enter", "key Esc", "framebuffer report.png", "key Enter"});
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_FALSE(run.PrinterFileExists());

  // The report's box at (104, 164): its second line, in the 8 x 16 set at
  // column 25 of the cells, gives the error number (68, device unavailable).
  const Snapshot report = run.Shot("report.png");
  EXPECT_EQ(TextMismatch(report, 192, 196, "Unrecoverable Error!", 16, 0), "");
  EXPECT_EQ(TextMismatch(report, 192, 212, "ERROR:  68", 16, 0), "");
}

TEST(Dialog, CommandTargetGetsTheCodesInOneRun) {
  ProgramRun run;
  const std::string out = run.Path("piped.bin").string();
  run.printer = "|cat >> '" + out + "'; echo ran >> '" + run.Path("runs.txt").string() + "'";
  const RunResult result = run.Run({kClick17Cpi, kClickNlq, kClickGo});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "");
  const std::string piped = ReadFile(out);
  EXPECT_EQ(Hex(Bytes(piped.begin(), piped.end())), Hex(k17CpiNlq));
  EXPECT_EQ(ReadFile(run.Path("runs.txt")), "ran\n");
}

TEST(Dialog, FailingCommandEndsInTheReport) {
  ProgramRun run;
  run.printer = "|exit 1";
  const RunResult result = run.Run({"key Enter", "key Esc", "framebuffer report.png", "key Enter"});
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(TextMismatch(run.Shot("report.png"), 192, 212, "ERROR:  25", 16, 0), "");
}

TEST(Dialog, PrinterFromTheEnvironment) {
  ProgramRun run;
  const std::string file = run.Path("from-env.bin").string();
  run.environment["DMPSETUP_PRINTER"] = file;
  run.printer.clear();
  const RunResult result = run.Run({"key Enter"});
  EXPECT_EQ(result.status, 0) << result.err;
  const std::string sent = ReadFile(file);
  EXPECT_EQ(Hex(Bytes(sent.begin(), sent.end())), Hex(k10CpiDraft));
}

TEST(Dialog, DefaultTargetIsTheFirstParallelPort) {
  // Only where there is no such port: the test must not print.
  if (std::filesystem::exists("/dev/lp0")) GTEST_SKIP() << "/dev/lp0 exists";
  ProgramRun run;
  run.printer.clear();
  const RunResult result = run.Run({"key Enter", "key Esc", "framebuffer report.png", "key Enter"});
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(TextMismatch(run.Shot("report.png"), 192, 212, "ERROR:  68", 16, 0), "");
  EXPECT_FALSE(std::filesystem::exists("/dev/lp0"));
}

}  // namespace
}  // namespace app_tests
