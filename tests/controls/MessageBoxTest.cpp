// The message box: kinds, icons and buttons, answers, the text rules, the
// move, what it leaves behind, and a box that gets no window.
#include <gtest/gtest.h>

#include "tests/controls/ControlTestSupport.h"
#include "tests/support/CaseName.h"

namespace controls_test {
namespace {

using testing_support::Down;
using testing_support::ExtendedKey;
using testing_support::MoveTo;
using testing_support::Up;

// The box's first place and what lies in it.
constexpr int kLeft = 104, kTop = 164;
// A point inside the icon. The test icons are of one colour, so this single pixel tells which file
// was drawn, and white (15) means none was.
constexpr int kIconProbeX = kLeft + 26, kIconProbeY = kTop + 46;
constexpr int kFirstX = kLeft + 28, kSecondX = kLeft + 132, kButtonY = kTop + 116;
// Differs from the white of the box and from the icon colours, so uncovered desk can be told from
// both.
constexpr int kDeskTop = 2;

class MessageBoxTest : public ::testing::Test {
 protected:
  void Begin(std::vector<hl::Step> script) {
    TestOptions options;
    options.script = std::move(script);
    t_ = std::make_unique<TestKernel>(options);
    // Each file has a colour of its own, which lets a test recognise the icon from one pixel.
    t_->drive_c.Write("ICON/QXINFO.ICN", IconFile(9));
    t_->drive_c.Write("ICON/QXWARN.ICN", IconFile(10));
    t_->drive_c.Write("ICON/QXSTOP.ICN", IconFile(12));
    t_->drive_c.Write("ICON/QXEROR.ICN", IconFile(4));
    t_->drive_c.Write("ICON/MINE.ICN", IconFile(13));
    t_->Start();
    // Gives the screen a known background, against which the tests see whether a closed or moved
    // box has put back what it covered.
    vexo::FillBox(t_->k, 0, 0, 639, 479, kDeskTop);
  }

  // The arguments go into members because MessageBox changes them, and the tests look at them
  // afterwards. Element 0 of the lines is the icon file name and the text starts at element 1; the
  // fonts use the same numbering.
  int16_t Show(int16_t kind, std::vector<std::string> lines = {"", "Hello"},
               std::vector<int16_t> fonts = {0, 0}) {
    lines_ = std::move(lines);
    fonts_ = std::move(fonts);
    kind_ = kind;
    return vexo::MessageBox(t_->k, lines_, fonts_, title_, kind_);
  }

  // A caption centred on a 76 x 24 button in character set 1.
  std::string CaptionDifference(const std::string& page, int button_x, const std::string& caption) {
    // "OK" is 16 pixels wide and starts 30 pixels into the button; "Retry" is 40 wide and starts
    // at 18.
    const int x = button_x + (76 - static_cast<int>(caption.size()) * 8) / 2;
    return TextDifference(Page(frames_, page), x, kButtonY + 6, caption, 1, 0, 7);
  }

  std::unique_ptr<TestKernel> t_;
  Frames frames_;
  std::vector<std::string> lines_;
  std::vector<int16_t> fonts_;
  std::string title_ = "  Note ";
  int16_t kind_ = 0;
};

struct KindCase {
  int16_t kind;
  std::string icon_file;  // element 0 of the lines
  int icon_colour;        // 15: no icon
  std::string first, second;
};
// GoogleTest finds this overload through the argument's namespace and prints its text for a
// parameter instead of the raw bytes.
void PrintTo(const KindCase& c, std::ostream* out) { *out << "kind " << c.kind; }

class MessageBoxKindTest : public MessageBoxTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(MessageBoxKindTest, KindChoosesIconAndButtons) {
  const KindCase& p = GetParam();
  Begin({frames_.Capture("box"), Enter()});
  // The first button has the focus when the box opens, so Enter answers 13 for every kind in the
  // table.
  EXPECT_EQ(Show(p.kind, {p.icon_file, "Hello"}), 13);
  EXPECT_EQ(frames_.Pixel("box", kIconProbeX, kIconProbeY), p.icon_colour);
  EXPECT_EQ(CaptionDifference("box", kFirstX, p.first), "");
  EXPECT_EQ(frames_.Pixel("box", kFirstX, kButtonY + 10), 0);
  // With one button, the place of the second must be plain white, both where its dark left edge
  // would be and inside it.
  if (p.second.empty()) {
    EXPECT_EQ(frames_.Pixel("box", kSecondX, kButtonY + 10), 15);
    EXPECT_EQ(frames_.Pixel("box", kSecondX + 30, kButtonY + 12), 15);
  } else {
    EXPECT_EQ(CaptionDifference("box", kSecondX, p.second), "");
  }
  // The box resets its arguments whatever the kind was, so a caller has to fill them again before
  // the next box. The title is only trimmed.
  EXPECT_EQ(kind_, 1);
  EXPECT_EQ(lines_, std::vector<std::string>{""});
  EXPECT_EQ(fonts_, std::vector<int16_t>{0});
  EXPECT_EQ(title_, "Note");
}

// Kinds 0 and 9 both give the box of kind 1. A positive kind ignores the file name, as kind 5 with
// MINE.ICN shows. A negative kind keeps the buttons of its positive twin but takes the icon from
// element 0, with blanks trimmed: -2 shows colour 13 instead of 10, and -5 with an empty name
// shows no icon.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MessageBoxKindTest,
    ::testing::Values(KindCase{0, "MINE.ICN", 9, "OK", ""}, KindCase{9, "", 9, "OK", ""},
                      KindCase{1, "", 9, "OK", ""}, KindCase{2, "", 10, "OK", ""},
                      KindCase{3, "", 12, "Retry", "Cancel"}, KindCase{4, "", 4, "OK", ""},
                      KindCase{5, "MINE.ICN", 15, "OK", "Cancel"}, KindCase{6, "", 15, "Yes", "No"},
                      KindCase{-6, " MINE.ICN ", 13, "Yes", "No"}, KindCase{-2, "MINE.ICN", 13, "OK", ""},
                      KindCase{-5, "", 15, "OK", "Cancel"}),
    testing_support::CaseName());

TEST_F(MessageBoxTest, EmptyTitleBecomesMessageBox) {
  Begin({Enter()});
  // Blanks are trimmed first, so a title of spaces counts as empty.
  title_ = "   ";
  Show(1);
  EXPECT_EQ(title_, "Message Box");
}

struct AnswerCase {
  std::string name;
  int16_t kind;
  std::vector<hl::Step> script;
  // 13 stands for the first button, 27 for the second button or Esc, and -1 for the close box.
  int16_t answer;
};
void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class MessageBoxAnswerTest : public MessageBoxTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(MessageBoxAnswerTest, InputGivesTheAnswer) {
  const AnswerCase& p = GetParam();
  Begin(p.script);
  // Taken before the box opens; the same pixels must be back once it has closed, whichever way it
  // was answered.
  const std::vector<uint8_t> before = t_->machine.VisiblePage();
  EXPECT_EQ(Show(p.kind), p.answer);
  EXPECT_EQ(PageDifference(t_->machine.VisiblePage(), before), "");
  EXPECT_EQ(t_->k.windows.CurrentWindow, 0);
}

// The extra steps serve clicks that give no answer: the box is still open after them and needs a
// key to end it.
std::vector<hl::Step> ClickAt(int x, int y, std::vector<hl::Step> then = {}) {
  std::vector<hl::Step> steps = testing_support::Click(x, y);
  steps.insert(steps.end(), then.begin(), then.end());
  return steps;
}

// Enter and Space press the button that has the focus, so Enter after one Tab gives 27, not 13.
// The focus wraps in both directions: two Tabs return to the first button, and Shift+Tab from the
// first reaches the second. A cursor key gives no answer, nor does a click where a one-button box
// has no second button.
INSTANTIATE_TEST_SUITE_P(
    Answers, MessageBoxAnswerTest,
    ::testing::Values(AnswerCase{"Esc", 1, {Esc()}, 27}, AnswerCase{"Enter", 1, {Enter()}, 13},
                      AnswerCase{"Space", 1, {Space()}, 13},
                      AnswerCase{"Tab in a one-button box", 1, {Tab(), Enter()}, 13},
                      AnswerCase{"Enter on the second button", 5, {Tab(), Enter()}, 27},
                      AnswerCase{"Tab round to the first button", 5, {Tab(), Tab(), Enter()}, 13},
                      AnswerCase{"Shift+Tab and Space", 6, {ShiftTab(), Space()}, 27},
                      AnswerCase{"cursor key then Esc", 3, {ExtendedKey(72), Esc()}, 27},
                      AnswerCase{"click on the first button", 6, ClickAt(kFirstX + 30, kButtonY + 12), 13},
                      AnswerCase{"click on the second button", 6, ClickAt(kSecondX + 30, kButtonY + 12), 27},
                      AnswerCase{"click on the hidden second button", 1,
                                 ClickAt(kSecondX + 30, kButtonY + 12, {Enter()}), 13},
                      AnswerCase{"close box", 1, ClickAt(kLeft + 11, kTop + 11), -1}),
    testing_support::CaseName());

struct LinesCase {
  std::vector<int16_t> fonts;
  // Lines offered to the box, which can be more than it draws.
  int lines;
  // Rows and character sets of the lines drawn; the next row stays white.
  std::vector<std::pair<int, int>> drawn;
  // Counted from the top of the box, like the rows above.
  int first_undrawn_row;
};
void PrintTo(const LinesCase& c, std::ostream* out) { *out << c.lines << " lines"; }

class MessageBoxLinesTest : public MessageBoxTest, public ::testing::WithParamInterface<LinesCase> {};

// The first line is at row 32, and another is drawn as long as the ones before it fill fewer than
// 60 pixels. In the 14-row set the fifth line starts at 56 and is drawn, while the sixth would
// start at 70 and is not, which leaves row 102 white.
TEST_P(MessageBoxLinesTest, LinesStopOnceSixtyPixelsAreFilled) {
  const LinesCase& p = GetParam();
  Begin({frames_.Capture("box"), Enter()});
  std::vector<std::string> lines{""};
  for (int i = 1; i <= p.lines; ++i) lines.push_back("Line " + std::to_string(i));
  Show(1, lines, p.fonts);
  for (std::size_t i = 0; i < p.drawn.size(); ++i) {
    EXPECT_EQ(TextDifference(Page(frames_, "box"), 192, kTop + p.drawn[i].first,
                             "Line " + std::to_string(i + 1), p.drawn[i].second, 0, 15),
              "")
        << "line " << i + 1;
  }
  for (int y = kTop + p.first_undrawn_row; y < kTop + p.first_undrawn_row + 8; ++y) {
    for (int x = 192; x < 192 + 48; ++x) EXPECT_EQ(frames_.Pixel("box", x, y), 15) << x << ", " << y;
  }
}

// The case with fonts {0} offers two lines without a font of their own; they are drawn in set 1,
// 14 rows apart. The mixed case adds up 16 + 8 + 14 = 38 pixels, so its next row is 70.
INSTANTIATE_TEST_SUITE_P(
    Fonts, MessageBoxLinesTest,
    ::testing::Values(
        LinesCase{{0, 1, 1, 1, 1, 1, 1, 1}, 7, {{32, 1}, {46, 1}, {60, 1}, {74, 1}, {88, 1}}, 102},
        LinesCase{{0, 4, 4, 4, 4, 4, 4, 4, 4, 4},
                  9,
                  {{32, 4}, {40, 4}, {48, 4}, {56, 4}, {64, 4}, {72, 4}, {80, 4}, {88, 4}},
                  96},
        LinesCase{{0}, 2, {{32, 1}, {46, 1}}, 60},
        LinesCase{{0, 0, 4, 1}, 3, {{32, 0}, {48, 4}, {56, 1}}, 70},
        LinesCase{{0, 0, 0, 0, 0, 0}, 5, {{32, 0}, {48, 0}, {64, 0}, {80, 0}}, 96}),
    testing_support::CaseName());

struct CutCase {
  int16_t kind;
  // Where the text starts: 192 beside an icon, 120 when the box has none.
  int column_x;
  int characters;
};
void PrintTo(const CutCase& c, std::ostream* out) { *out << "kind " << c.kind; }

class MessageBoxCutTest : public MessageBoxTest, public ::testing::WithParamInterface<CutCase> {};

// Full-block characters (DB) make every cell of the line solid.
TEST_P(MessageBoxCutTest, LongLineIsCut) {
  const CutCase& p = GetParam();
  Begin({frames_.Capture("box"), Enter()});
  // Sixty characters are more than either kind shows, so both lines have to be cut.
  Show(p.kind, {"", std::string(60, '\xDB')}, {0, 0});
  // A row in the middle of the first text line, which covers rows 32 to 47 of the box.
  const int y = kTop + 40;
  EXPECT_EQ(frames_.Pixel("box", p.column_x, y), 0);
  // The middle of the last cell that fits: for kind 1 that is 192 + 41 * 8 + 4 = 524.
  EXPECT_EQ(frames_.Pixel("box", p.column_x + (p.characters - 1) * 8 + 4, y), 0);
  // Two pixels into the next cell, which a line one character longer would have made black.
  const int after = frames_.Pixel("box", p.column_x + p.characters * 8 + 2, y);
  EXPECT_NE(after, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MessageBoxCutTest,
                         ::testing::Values(CutCase{1, 192, 42}, CutCase{5, 120, 54}),
                         testing_support::CaseName());

TEST_F(MessageBoxTest, MovedBoxReopensWithItsContentsAndFocusOnTheFirstButton) {
  // The Tab puts the focus on Cancel before the drag. The final Enter still answers 13, so the
  // reopened box must have gone back to Retry; without the Tab the answer would prove nothing.
  Begin({Tab(), MoveTo(300, kTop + 11), Down(), MoveTo(340, kTop + 41), Up(), frames_.Capture("moved"),
         Enter()});
  const std::vector<uint8_t> before = t_->machine.VisiblePage();
  EXPECT_EQ(Show(3, {"", "Moved"}), 13);
  // Dragged by (40, 30); the left edge 144 is already a multiple of 8.
  const int left = 144, top = kTop + 30;
  EXPECT_EQ(frames_.Pixel("moved", left + 26, top + 46), 12);
  EXPECT_EQ(TextDifference(Page(frames_, "moved"), 232, top + 32, "Moved", 0, 0, 15), "");
  EXPECT_EQ(TextDifference(Page(frames_, "moved"), left + 28 + 18, top + 116 + 6, "Retry", 1, 0, 7), "");
  // The old icon position lies left of the moved box, so the desk colour must show there again.
  EXPECT_EQ(frames_.Pixel("moved", kIconProbeX, kIconProbeY), kDeskTop);
  EXPECT_EQ(PageDifference(t_->machine.VisiblePage(), before), "");
}

TEST_F(MessageBoxTest, LeavesScreenSettingsAndCharacterSetAsItFoundThem) {
  Begin({frames_.Capture("box"), Enter()});
  vexo::Settings& s = t_->k.settings;
  // Unusual colours, set so that two things can be seen: the box still draws black on white, and
  // the caller's values are back when it returns.
  s.ActDialogBoxcolr = 3;
  s.ActDialogBoxtextcolr = 2;
  OpenPlainWindow(*t_, 64, 80, 584, 356, 0, "Below");
  // Set 4 is neither of the sets the box uses here for its text and its captions, so a set left
  // behind by the box would show in FontNum.
  vexo::SelectFont(t_->k, 4);
  const std::vector<uint8_t> before = t_->machine.VisiblePage();
  EXPECT_EQ(Show(1), 13);
  EXPECT_EQ(frames_.Pixel("box", 300, kTop + 100), 15);
  EXPECT_EQ(TextDifference(Page(frames_, "box"), 192, kTop + 32, "Hello", 0, 0, 15), "");
  EXPECT_EQ(PageDifference(t_->machine.VisiblePage(), before), "");
  EXPECT_EQ(s.ActDialogBoxcolr, 3);
  EXPECT_EQ(s.ActDialogBoxtextcolr, 2);
  EXPECT_EQ(s.FontNum, 4);
  // The window below must be the current one again, not merely visible.
  EXPECT_EQ(t_->k.windows.CurrentWindow, 1);
  EXPECT_EQ(t_->k.mouse.show_level, 0);
}

// The refusal is a box of its own, window 8; the box that was refused
// leaves window 7 alone.
TEST_F(MessageBoxTest, BoxRefusedForTooManyWindowsLeavesWindowSevenOpen) {
  Begin({frames_.Capture("refusal"), Enter()});
  // Takes every window the kernel allows, each shifted by (8, 10) so that the earlier ones stay
  // partly in view and count in the page comparison.
  for (int i = 0; i < vexo::kMaxWindows; ++i)
    OpenPlainWindow(*t_, 8 * i, 10 * i, 300 + 8 * i, 200 + 10 * i, 7);
  const std::vector<uint8_t> before = t_->machine.VisiblePage();
  // The Enter goes to the refusal box. The refused box itself returns 27, which a caller cannot
  // tell from Cancel or Esc.
  EXPECT_EQ(Show(1), 27);
  // Its first line is one character longer than a box with an icon shows.
  EXPECT_EQ(TextDifference(Page(frames_, "refusal"), 192, kTop + 32,
                           "There are to many Windows Open. The MAXIMU", 1, 0, 15),
            "");
  // The third line of the refusal: two lines of 14 rows put it at 32 + 28 = 60.
  EXPECT_EQ(TextDifference(Page(frames_, "refusal"), 192, kTop + 60, "time are:  7", 1, 0, 15), "");
  EXPECT_EQ(t_->k.windows.CurrentWindow, 7);
  EXPECT_EQ(PageDifference(t_->machine.VisiblePage(), before), "");
  // The arguments are reset even though the box was never shown.
  EXPECT_EQ(kind_, 1);
  EXPECT_EQ(lines_.size(), 1u);
}

}  // namespace
}  // namespace controls_test
