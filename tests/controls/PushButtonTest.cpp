// Push buttons: the face and its styles, size and caption placement, the
// keyboard, the mouse (press, slide off and back, release outside, a click
// handing the press to another button), toggles, the default ring, PollOnce,
// JumpTo and the record's reset.
#include <gtest/gtest.h>

#include "tests/controls/ControlTestSupport.h"
#include "tests/support/CaseName.h"

namespace controls_test {
namespace {

using testing_support::Down;
using testing_support::ExtendedKey;
using testing_support::MoveTo;
using testing_support::Up;

// Two buttons like a dialog's GO and Cancel, in a window of colour 7.
constexpr int kGoX = 488, kGoY = 184, kCancelX = 488, kCancelY = 240, kWidth = 72, kHeight = 36;
// GO's rectangle.
constexpr int L = kGoX, T = kGoY, R = kGoX + kWidth, B = kGoY + kHeight;

// Tests fill the shared request record with Fields, add their own settings, and then call the
// button. DrawPair gives most of them a dialog with two buttons, the first with the focus. The
// input script from Begin is used up by the calls that follow, and frames_ keeps screens from the
// middle of a call.
class PushButtonTest : public ControlTest {
 protected:
  // Puts back the usual size, style and outline, so a test must set its own Style, Outline or
  // PressState after this call. Fields not named here hold whatever the last call left.
  void Fields(int x, int y, int width = kWidth, int height = kHeight) {
    vexo::ControlRequest& c = Request();
    c.X = static_cast<int16_t>(x);
    c.Y = static_cast<int16_t>(y);
    c.Width = static_cast<int16_t>(width);
    c.Height = static_cast<int16_t>(height);
    c.Style = 2;
    c.Outline = -1;
    c.FontNumber = 1;
    c.PressState = 0;
  }

  // Draws and registers GO and Cancel as controls 1 and 2; GO has the focus.
  void DrawPair() {
    Fields(kGoX, kGoY);
    DrawCall("GO");
    // The record is filled anew because the first draw has reset its size and style.
    Fields(kCancelX, kCancelY);
    DrawCall("Cancel");
    vexo::IssueHotSpotCommand(t_->k, vexo::kSelectWindow);
    t_->k.registry.CurrentControl = 1;
  }

  // Needs Fields first. The three flags are added here and, unless KeepRequest is set, are gone
  // again after the call.
  int16_t DrawCall(std::string_view caption) {
    vexo::ControlRequest& c = Request();
    c.DrawOnly = c.Register = c.Redraw = -1;
    return vexo::PushButton(t_->k, caption);
  }

  // Waits for input and returns what ended the call: -2 for a press, 9 or -15 for Tab and
  // Shift+Tab, -3 for other keys that end it, and 0 when a click went to the other button.
  int16_t RunGo() {
    Fields(kGoX, kGoY);
    return vexo::PushButton(t_->k, "GO");
  }

  // GO as a toggle button in the given state.
  int16_t RunToggle(int16_t state) {
    // A PressState of -1 is a toggle that is up and -2 one that is down, while 0 makes a plain
    // button. It is set after Fields, which writes 0.
    Fields(kGoX, kGoY);
    Request().PressState = state;
    return vexo::PushButton(t_->k, "GO");
  }

  int Pixel(int x, int y) { return t_->Pixel(x, y); }

  Frames frames_;
};

TEST_F(PushButtonTest, FaceHasOutlineBevelAndRaisedInnerFrame) {
  Begin();
  DrawPair();
  // The probes go inwards from the edge: the outline at 0, the bevel at 1, the raised frame at 4
  // and plain face at 6. L and R both belong to the button.
  EXPECT_EQ(Pixel(L, T + 10), 0);
  EXPECT_EQ(Pixel(R, B - 10), 0);
  EXPECT_EQ(Pixel(L + 1, T + 10), 15);
  EXPECT_EQ(Pixel(L + 20, T + 1), 15);
  EXPECT_EQ(Pixel(R - 1, T + 10), 8);
  EXPECT_EQ(Pixel(L + 20, B - 1), 8);
  EXPECT_EQ(Pixel(L + 4, T + 10), 15);
  EXPECT_EQ(Pixel(L + 20, T + 4), 15);
  EXPECT_EQ(Pixel(R - 4, T + 10), 8);
  EXPECT_EQ(Pixel(L + 20, B - 4), 8);
  EXPECT_EQ(Pixel(L + 6, T + 6), 7);
  EXPECT_EQ(t_->k.mouse.show_level, 0);
}

// Light on the top and left with dark on the right and bottom looks raised, the reverse looks
// sunken, and 7 is plain face where no frame was drawn.
struct StyleCase {
  int16_t style;
  // Colours at the inner frame's top, left, right and bottom (L+4 ...) and
  // at the thin frame's (L+2 ...).
  int top4, left4, right4, bottom4, top2, left2, right2, bottom2;
};
void PrintTo(const StyleCase& c, std::ostream* out) { *out << "style " << c.style; }

class ButtonStyleTest : public PushButtonTest, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(ButtonStyleTest, InnerFrameFollowsStyle) {
  const StyleCase& s = GetParam();
  Begin();
  Fields(kGoX, kGoY);
  Request().Style = s.style;
  DrawCall("");
  // The middle of the edges, clear of the corners where light and dark sides meet.
  const int mx = L + 30, my = T + 15;
  EXPECT_EQ(Pixel(mx, T + 4), s.top4);
  EXPECT_EQ(Pixel(L + 4, my), s.left4);
  EXPECT_EQ(Pixel(R - 4, my), s.right4);
  EXPECT_EQ(Pixel(mx, B - 4), s.bottom4);
  EXPECT_EQ(Pixel(mx, T + 2), s.top2);
  EXPECT_EQ(Pixel(L + 2, my), s.left2);
  EXPECT_EQ(Pixel(R - 2, my), s.right2);
  EXPECT_EQ(Pixel(mx, B - 2), s.bottom2);
}

// Style 1 has a sunken frame 4 pixels in, style 2 a raised one there, style 3 a raised one just 2
// pixels in, and style 0 none.
INSTANTIATE_TEST_SUITE_P(Styles, ButtonStyleTest,
                         ::testing::Values(StyleCase{1, 8, 8, 15, 15, 7, 7, 7, 7},
                                           StyleCase{2, 15, 15, 8, 8, 7, 7, 7, 7},
                                           StyleCase{3, 7, 7, 7, 7, 15, 15, 8, 8},
                                           StyleCase{0, 7, 7, 7, 7, 7, 7, 7, 7}),
                         testing_support::CaseName());

TEST_F(PushButtonTest, ZeroSizeFollowsCaptionAndCharacterHeight) {
  Begin({}, 3);
  Fields(300, 300, 0, 0);
  // Without this the reset would clear Width before the test could read the size that was worked
  // out.
  Request().KeepRequest = 1;
  DrawCall("Cancel");
  // The width is 6 x 8 = 48 for the caption plus 16, the height 14 for a character plus 10.
  EXPECT_EQ(Request().Width, 64);
  EXPECT_EQ(Request().Height, 24);
  EXPECT_EQ(Pixel(300, 310), 0);
  // The right edge is drawn at 300 + 64 = 364, so 365 is the first column of the window again.
  EXPECT_EQ(Pixel(364, 310), 0);
  EXPECT_EQ(Pixel(365, 310), 3);
  EXPECT_EQ(Pixel(330, 324), 0);
  EXPECT_EQ(Pixel(330, 325), 3);
  // The clickable area ends on the drawn edge, so it must come from the computed width and not
  // from the 0 that was passed.
  EXPECT_EQ(t_->k.registry.HotSpotRight, 364);
}

// A button size with the place its caption must take. The plain captions and those with a picture
// both use it.
struct CaptionCase {
  int width, height;
  int x, y;  // caption position relative to X, Y
};
void PrintTo(const CaptionCase& c, std::ostream* out) { *out << c.width << " x " << c.height; }

class CaptionPlacementTest : public PushButtonTest, public ::testing::WithParamInterface<CaptionCase> {};

// Row offsets are halves rounded to the even neighbour: 5.5 and 6.5 both
// give 6.
TEST_P(CaptionPlacementTest, CaptionIsCentred) {
  const CaptionCase& p = GetParam();
  Begin();
  Fields(200, 150, p.width, p.height);
  Request().Style = 0;
  DrawCall("GO");
  EXPECT_EQ(TextDifference(Live(*t_), 200 + p.x, 150 + p.y, "GO", 1, 0, 7), "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, CaptionPlacementTest,
                         ::testing::Values(CaptionCase{72, 36, 28, 12}, CaptionCase{72, 25, 28, 7},
                                           CaptionCase{72, 27, 28, 7}, CaptionCase{71, 26, 27, 7}),
                         testing_support::CaseName());

class PictureCaptionTest : public PushButtonTest, public ::testing::WithParamInterface<CaptionCase> {};

// A 16 x 16 picture at (5, 5): the caption goes beside it while it fits
// (a column offset of -1 \ 2 is 0), else under it.
TEST_P(PictureCaptionTest, CaptionGoesBesideOrUnderThePicture) {
  const CaptionCase& p = GetParam();
  TestOptions options;
  // Builds the kernel by hand in place of Begin, so that the picture file is on the drive before
  // the kernel starts.
  t_ = std::make_unique<TestKernel>(options);
  t_->drive_c.Write("ICON/BUTTON.ICN", QxihFile(16, 16, 12));
  t_->Start();
  OpenPlainWindow(*t_, 64, 80, 584, 356, 7);
  Fields(200, 150, p.width, p.height);
  vexo::ControlRequest& c = Request();
  c.Style = 0;
  c.ButtonPicture = -1;
  c.PictureDX = c.PictureDY = 5;
  // The name is given with leading blanks and without its directory. The button still has to find
  // the file in ICON.
  c.PictureName = "  BUTTON.ICN";
  DrawCall("GO");
  // The first and last pixel of the picture: 200 + 5 = 205 and 205 + 15 = 220, and the rows
  // likewise.
  EXPECT_EQ(Pixel(205, 155), 12);
  EXPECT_EQ(Pixel(220, 170), 12);
  EXPECT_EQ(TextDifference(Live(*t_), 200 + p.x, 150 + p.y, "GO", 1, 0, 7), "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, PictureCaptionTest,
                         ::testing::Values(CaptionCase{72, 36, 38, 12}, CaptionCase{36, 36, 21, 12},
                                           CaptionCase{35, 48, 9, 28}),
                         testing_support::CaseName());

TEST_F(PushButtonTest, CaptionWiderThanTheButtonIsNotDrawn) {
  Begin();
  Fields(200, 150, 30, 36);
  Request().Style = 0;
  DrawCall("Cancel");
  for (int x = 203; x <= 227; ++x) EXPECT_EQ(Pixel(x, 160), 7) << x;
}

// Keys sent to GO, with the result, the last key and the focus they must leave.
struct KeyCase {
  std::string name;
  std::vector<hl::Step> keys;
  int16_t result, last_key, current_control;
};
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class ButtonKeyTest : public PushButtonTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ButtonKeyTest, KeyEndsTheCall) {
  const KeyCase& p = GetParam();
  Begin(p.keys);
  DrawPair();
  EXPECT_EQ(RunGo(), p.result);
  EXPECT_EQ(t_->k.registry.LastKey, p.last_key);
  EXPECT_EQ(t_->k.registry.CurrentControl, p.current_control);
  // No key may stay behind, or the next control would receive it.
  EXPECT_EQ(vexo::KeysWaiting(t_->k), 0);
  EXPECT_EQ(Request().PressState, 0);
}

// Enter presses a push button and returns -2, although an option button answers it with -3. Tab
// and Shift+Tab return their own key codes and move the focus, here to control 2 either way since
// there are two buttons. Letters are read and dropped, so the call goes on until Esc. Alt pressed
// and let go on its own ends the call with the key -1.
INSTANTIATE_TEST_SUITE_P(
    Keys, ButtonKeyTest,
    ::testing::Values(KeyCase{"Space", {Space()}, -2, 32, 1}, KeyCase{"Enter", {Enter()}, -2, 13, 1},
                      KeyCase{"Tab", {Tab()}, 9, 9, 2}, KeyCase{"Shift+Tab", {ShiftTab()}, -15, -15, 2},
                      KeyCase{"Esc", {Esc()}, -3, 27, 1}, KeyCase{"Up", {ExtendedKey(72)}, -3, -72, 1},
                      KeyCase{"F1", {ExtendedKey(59)}, -3, -59, 1},
                      KeyCase{"letters then Esc",
                              {testing_support::KeyChar('a'), testing_support::KeyChar('b'), Esc()},
                              -3,
                              27,
                              1},
                      KeyCase{
                          "Alt alone", {testing_support::AltDown(), testing_support::AltUp()}, -3, -1, 1}),
    testing_support::CaseName());

TEST_F(PushButtonTest, SpaceHoldsThePressedLookForFiveTicks) {
  Begin({Space()});
  DrawPair();
  const std::vector<uint8_t> before = t_->machine.VisiblePage();
  // Measured around the whole call, so 5 ticks is a lower limit and not an exact time.
  const uint32_t start = t_->machine.Ticks();
  EXPECT_EQ(RunGo(), -2);
  EXPECT_GE(vexo::ElapsedTicks(start, t_->machine.Ticks()), 5u);
  // The button must look just as it did before the run, with no pressed look and no focus
  // rectangle left over.
  EXPECT_EQ(PageDifference(t_->machine.VisiblePage(), before), "");
}

TEST_F(PushButtonTest, PressedLookTimingSurvivesMidnight) {
  TestOptions options;
  options.script = {Space()};
  // Two ticks before midnight, so a wait of five ticks has to cross it. The count then starts
  // again from 0, and a loop waiting for start + 5 would not end.
  options.start_ticks = platform::kTicksPerDay - 2;
  t_ = std::make_unique<TestKernel>(options);
  t_->Start();
  OpenPlainWindow(*t_, 64, 80, 584, 356, 7);
  DrawPair();
  const uint32_t start = t_->machine.Ticks();
  EXPECT_EQ(RunGo(), -2);
  const uint32_t end = t_->machine.Ticks();
  // A small count proves that midnight did pass during the test. ElapsedTicks must then give the
  // true distance although end is below start.
  EXPECT_LT(end, 100u);
  EXPECT_GE(vexo::ElapsedTicks(start, end), 5u);
}

TEST_F(PushButtonTest, SpaceTogglesAToggleButton) {
  Begin({Space(), Space()});
  DrawPair();
  const std::vector<uint8_t> up = t_->machine.VisiblePage();
  // Each run uses up one of the two Space keys, and the new state comes back in PressState.
  EXPECT_EQ(RunToggle(-1), -2);
  EXPECT_EQ(Request().PressState, -2);
  // Down: dark top and left edges, the interior inverted and shifted.
  EXPECT_EQ(Pixel(L + 1, T + 10), 0);
  EXPECT_EQ(Pixel(L + 2, T + 10), 0);
  EXPECT_EQ(Pixel(L + 20, T + 2), 0);
  // The inside is inverted by taking each colour from 15, so face colour 7 turns into 8.
  EXPECT_EQ(Pixel(L + 7, T + 7), 15 - 7);
  // The light frame line from L + 4 has moved one pixel to L + 5, and its 15 is inverted to 0.
  EXPECT_EQ(Pixel(L + 5, T + 10), 15 - 15);
  // The state is passed back in by hand, because RunToggle fills the record anew. The second press
  // must bring back the raised button pixel for pixel.
  EXPECT_EQ(RunToggle(-2), -2);
  EXPECT_EQ(Request().PressState, -1);
  EXPECT_EQ(PageDifference(t_->machine.VisiblePage(), up), "");
}

TEST_F(PushButtonTest, ClickReleasedOverTheButtonPressesIt) {
  // The point (520, 200) lies inside GO, which covers 488 to 560 and 184 to 220. The capture
  // stands between Down and Up, so it shows the button while it is held.
  Begin({MoveTo(520, 200), Down(), frames_.Capture("held"), Up()});
  DrawPair();
  const std::vector<uint8_t> before = t_->machine.VisiblePage();
  EXPECT_EQ(RunGo(), -2);
  // Held: dark top edge, caption one pixel right and down.
  EXPECT_EQ(frames_.Pixel("held", L + 1, T + 10), 0);
  // The dark right side of the bevel gives way to face colour while the button is down.
  EXPECT_EQ(frames_.Pixel("held", R - 1, T + 10), 7);
  EXPECT_EQ(TextDifference(Page(frames_, "held"), L + 29, T + 13, "GO", 1, 0, 7), "");
  EXPECT_EQ(PageDifference(t_->machine.VisiblePage(), before), "");
  EXPECT_EQ(t_->k.registry.CurrentControl, 1);
  EXPECT_EQ(t_->k.mouse.show_level, 0);
}

TEST_F(PushButtonTest, SlidingOffAndBackAndReleasingOutsideDoesNotPress) {
  // Column 400 is left of GO, whose edge is at 488. The last release happens there, so it must not
  // count as a press. The call then goes on waiting, and Esc has to end it.
  Begin({MoveTo(520, 200), Down(), frames_.Capture("pressed"), MoveTo(400, 200), frames_.Capture("off"),
         MoveTo(520, 200), frames_.Capture("back"), MoveTo(400, 200), Up(), frames_.Capture("released"),
         Esc()});
  DrawPair();
  EXPECT_EQ(RunGo(), -3);
  EXPECT_EQ(frames_.Pixel("pressed", L + 1, T + 10), 0);
  // Off the button the raised look comes back although the mouse button is still down, and the
  // caption returns to its resting place.
  EXPECT_EQ(frames_.Pixel("off", L + 1, T + 10), 15);
  EXPECT_EQ(TextDifference(Page(frames_, "off"), L + 28, T + 12, "GO", 1, 0, 7), "");
  EXPECT_EQ(frames_.Pixel("back", L + 1, T + 10), 0);
  EXPECT_EQ(TextDifference(Page(frames_, "back"), L + 29, T + 13, "GO", 1, 0, 7), "");
  EXPECT_EQ(frames_.Pixel("released", L + 1, T + 10), 15);
  // The buttons are up again: the dotted focus rectangle is back.
  int dots = 0;
  // Counts the dots on the top line of the focus rectangle, 3 pixels inside the button.
  for (int x = L + 3; x <= R - 3; ++x) dots += frames_.Pixel("released", x, T + 3) == 0;
  EXPECT_GT(dots, 10);
  EXPECT_EQ(t_->k.registry.CurrentControl, 1);
}

TEST_F(PushButtonTest, ClickOnAnotherButtonHandsThePressOver) {
  // Row 258 lies inside Cancel, which covers 240 to 276.
  Begin({MoveTo(520, 258), Down(), Up()});
  DrawPair();
  // GO returns 0 and makes Cancel current. The caller is expected to run the current control next,
  // and that call finishes the same click and returns -2.
  EXPECT_EQ(RunGo(), 0);
  EXPECT_EQ(t_->k.registry.CurrentControl, 2);
  Fields(kCancelX, kCancelY);
  EXPECT_EQ(vexo::PushButton(t_->k, "Cancel"), -2);
  EXPECT_EQ(t_->k.registry.CurrentControl, 2);
}

TEST_F(PushButtonTest, ClickTogglesAToggleButton) {
  // Two whole clicks, one for each run of the toggle. The first turns it down, the second up
  // again.
  Begin({MoveTo(520, 200), Down(), Up(), MoveTo(520, 200), Down(), Up()});
  DrawPair();
  const std::vector<uint8_t> up = t_->machine.VisiblePage();
  EXPECT_EQ(RunToggle(-1), -2);
  EXPECT_EQ(Request().PressState, -2);
  EXPECT_EQ(Pixel(L + 2, T + 10), 0);
  EXPECT_EQ(Pixel(L + 7, T + 7), 8);
  EXPECT_EQ(RunToggle(-2), -2);
  EXPECT_EQ(Request().PressState, -1);
  EXPECT_EQ(PageDifference(t_->machine.VisiblePage(), up), "");
}

// With PollOnce the call returns 0 while nothing is settled, so the press has to be remembered
// between calls. It is held in the button's tracking state in the kernel, since the record is
// reset each time.
TEST_F(PushButtonTest, PollOnceCarriesAPressAcrossCalls) {
  Begin({MoveTo(520, 200), Down(), Up()});
  DrawPair();
  int16_t result = 0;
  int calls = 0, pressed_between_calls = 0;
  // The limit of 500 ends the test if no press is ever reported.
  while (result == 0 && calls < 500) {
    Fields(kGoX, kGoY);
    Request().PollOnce = -1;
    result = vexo::PushButton(t_->k, "GO");
    ++calls;
    // Counts the returns in the middle of a press, where the button must stay drawn as pressed
    // until the next call.
    if (result == 0 && t_->k.controls.button.tracking == -1 && Pixel(L + 1, T + 10) == 0)
      ++pressed_between_calls;
  }
  EXPECT_EQ(result, -2);
  EXPECT_GT(pressed_between_calls, 0);
  // Tracking must be off again once the press is reported, or the next call would start in the
  // middle of a press.
  EXPECT_EQ(t_->k.controls.button.tracking, 0);
  EXPECT_EQ(Pixel(L + 1, T + 10), 15);
}

TEST_F(PushButtonTest, PollOnceReturnsWhenNothingHappens) {
  Begin({Esc()});
  DrawPair();
  Fields(kGoX, kGoY);
  Request().PollOnce = -1;
  // Without PollOnce this call would wait for the Esc and return -3.
  EXPECT_EQ(vexo::PushButton(t_->k, "GO"), 0);
}

TEST_F(PushButtonTest, JumpToGivesTheFocusAwayAfterAPress) {
  Begin({Space()});
  DrawPair();
  Fields(kGoX, kGoY);
  Request().JumpTo = 2;
  // The press is still reported as -2. JumpTo just changes where the focus goes afterwards.
  EXPECT_EQ(vexo::PushButton(t_->k, "GO"), -2);
  EXPECT_EQ(t_->k.registry.CurrentControl, 2);
}

TEST_F(PushButtonTest, JumpToTakesAPressOutsideTheButton) {
  // This point is on neither button. With JumpTo set, such a press ends the call with 0 and moves
  // the focus to the control it names.
  Begin({MoveTo(300, 300), Down(), Up()});
  DrawPair();
  Fields(kGoX, kGoY);
  Request().JumpTo = 2;
  EXPECT_EQ(vexo::PushButton(t_->k, "GO"), 0);
  EXPECT_EQ(t_->k.registry.CurrentControl, 2);
}

TEST_F(PushButtonTest, FocusRectangleIsDottedAndErasedInTheFace) {
  Begin({frames_.Capture("focus"), Esc()});
  DrawPair();
  EXPECT_EQ(RunGo(), -3);
  int dark = 0, face = 0;
  for (int x = L + 3; x <= R - 3; ++x) {
    const int c = frames_.Pixel("focus", x, T + 3);
    dark += c == 0;
    face += c == 7;
    // The rectangle runs over the button's face, so it has to be wiped with face colour 7 and not
    // with a window colour.
    EXPECT_EQ(Pixel(x, T + 3), 7) << x;
  }
  EXPECT_GT(dark, 10);
  EXPECT_GT(face, 10);
}

TEST_F(PushButtonTest, DefaultRingGoesWhenTheFocusLeaves) {
  Begin({frames_.Capture("current"), Tab()});
  DrawPair();
  // KeepRequest is set to -1 so that the record can be checked after the call. It is used up by
  // one call, so the fields are set again before the second.
  auto default_fields = [&] {
    Fields(kGoX, kGoY);
    Request().DefaultRing = -1;
    Request().Outline = 0;
    Request().KeepRequest = -1;
  };
  default_fields();
  Request().DrawOnly = -1;
  vexo::PushButton(t_->k, "GO");
  // The ring takes the outermost line and pushes the bevel in from L + 1 to L + 2.
  EXPECT_EQ(Pixel(L, T + 10), 0);
  EXPECT_EQ(Pixel(L + 1, T + 10), 7);
  EXPECT_EQ(Pixel(L + 2, T + 10), 15);
  EXPECT_EQ(Request().X, kGoX);
  EXPECT_EQ(Request().DefaultRing, -1);

  default_fields();
  // The first call kept the record with DrawOnly still on. Left so, this call would draw and
  // return without reading Tab.
  Request().DrawOnly = 0;
  EXPECT_EQ(vexo::PushButton(t_->k, "GO"), 9);
  EXPECT_EQ(frames_.Pixel("current", L, T + 10), 0);
  // With the focus gone the ring is wiped and the bevel is back at L + 1.
  EXPECT_EQ(Pixel(L, T + 10), 7);
  EXPECT_EQ(Pixel(L + 1, T + 10), 15);
  EXPECT_EQ(Request().X, kGoX);
  EXPECT_EQ(Request().Width, kWidth);
  // Cleared even though the rest of the record was kept, so a later draw from the same record has
  // no ring.
  EXPECT_EQ(Request().DefaultRing, 0);
}

TEST_F(PushButtonTest, DisabledButtonIsRegisteredDisabled) {
  Begin();
  Fields(kGoX, kGoY);
  Request().Enabled = 0;
  Request().Register = -1;
  // DrawOnly is off and the script is empty, so a disabled button has to return without waiting
  // for input.
  vexo::PushButton(t_->k, "GO");
  const vexo::HotSpot& spot = t_->k.registry.HotSpotTable[t_->k.registry.HotSpotIndex];
  EXPECT_EQ(spot.left, L);
  EXPECT_EQ(spot.right, R);
  EXPECT_EQ(spot.enabled, 0);
  // Fields asks for an outline, which an enabled button shows here in colour 0. A disabled one
  // leaves it out.
  EXPECT_EQ(Pixel(L, T + 10), 7);
}

// The KeepRequest value going in, the value left after the call, and whether the other fields
// survive.
struct KeepCase {
  int16_t keep, keep_after;
  bool kept;
};
void PrintTo(const KeepCase& c, std::ostream* out) { *out << "KeepRequest " << c.keep; }

class ButtonKeepRequestTest : public PushButtonTest, public ::testing::WithParamInterface<KeepCase> {};

TEST_P(ButtonKeepRequestTest, RecordIsResetAsKeepRequestSays) {
  const KeepCase& p = GetParam();
  Begin();
  Fields(kGoX, kGoY);
  vexo::ControlRequest& c = Request();
  c.KeepRequest = p.keep;
  // These values differ from the ones the reset writes, such as Style 2 and TabStop -1, so that a
  // reset can be told from a kept record.
  c.Style = 3;
  c.Value = -1;
  c.TabStop = 0;
  c.PictureDX = 4;
  c.PressState = -1;
  c.HotKey = 1;
  DrawCall("GO");
  EXPECT_EQ(c.KeepRequest, p.keep_after);
  EXPECT_EQ(c.Width, p.kept ? kWidth : 0);
  EXPECT_EQ(c.Style, p.kept ? 3 : 2);
  EXPECT_EQ(c.Value, p.kept ? -1 : 0);
  EXPECT_EQ(c.TabStop, p.kept ? 0 : -1);
  EXPECT_EQ(c.PictureDX, p.kept ? 4 : 0);
  EXPECT_EQ(c.DrawOnly, p.kept ? -1 : 0);
  // X, PressState and HotKey stay as they were in all three cases. A caller must set PressState
  // and HotKey for each button, or the next one would take over the toggle state and the key of
  // the last.
  EXPECT_EQ(c.X, kGoX);
  EXPECT_EQ(c.PressState, -1);
  EXPECT_EQ(c.HotKey, 1);
}

// 0 resets the record, -1 keeps it for one call and then falls back to 0, and 1 keeps it until the
// caller changes it.
INSTANTIATE_TEST_SUITE_P(Keep, ButtonKeepRequestTest,
                         ::testing::Values(KeepCase{0, 0, false}, KeepCase{-1, 0, true},
                                           KeepCase{1, 1, true}),
                         testing_support::CaseName());

}  // namespace
}  // namespace controls_test
