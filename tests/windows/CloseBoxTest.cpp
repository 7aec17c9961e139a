/*
 * Checks the close box of a window by its result, its pixels and its effect on the registry, with
 * scripted pointer input. Some tests call CloseBox directly, others go through the dispatcher;
 * both open the window and wait for the press first where one is scripted. Results are -2 for a
 * release on the box, -1 for a release off it and 0 for no press there.
 */
#include <gtest/gtest.h>

#include "tests/windows/WindowDesk.h"

namespace windows_test {
namespace {

using testing_support::Down;
using testing_support::MoveTo;
using testing_support::Up;

// The close box of this window spans (105, 105)-(121, 121).
constexpr Rect kWindow{100, 100, 400, 300};

// Normal face: the bar (109..117, 112..113) black over a shadow row 114.
// Pressed face: the bar moved to (110..118, 113..114) over row 115.
void ExpectNormalFace(const std::vector<uint8_t>& page, const vexo::Settings& s, const char* name) {
  EXPECT_EQ(Desk::At(page, 109, 112), 0) << name;
  EXPECT_EQ(Desk::At(page, 113, 114), s.ControlShadowcolr) << name;
  // x 118 is one column past the normal bar but the last column of the pressed one, so this pixel
  // tells the two faces apart.
  EXPECT_EQ(Desk::At(page, 118, 113), s.ControlFacecolr) << name;
}

void ExpectPressedFace(const std::vector<uint8_t>& page, const vexo::Settings& s, const char* name) {
  EXPECT_EQ(Desk::At(page, 109, 112), s.ControlFacecolr) << name;
  EXPECT_EQ(Desk::At(page, 118, 113), 0) << name;
  EXPECT_EQ(Desk::At(page, 113, 115), s.ControlShadowcolr) << name;
  EXPECT_EQ(Desk::At(page, 106, 106), 0) << name;  // the dark inner corner
}

TEST(CloseBox, ThreeResultsOfAPress) {
  struct Case {
    const char* name;
    std::vector<Step> script;
    int16_t result;
  };
  const Captures frames;
  // The box includes its last pixel: at (121, 121) the face is still pressed, while (122, 121) is
  // already outside. (104, 110) lies one column left of the box.
  const std::vector<Case> cases{
      {"released inside", {MoveTo(113, 113), Down(), frames.Capture("inside"), Up()}, -2},
      {"dragged out", {MoveTo(121, 121), Down(), frames.Capture("out"), MoveTo(122, 121), Up()}, -1},
      {"not on the box", {MoveTo(104, 110), Down(), Up()}, 0},
  };
  for (const Case& c : cases) {
    Desk d(c.script);
    d.Open(kWindow);
    const std::vector<uint8_t> before = d.Page();
    d.WaitForPress();
    int16_t mode = 0;
    EXPECT_EQ(vexo::CloseBox(d.k, kWindow.left, kWindow.top, mode), c.result) << c.name;
    EXPECT_TRUE(d.Page() == before) << c.name;
    const std::vector<uint8_t> after = d.Page();
    ExpectNormalFace(after, d.s, c.name);
    // The last case never presses the box and captures no frame, so there is no pressed face to
    // check.
    if (c.result != 0) ExpectPressedFace(frames.Page(c.result == -2 ? "inside" : "out"), d.s, c.name);
  }
}

TEST(CloseBox, ReleaseReadTogetherWithAMoveOffTheBoxDoesNotClose) {
  // While the press is held, the pointer leaves the box in the same reading
  // that shows the button let go.
  Desk* desk = nullptr;
  // The callback needs the desk that is still being constructed, so it goes through a pointer that
  // stays null until then. It moves the pointer only once the kernel has seen the button down; x
  // 130 is past the box's right edge, 121.
  Desk d({MoveTo(113, 113), Down(), Up()}, [&desk] {
    if (desk && desk->k.mouse.last_buttons != 0) desk->t.machine.Move(130, 113);
  });
  desk = &d;
  d.Open(kWindow);
  // A marker value: a close would replace it with -1, as the dispatcher test below shows.
  d.k.registry.CurrentControl = 2;
  d.WaitForPress();
  EXPECT_EQ(d.Dispatch(vexo::kMouseHit), 0);
  EXPECT_EQ(d.k.registry.CurrentControl, 2) << "the window stays open";
  EXPECT_EQ(d.k.mouse.last_x, 130);
  EXPECT_EQ(d.k.mouse.last_buttons, 0);
  ExpectNormalFace(d.Page(), d.s, "after");
}

TEST(CloseBox, DrawModeIsSetBackToZero) {
  Desk d;
  d.Open(kWindow);
  // Paints over the box, so the normal face found afterwards must have been drawn by CloseBox
  // itself.
  vexo::FillBox(d.k, 105, 105, 121, 121, 4);
  int16_t mode = -1;
  EXPECT_EQ(vexo::CloseBox(d.k, kWindow.left, kWindow.top, mode), 0);
  EXPECT_EQ(mode, 0);
  ExpectNormalFace(d.Page(), d.s, "drawn");
}

TEST(CloseBox, ReleaseOnTheBoxClosesThroughTheDispatcher) {
  Desk d({MoveTo(110, 110), Down(), Up()});
  d.Open(kWindow);
  d.k.registry.CurrentControl = 2;
  d.WaitForPress();
  EXPECT_EQ(d.Dispatch(vexo::kMouseHit), -2);
  EXPECT_EQ(d.k.registry.CurrentControl, -1);
  EXPECT_EQ(d.Sounds(), "");
}

}  // namespace
}  // namespace windows_test
