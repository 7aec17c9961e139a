#include <gtest/gtest.h>

#include "tests/windows/WindowDesk.h"

namespace windows_test {
namespace {

using testing_support::Down;
using testing_support::KeyChar;
using testing_support::MoveTo;
using testing_support::Up;

// Grabbed at (148, 110): 100 pixels right of the left edge, 10 below the top.
constexpr Rect kWindow{48, 100, 348, 300};
constexpr int kGrabX = 148, kGrabY = 110;

struct Drop {
  int x, y;           // where the pointer is let go
  int16_t left, top;  // the window's new corner
};

// Presses the title bar, runs the dispatcher and returns its result.
int16_t DragTitleBar(Desk& d) {
  d.Open(kWindow);
  d.WaitForPress();
  return d.Dispatch(vexo::kMouseHit);
}

TEST(DragWindow, ImmediateDragSnapsTheLeftEdgeAndStaysOnScreen) {
  // Outline left x0 = pointer - 100; remainders 5 to 7 round up. The pointer
  // is kept where the outline stays on the screen.
  for (Drop c : {Drop{200, 210, 96, 200},
                 {201, 210, 104, 200},
                 {208, 210, 104, 200},
                 {209, 210, 112, 200},
                 {0, 0, 0, 0},
                 {639, 479, 336, 279}}) {
    Desk d({MoveTo(kGrabX, kGrabY), Down(), MoveTo(c.x, c.y), Up()});
    ASSERT_EQ(d.s.MoveSizeCheck, 0);
    EXPECT_EQ(DragTitleBar(d), -2) << c.x;
    const vexo::Registry& r = d.k.registry;
    EXPECT_EQ(r.CurrentControl, 0);
    EXPECT_EQ(r.MovedLeft, c.left) << c.x;
    EXPECT_EQ(r.MovedTop, c.top) << c.x;
    EXPECT_EQ(r.MovedRight, c.left + 300) << c.x;
    EXPECT_EQ(r.MovedBottom, c.top + 200) << c.x;
    EXPECT_EQ(d.k.windows.WindowMoved, -1);
  }
}

TEST(DragWindow, PressAndReleaseInPlaceStillMoves) {
  Desk d({MoveTo(kGrabX, kGrabY), Down(), Up()});
  int16_t left = 101, top = 100, right = 401, bottom = 300;
  d.WaitForPress();
  int32_t colour = 0;
  EXPECT_EQ(vexo::DragWindow(d.k, left, top, right, bottom, colour), 13);
  EXPECT_EQ(colour, 11);
  EXPECT_EQ(left, 104);
  EXPECT_EQ(right, 404);
  EXPECT_EQ(top, 100);
}

TEST(DragWindow, OutlineIsXorInColourElevenAndLeavesNothingBehind) {
  const Captures frames;
  Desk d({MoveTo(kGrabX, kGrabY), Down(), MoveTo(248, 210), frames.Capture("mid"), Up()});
  d.Open(kWindow);
  const std::vector<uint8_t> before = d.Page();
  d.WaitForPress();
  d.Dispatch(vexo::kMouseHit);
  // Outline (148, 200)-(448, 400): over the client and over the desk-top.
  const std::vector<uint8_t> mid = frames.Page("mid");
  EXPECT_EQ(Desk::At(mid, 250, 200), d.s.ActDialogBoxcolr ^ 11);
  EXPECT_EQ(Desk::At(mid, 400, 400), d.desk_colour ^ 11);
  EXPECT_EQ(Desk::At(mid, 448, 300), d.desk_colour ^ 11);
  EXPECT_EQ(Desk::At(mid, 250, 201), d.s.ActDialogBoxcolr);
  EXPECT_TRUE(d.Page() == before) << "the outline is erased; the caller moves the window";
}

TEST(DragWindow, ClickToDropModeEndsOnButtonsAndKeys) {
  struct Case {
    const char* name;
    std::vector<Step> end;
    int16_t result;
  };
  const std::vector<Case> cases{
      {"left button drops", {Down(), Up()}, -2},
      {"Enter drops", {KeyChar('\r')}, -2},
      {"right button cancels", {Down(2), Up(2)}, 0},
      {"Esc cancels", {KeyChar(27)}, 0},
  };
  for (const Case& c : cases) {
    // The drag starts once the button is let go over the title bar.
    Desk d(Script({{MoveTo(kGrabX, kGrabY), Down(), Up(), MoveTo(250, 210)}, c.end}));
    d.s.MoveSizeCheck = -1;
    d.k.registry.CurrentControl = 3;
    d.Open(kWindow);
    const std::vector<uint8_t> before = d.Page();
    d.WaitForPress();
    EXPECT_EQ(d.Dispatch(vexo::kMouseHit), c.result) << c.name;
    EXPECT_TRUE(d.Page() == before) << c.name;
    EXPECT_EQ(d.k.mouse.last_buttons, 0) << c.name;
    if (c.result == -2) {
      EXPECT_EQ(d.k.registry.CurrentControl, 0) << c.name;
      EXPECT_EQ(d.k.registry.MovedLeft, 152) << c.name;  // 150 rounds up
      EXPECT_EQ(d.k.registry.MovedTop, 200) << c.name;
      EXPECT_EQ(d.k.windows.WindowMoved, -1) << c.name;
    } else {
      EXPECT_EQ(d.k.registry.CurrentControl, 3) << c.name;
      EXPECT_EQ(d.k.windows.WindowMoved, 0) << c.name;
      EXPECT_EQ(d.k.windows.table.WinLefts[1], kWindow.left) << c.name;
    }
  }
}

TEST(DragWindow, ClickToDropModeLeavesTheTitleBarForTheCloseBox) {
  // Held while the pointer slides from the title bar onto the close box, and
  // let go there: the press counts as a close-box press.
  Desk d({MoveTo(kGrabX, kGrabY), Down(), MoveTo(60, 110), Up()});
  d.s.MoveSizeCheck = -1;
  d.Open(kWindow);
  d.WaitForPress();
  EXPECT_EQ(d.Dispatch(vexo::kMouseHit), -2);
  EXPECT_EQ(d.k.registry.CurrentControl, -1);
}

TEST(DragWindow, MoveReopensWithoutRedrawingTheWindowBelow) {
  constexpr Rect kBelow{10, 10, 630, 470};
  constexpr Rect kMoving{200, 150, 500, 400};
  Desk d({MoveTo(300, 160), Down(), MoveTo(340, 200), Up()});
  d.Open(kBelow);
  d.Open(kMoving);
  ASSERT_EQ(d.Pixel(11, 200), d.s.InActBordercolr);
  d.WaitForPress();
  ASSERT_EQ(d.Dispatch(vexo::kMouseHit), -2);
  const vexo::Registry& r = d.k.registry;
  EXPECT_EQ(r.MovedLeft, 240);
  EXPECT_EQ(r.MovedTop, 190);

  int16_t pop = -1;
  vexo::StackWindow(d.k, 0, 0, 0, 0, pop);
  EXPECT_EQ(d.k.windows.CurrentWindow, 1);
  EXPECT_EQ(d.Pixel(11, 200), d.s.InActBordercolr) << "not redrawn active by the pop";
  // A mark on the frame below shows whether the push redraws it.
  vexo::SetPixel(d.k, 11, 200, 9);
  d.Open({r.MovedLeft, r.MovedTop, r.MovedRight, r.MovedBottom});
  EXPECT_EQ(d.Pixel(11, 200), 9) << "not redrawn inactive by the push";
  EXPECT_EQ(d.k.windows.WindowMoved, 0);
  EXPECT_EQ(d.k.windows.table.WinLefts[2], 240);
  EXPECT_EQ(d.Pixel(241, 300), d.s.Bordercolr);
}

}  // namespace
}  // namespace windows_test
