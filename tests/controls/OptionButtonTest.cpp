// Option controls: the square marks by style, the round look and its press,
// the label cell and row, the outline and group frames, the focus rectangle,
// and the results of keys and clicks.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "tests/controls/ControlTestSupport.h"
#include "tests/support/CaseName.h"

namespace controls_test {
namespace {

using testing_support::Down;
using testing_support::ExtendedKey;
using testing_support::MoveTo;
using testing_support::Up;

using Points = std::set<std::pair<int, int>>;

// Three options one under the other, controls 1, 2 and 3.
constexpr int kX = 120, kY = 120, kRowStep = 40;

// Tests share one request record. Fields fills it, DrawCall draws and registers an option from it,
// and DrawGroup sets up three options with the focus on the first. RunFirst then makes the call
// that takes the scripted input. A test that needs colours_ or no_uncheck_ must set them before
// the helper that is to use them, because Fields copies both into the record.
class OptionButtonTest : public ControlTest {
 protected:
  // Has to run before each call, since the control resets the record when it returns: Width goes
  // back to 0 and Style to 2. DrawOnly is not filled here, because the reset has already put it
  // back to 0.
  void Fields(int y, int16_t value, bool round, int16_t style = 1) {
    vexo::ControlRequest& c = Request();
    c.X = kX;
    c.Y = static_cast<int16_t>(y);
    c.Width = c.Height = 13;
    c.Value = value;
    c.RoundLook = round ? 1 : 0;
    c.Style = style;
    c.FontNumber = 1;
    c.PressState = 0;
    c.Outline = 0;
    c.HotKey = 0;
    c.NoUncheck = no_uncheck_;
    c.Colours = colours_;
  }

  // The flags use -1 for true. With DrawOnly set the call leaves the scripted input alone, so a
  // later RunFirst still finds all of it.
  int16_t DrawCall(int y, int16_t value, bool round, int16_t style = 1) {
    Fields(y, value, round, style);
    vexo::ControlRequest& c = Request();
    c.DrawOnly = c.Register = c.Redraw = -1;
    return vexo::OptionButton(t_->k, "draft");
  }

  // Draws the three options; the first has the focus.
  void DrawGroup(int16_t first_value, bool round, int16_t style = 1) {
    // The order of the draws gives the options their numbers, 1 to 3 from the top. Just the first
    // can start selected.
    DrawCall(kY, first_value, round, style);
    DrawCall(kY + kRowStep, 0, round, style);
    DrawCall(kY + 2 * kRowStep, 0, round, style);
    vexo::IssueHotSpotCommand(t_->k, vexo::kSelectWindow);
    // RunFirst stands for control 1, so the focus has to be there when it is called.
    t_->k.registry.CurrentControl = 1;
  }

  // Runs option 1 until some input ends the call. The position must be the one DrawGroup
  // registered. The result is -2 after a click, -3 after a key, and 0 when the focus goes to
  // another option.
  int16_t RunFirst(int16_t value, bool round, int16_t style = 1) {
    Fields(kY, value, round, style);
    return vexo::OptionButton(t_->k, "draft");
  }

  int Pixel(int x, int y) { return t_->Pixel(x, y); }

  // Capture returns a script step that stores the screen under a name while the control is still
  // running. Pixel reads that stored screen after the call has returned.
  Frames frames_;
  // With -1 here a selected option cannot be switched off by a click or by Space.
  int16_t no_uncheck_ = 0;
  // The face colour sits above the low byte, so 3 * 256 gives a face of colour 3. With 0 the face
  // is colour 7.
  int32_t colours_ = 0;
};

// Expected pixels of one style and value. Points in mark are colour 0, points in dark colour 8.
struct MarkCase {
  int16_t style, value;
  Points mark, dark;  // relative to X, Y; the rest of (3, 3)-(10, 10) is face
};
// GoogleTest finds PrintTo through the argument's namespace, so it has to stay in the same
// namespace as its type.
void PrintTo(const MarkCase& c, std::ostream* out) { *out << "style " << c.style << ", value " << c.value; }

class SquareMarkTest : public OptionButtonTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(SquareMarkTest, MarkPixelsFollowStyleAndValue) {
  const MarkCase& p = GetParam();
  Begin();
  DrawCall(kY, p.value, false, p.style);
  for (int y = 3; y <= 10; ++y) {
    for (int x = 3; x <= 10; ++x) {
      // Checks all 64 points of the field, so a stray pixel fails as surely as a missing one. The
      // mark is looked up first and would win if a point stood in both sets.
      const int want = p.mark.count({x, y}) ? 0 : p.dark.count({x, y}) ? 8 : 7;
      EXPECT_EQ(Pixel(kX + x, kY + y), want) << "(" << x << ", " << y << ")";
    }
  }
  // The box: outline, bevel, no inner frame.
  EXPECT_EQ(Pixel(kX, kY + 6), 0);
  // A width of 13 puts the right edge at X + 13, so the box is 14 columns wide, with both edges
  // counted.
  EXPECT_EQ(Pixel(kX + 13, kY + 6), 0);
  EXPECT_EQ(Pixel(kX + 1, kY + 6), 15);
  EXPECT_EQ(Pixel(kX + 12, kY + 6), 8);
  EXPECT_EQ(Pixel(kX + 2, kY + 6), 7);
}

// Two strokes one row apart. The upper runs from (3, 6) down to (5, 8) and up to (9, 4), the lower
// from (3, 7) down to (5, 9) and up to (10, 4).
const Points kCheck = {{3, 6}, {4, 7}, {5, 8}, {3, 7}, {4, 8}, {5, 9}, {6, 7}, {7, 6},
                       {8, 5}, {9, 4}, {6, 8}, {7, 7}, {8, 6}, {9, 5}, {10, 4}};
// One row below the rising part of the lower stroke: (6, 8) casts (6, 9), and so on up to (10, 4),
// which casts (10, 5).
const Points kCheckShadow = {{6, 9}, {7, 8}, {8, 7}, {9, 6}, {10, 5}};
// Both diagonals of the square from 4 to 9, thickened sideways. The falling one gains the pixel to
// its right, as (4, 4) gains (5, 4), and the rising one the pixel to its left, as (9, 4) gains (8,
// 4). In the middle the added pixels fall on the other diagonal, so they are not listed again.
const Points kCross = {{4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {9, 4}, {8, 5}, {7, 6}, {6, 7},
                       {5, 8}, {4, 9}, {5, 4}, {6, 5}, {8, 7}, {9, 8}, {4, 8}, {5, 7}, {7, 5}, {8, 4}};
// A block of 4 x 4. Columns 5 to 8 lie centred in a box that runs from 0 to 13, and the rows
// likewise.
const Points kDot = {{5, 5}, {6, 5}, {7, 5}, {8, 5}, {5, 6}, {6, 6}, {7, 6}, {8, 6},
                     {5, 7}, {6, 7}, {7, 7}, {8, 7}, {5, 8}, {6, 8}, {7, 8}, {8, 8}};

// The rows with value 0 have empty sets, so the whole field must be plain face.
INSTANTIATE_TEST_SUITE_P(Styles, SquareMarkTest,
                         ::testing::Values(MarkCase{0, -1, kCheck, kCheckShadow}, MarkCase{0, 0, {}, {}},
                                           MarkCase{3, -1, kCross, {}}, MarkCase{3, 0, {}, {}},
                                           MarkCase{1, -1, kDot, {}}, MarkCase{2, 0, {}, {}}),
                         testing_support::CaseName());

// Face colour 3 sets the disc apart from the light grey arc.
TEST_F(OptionButtonTest, RoundLookHasDiscArcsOutlineAndDot) {
  Begin();
  colours_ = 3 * 256;
  DrawCall(kY, -1, true);
  // The outline lies 6 pixels from this centre, the arcs 5, and the dot reaches 2 to either side.
  const int cx = kX + 7, cy = kY + 7;
  EXPECT_EQ(Pixel(cx, cy), 0);
  EXPECT_EQ(Pixel(cx - 2, cy), 0);
  EXPECT_EQ(Pixel(cx + 2, cy), 0);
  EXPECT_EQ(Pixel(cx + 3, cy), 3);
  EXPECT_EQ(Pixel(cx - 3, cy), 3);
  EXPECT_EQ(Pixel(cx, cy - 5), 15);
  EXPECT_EQ(Pixel(cx - 5, cy), 15);
  EXPECT_EQ(Pixel(cx, cy + 5), 7);
  // The grey arc does not reach the point due right, which keeps the disc's colour, while the
  // white arc does cover the point due left.
  EXPECT_EQ(Pixel(cx + 5, cy), 3);
  EXPECT_EQ(Pixel(cx + 6, cy), 0);
  EXPECT_EQ(Pixel(cx - 6, cy), 0);
  EXPECT_EQ(Pixel(cx, cy - 6), 0);
  EXPECT_EQ(Pixel(cx, cy + 6), 0);
  // Hiding and showing the mouse pointer must balance, so the level has to be back at 0 once the
  // drawing is done.
  EXPECT_EQ(t_->k.mouse.show_level, 0);

  // Drawn again on the same spot with value 0: the disc has to cover the old dot.
  DrawCall(kY, 0, true);
  EXPECT_EQ(Pixel(cx, cy), 3);
  EXPECT_EQ(Pixel(cx + 2, cy), 3);
}

TEST_F(OptionButtonTest, RoundPressSwapsTheArcsAndMovesTheDot) {
  Begin({MoveTo(kX + 7, kY + 7), Down(), frames_.Capture("held"), Up()});
  colours_ = 3 * 256;
  DrawGroup(-1, true);
  // Taken before the run, so this page has no focus rectangle yet.
  const std::vector<uint8_t> before = t_->machine.VisiblePage();
  // Set after DrawGroup, so it reaches the record through RunFirst. Without it the click would
  // clear the option and the dot would be gone at the end.
  no_uncheck_ = -1;
  EXPECT_EQ(RunFirst(-1, true), -2);
  EXPECT_EQ(Request().Value, -1);
  const int cx = kX + 7, cy = kY + 7;
  EXPECT_EQ(frames_.Pixel("held", cx, cy - 5), 7);
  EXPECT_EQ(frames_.Pixel("held", cx - 5, cy), 7);
  EXPECT_EQ(frames_.Pixel("held", cx, cy + 5), 15);
  // At rest the dot spans cx - 2 to cx + 2. Held, it spans cx - 1 to cx + 3 one row lower, so
  // column cx - 2 shows the disc again.
  EXPECT_EQ(frames_.Pixel("held", cx + 3, cy + 1), 0);
  EXPECT_EQ(frames_.Pixel("held", cx - 1, cy + 1), 0);
  EXPECT_EQ(frames_.Pixel("held", cx - 2, cy), 3);
  EXPECT_EQ(frames_.Pixel("held", cx - 2, cy + 1), 3);
  // Back as before, apart from the focus rectangle, which is still shown.
  for (int y = kY; y <= kY + 14; ++y) {
    // The page holds one byte per pixel in rows of 640. The focus rectangle starts 3 pixels
    // outside the box, so it does not touch this square.
    for (int x = kX; x <= kX + 14; ++x) EXPECT_EQ(Pixel(x, y), before[y * 640 + x]) << x << ", " << y;
  }
}

// The control's position, and the screen pixel where its label must start.
struct LabelCase {
  int x, y;
  int pixel_x, pixel_y;
};
void PrintTo(const LabelCase& c, std::ostream* out) { *out << "at " << c.x << ", " << c.y; }

class LabelTest : public OptionButtonTest, public ::testing::WithParamInterface<LabelCase> {};

// Column X \ 8 + 4; row Y + (13 - 14) / 2 + 1 with the half to even.
TEST_P(LabelTest, LabelStartsAtItsCell) {
  const LabelCase& p = GetParam();
  Begin();
  vexo::ControlRequest& c = Request();
  c.X = static_cast<int16_t>(p.x);
  c.Y = static_cast<int16_t>(p.y);
  c.Width = c.Height = 13;
  c.RoundLook = 1;
  c.FontNumber = 1;
  c.DrawOnly = -1;
  vexo::OptionButton(t_->k, "10 cpi");
  EXPECT_EQ(TextDifference(Live(*t_), p.pixel_x, p.pixel_y, "10 cpi", 1, 0, 7), "");
}

// Columns count from 1 and are 8 pixels wide. X = 360 and 367 both give 45 + 4 = 49, which starts
// at 48 x 8 = 384, while 368 gives column 50 at 392. For the rows, Y = 120 gives 120.5, which
// rounds to 120, and Y = 121 gives 121.5, which rounds to 122.
INSTANTIATE_TEST_SUITE_P(Cells, LabelTest,
                         ::testing::Values(LabelCase{360, 120, 384, 120}, LabelCase{360, 121, 384, 122},
                                           LabelCase{367, 160, 384, 160}, LabelCase{368, 160, 392, 160}),
                         testing_support::CaseName());

// Expected colours of two nested frames. A 3 is the window's own colour and means that nothing was
// drawn there.
struct FrameCase {
  int16_t outline, group_frame;
  int outer_top_left, outer_bottom_right;  // at (X - 5, Y - 5) and (X + S + 13, Y + 19)
  int inner;                               // at (X - 4, Y - 4) and (X + S + 12, Y + 18)
};
void PrintTo(const FrameCase& c, std::ostream* out) {
  *out << "Outline " << c.outline << ", GroupFrame " << c.group_frame;
}

class OptionFrameTest : public OptionButtonTest, public ::testing::WithParamInterface<FrameCase> {};

// "NLQ" in character set 1: S = 3 x 8 + 14 = 38. The window is colour 3.
TEST_P(OptionFrameTest, FramesSurroundControlAndLabel) {
  const FrameCase& p = GetParam();
  Begin({}, 3);
  vexo::ControlRequest& c = Request();
  c.X = 300;
  c.Y = 200;
  c.Width = c.Height = 13;
  c.FontNumber = 1;
  c.Outline = p.outline;
  c.GroupFrame = p.group_frame;
  c.DrawOnly = -1;
  vexo::OptionButton(t_->k, "NLQ");
  const int right = 300 + 38;
  // Column 320 crosses the horizontal edges and row 210 the vertical ones, both clear of the
  // corners.
  EXPECT_EQ(Pixel(320, 195), p.outer_top_left);
  EXPECT_EQ(Pixel(295, 210), p.outer_top_left);
  EXPECT_EQ(Pixel(320, 219), p.outer_bottom_right);
  EXPECT_EQ(Pixel(right + 13, 210), p.outer_bottom_right);
  EXPECT_EQ(Pixel(320, 196), p.inner);
  EXPECT_EQ(Pixel(296, 210), p.inner);
  EXPECT_EQ(Pixel(320, 218), p.inner);
  EXPECT_EQ(Pixel(right + 12, 210), p.inner);
  // The call clears GroupFrame, so a caller has to ask for the frame each time.
  EXPECT_EQ(c.GroupFrame, 0);
}

// Outline draws the inner frame in colour 0 and GroupFrame the outer one, so both can show
// together. GroupFrame -1 looks sunken, dark at the top left and light at the bottom right; -2
// looks raised.
INSTANTIATE_TEST_SUITE_P(Frames, OptionFrameTest,
                         ::testing::Values(FrameCase{-1, 0, 3, 3, 0}, FrameCase{0, -1, 8, 15, 3},
                                           FrameCase{0, -2, 15, 8, 3}, FrameCase{-1, -1, 8, 15, 0}),
                         testing_support::CaseName());

TEST_F(OptionButtonTest, FocusRectangleIsDottedAndErasedInTheWindowColour) {
  // The capture comes before Tab, so it shows the rectangle while the option waits with the focus.
  Begin({frames_.Capture("focus"), Tab()}, 3);
  DrawGroup(0, false);
  EXPECT_EQ(RunFirst(0, false), 0);
  // "draft" in character set 1: S = 54; the rectangle is (X-3, Y-3)-(X+65, Y+17).
  int dark = 0, window = 0;
  for (int x = kX - 3; x <= kX + 65; ++x) {
    const int c = frames_.Pixel("focus", x, kY - 3);
    dark += c == 0;
    window += c == 3;
    // When Tab has moved the focus away, both horizontal edges must be window colour in each
    // column, with no dot left behind.
    EXPECT_EQ(Pixel(x, kY - 3), 3) << x;
    EXPECT_EQ(Pixel(x, kY + 17), 3) << x;
  }
  // The line has 69 columns. Asking for more than 10 of each colour proves the dots without fixing
  // which column they start in.
  EXPECT_GT(dark, 10);
  EXPECT_GT(window, 10);
}

// One scripted run of option 1 and the state it must leave. The value is -1 when selected and 0
// when not, and last_key stays 0 when the mouse ended the call.
struct OptionCase {
  std::string name;
  std::vector<hl::Step> script;
  bool round;
  int16_t value, no_uncheck;
  int16_t result, value_after, last_key, current_control;
};
void PrintTo(const OptionCase& c, std::ostream* out) { *out << c.name; }

class OptionInputTest : public OptionButtonTest, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(OptionInputTest, InputEndsTheCall) {
  const OptionCase& p = GetParam();
  Begin(p.script);
  DrawGroup(p.value, p.round);
  // Set after the group is drawn, so it applies to the call under test.
  no_uncheck_ = p.no_uncheck;
  EXPECT_EQ(RunFirst(p.value, p.round), p.result);
  EXPECT_EQ(Request().Value, p.value_after);
  EXPECT_EQ(t_->k.registry.LastKey, p.last_key);
  EXPECT_EQ(t_->k.registry.CurrentControl, p.current_control);
  // The call must have read all the scripted keys, the ignored ones too.
  EXPECT_EQ(vexo::KeysWaiting(t_->k), 0);
  // The dot or mark shows the value the call leaves.
  EXPECT_EQ(Pixel(kX + 7, kY + 7), p.value_after == -1 ? 0 : 7);
}

const std::vector<hl::Step> kClickBox = {MoveTo(kX + 6, kY + 6), Down(), Up()};
// Takes the steps by value, so the shared script passed in stays as it was. The added step ends
// calls that the click itself does not end.
std::vector<hl::Step> Then(std::vector<hl::Step> steps, hl::Step last) {
  steps.push_back(last);
  return steps;
}
// X + 30 = 150 is outside the box but over the label, which starts at 144. Letting go there must
// not select. The call then goes on waiting, which is why Esc follows.
const std::vector<hl::Step> kSlideOff = {MoveTo(kX + 6, kY + 6), Down(), MoveTo(kX + 30, kY + 6), Up(),
                                         Esc()};

// Space changes the value and still returns -3, as Enter, Esc and Up do. Where NoUncheck holds the
// option on, Space is passed over and Esc has to end the call. Extended keys are reported as their
// negated code, so 72 gives -72. Shift+Tab wraps from option 1 to option 3.
INSTANTIATE_TEST_SUITE_P(
    Keys, OptionInputTest,
    ::testing::Values(
        OptionCase{"Space selects", {Space()}, false, 0, 0, -3, -1, 32, 1},
        OptionCase{"Space clears", {Space()}, true, -1, 0, -3, 0, 32, 1},
        OptionCase{"Space on a selected radio option", {Space(), Esc()}, false, -1, -1, -3, -1, 27, 1},
        OptionCase{"Enter", {Enter()}, false, 0, 0, -3, 0, 13, 1},
        OptionCase{"Esc", {Esc()}, true, 0, 0, -3, 0, 27, 1},
        OptionCase{"Up", {ExtendedKey(72)}, false, 0, 0, -3, 0, -72, 1},
        OptionCase{"letter then Esc", {testing_support::KeyChar('x'), Esc()}, false, 0, 0, -3, 0, 27, 1},
        OptionCase{"Tab", {Tab()}, false, 0, 0, 0, 0, 9, 2},
        OptionCase{"Shift+Tab", {ShiftTab()}, true, 0, 0, 0, 0, -15, 3}),
    testing_support::CaseName());

// The two looks differ on an option that is selected and may not be cleared. The square one
// ignores the click and waits on, so the script needs Esc, while the round one returns -2 with its
// value unchanged.
INSTANTIATE_TEST_SUITE_P(
    Mouse, OptionInputTest,
    ::testing::Values(OptionCase{"square click selects", kClickBox, false, 0, 0, -2, -1, 0, 1},
                      OptionCase{"square click clears", kClickBox, false, -1, 0, -2, 0, 0, 1},
                      OptionCase{"square click on a selected radio option", Then(kClickBox, Esc()), false, -1,
                                 -1, -3, -1, 27, 1},
                      OptionCase{"round click selects", kClickBox, true, 0, -1, -2, -1, 0, 1},
                      OptionCase{"round click on a selected radio option", kClickBox, true, -1, -1, -2, -1, 0,
                                 1},
                      OptionCase{"round click clears", kClickBox, true, -1, 0, -2, 0, 0, 1},
                      OptionCase{"round press slid off", kSlideOff, true, 0, 0, -3, 0, 27, 1},
                      OptionCase{"square press slid off", kSlideOff, false, 0, 0, -3, 0, 27, 1}),
    testing_support::CaseName());

TEST_F(OptionButtonTest, ClickOnAnotherOptionHandsThePressOver) {
  Begin({MoveTo(kX + 6, kY + kRowStep + 6), Down(), Up()});
  DrawGroup(-1, true);
  // The first option returns 0 and makes option 2 current, leaving the press for it. The script
  // holds no second click, so the next call can succeed only by taking over this one.
  EXPECT_EQ(RunFirst(-1, true), 0);
  EXPECT_EQ(t_->k.registry.CurrentControl, 2);
  Fields(kY + kRowStep, 0, true);
  EXPECT_EQ(vexo::OptionButton(t_->k, "draft"), -2);
  EXPECT_EQ(Request().Value, -1);
}

TEST_F(OptionButtonTest, SlidingBackOntoTheBoxPressesAgain) {
  Begin({MoveTo(kX + 6, kY + 6), Down(), MoveTo(kX + 30, kY + 6), MoveTo(kX + 6, kY + 6), Up()});
  DrawGroup(0, true);
  // The place of the release decides: leaving the box and coming back still counts as a click.
  EXPECT_EQ(RunFirst(0, true), -2);
  EXPECT_EQ(Request().Value, -1);
}

TEST_F(OptionButtonTest, RecordIsResetButValueKept) {
  Begin();
  Fields(kY, -1, false);
  vexo::ControlRequest& c = Request();
  // These are set after Fields, which would otherwise put its own NoUncheck over them.
  c.NoUncheck = -1;
  c.GroupFrame = -1;
  c.PollOnce = -1;
  c.DrawOnly = -1;
  vexo::OptionButton(t_->k, "draft");
  // The value has to outlive the reset, since this is where the caller reads the option's new
  // state.
  EXPECT_EQ(c.Value, -1);
  EXPECT_EQ(c.NoUncheck, 0);
  EXPECT_EQ(c.GroupFrame, 0);
  EXPECT_EQ(c.Width, 0);
  EXPECT_EQ(c.Style, 2);
  EXPECT_EQ(c.DrawOnly, 0);
  EXPECT_EQ(c.PollOnce, 0);
}

}  // namespace
}  // namespace controls_test
