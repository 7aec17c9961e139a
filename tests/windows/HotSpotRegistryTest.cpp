/*
 * Drives the hot-spot registry by command: a test fills request fields, dispatches a command
 * number, then checks the result and the fields written back. Registering ties an entry to the
 * current window, and selecting works out the range of entries that clicks and Tab use, so the
 * fixture opens its window first, registers next and selects last. The sound tests use a fresh
 * desk with scripted mouse steps instead, and look for error tones and for the wait until the
 * button is up.
 */
#include <gtest/gtest.h>

#include "tests/windows/WindowDesk.h"

namespace windows_test {
namespace {

using testing_support::Down;
using testing_support::MoveTo;
using testing_support::Up;

constexpr Rect kWindow{100, 100, 400, 300};
constexpr Rect kA{120, 140, 180, 160};  // enabled, tab stop
constexpr Rect kB{120, 170, 180, 190};  // clicks only (-2)
constexpr Rect kC{120, 200, 180, 220};  // disabled
constexpr Rect kD{200, 140, 260, 160};  // enabled, no tab stop
constexpr Rect kE{200, 170, 260, 190};  // enabled, tab stop

// One window with the five hot spots above, selected as its controls.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    d.Open(kWindow);
    d.Register(kA);
    d.Register(kB, -2);
    d.Register(kC, 0);
    d.Register(kD, -1, 0);
    d.Register(kE);
    // The range is worked out from the entries present now; one registered later stays outside it
    // until the next select.
    d.Dispatch(vexo::kSelectWindow);
  }
  // A press already read by the caller at (x, y).
  int16_t HitAt(int x, int y) {
    d.k.mouse.last_x = static_cast<int16_t>(x);
    d.k.mouse.last_y = static_cast<int16_t>(y);
    // The hit command judges this stored mouse state, so no scripted press is needed.
    d.k.mouse.last_buttons = 1;
    return d.Dispatch(vexo::kMouseHit);
  }
  vexo::Registry& r() { return d.k.registry; }

  Desk d;
};

TEST_F(Registry, RegistrationFillsEntriesAndResetsTheRequest) {
  r().NewLeft = 3;
  // Both flags are passed as 0, so the -1 values checked below prove a return to defaults.
  d.Register({300, 200, 320, 220}, 0, 0);
  EXPECT_EQ(r().HotSpotIndex, 6);
  EXPECT_EQ(r().HotSpotCommand, 0);
  EXPECT_EQ(r().NewLeft, 0);
  EXPECT_EQ(r().HotSpotEnabled, -1);
  EXPECT_EQ(r().HotSpotTabStop, -1);
  const vexo::HotSpot& b = r().HotSpotTable[2];
  EXPECT_EQ(b.left, 120);
  EXPECT_EQ(b.bottom, 190);
  EXPECT_EQ(b.window, 1);
  EXPECT_EQ(b.entry, 2);
  EXPECT_EQ(b.enabled, -2);
  EXPECT_EQ(b.tab_stop, -1);
  EXPECT_EQ(r().RangeFirst, 1);
  EXPECT_EQ(r().RangeLast, 5) << "selected before the sixth";
  EXPECT_EQ(r().RangeBase, 0);
}

TEST_F(Registry, DuplicateIsFoundUnlessAFreeEntryComesFirst) {
  // kB is entry 2, yet the index stays at 5, left by kE's registration in SetUp: a duplicate does
  // not report where it was found.
  d.Register(kB);
  EXPECT_EQ(r().HotSpotIndex, 5) << "already registered: nothing changes";
  EXPECT_EQ(r().HotSpotTable[6].left, 0);
  // Entry 1 becomes free space once its left and right edges are 0.
  r().HotSpotLeft = kA.left, r().HotSpotTop = kA.top, r().HotSpotRight = kA.right,
  r().HotSpotBottom = kA.bottom;
  // Top and bottom stay non-zero to show that left and right alone mark an entry free.
  r().NewLeft = 0, r().NewTop = 5, r().NewRight = 0, r().NewBottom = 9;
  EXPECT_EQ(d.Dispatch(vexo::kUpdateHotSpot), 0);
  EXPECT_EQ(r().HotSpotCommand, 0);
  // The scan takes free entry 1 before it reaches kB in entry 2, so the same rectangle ends up in
  // both.
  d.Register(kB);
  EXPECT_EQ(r().HotSpotIndex, 1);
  EXPECT_EQ(r().HotSpotTable[1].top, kB.top);
  EXPECT_EQ(r().HotSpotTable[2].top, kB.top);
}

TEST_F(Registry, FullTableChangesNothing) {
  // The left edge changes with i because an equal rectangle would count as a duplicate and take no
  // entry.
  for (int i = 6; i <= vexo::kHotSpots; ++i) d.Register({static_cast<int16_t>(i), 0, 1000, 1});
  EXPECT_EQ(r().HotSpotIndex, 255);
  d.Register({5, 5, 6, 6});
  EXPECT_EQ(r().HotSpotIndex, 255);
  EXPECT_EQ(r().HotSpotCommand, 0);
}

TEST_F(Registry, HitsAreStrictlyInsideEnabledEntries) {
  r().CurrentControl = 5;
  // The first four points lie on kA's left, right, top and bottom edges, which are not inside; the
  // fifth is inside disabled kC.
  for (auto [x, y] : {std::pair{120, 150}, {180, 150}, {150, 140}, {150, 160}, {150, 210}}) {
    EXPECT_EQ(HitAt(x, y), 0) << x << "," << y;
    EXPECT_EQ(r().CurrentControl, 5) << x << "," << y;
  }
  EXPECT_EQ(HitAt(121, 141), -2);
  EXPECT_EQ(r().CurrentControl, 1);
  EXPECT_EQ(HitAt(179, 189), -2) << "enabled -2 reacts to clicks";
  EXPECT_EQ(r().CurrentControl, 2);
  EXPECT_EQ(d.Sounds(), "") << "window 1 never sounds";
}

TEST_F(Registry, TabVisitsOnlyTabStopsAndWrapsBothWays) {
  r().CurrentControl = 1;
  // From 1 the search passes 2 (enabled is -2, not -1), 3 (disabled) and 4 (no tab stop) and lands
  // on 5.
  d.Dispatch(vexo::kFocusNext);
  EXPECT_EQ(r().CurrentControl, 5);
  EXPECT_EQ(d.Dispatch(vexo::kFocusNext), 0);
  EXPECT_EQ(r().CurrentControl, 1);
  d.Dispatch(vexo::kFocusPrevious);
  EXPECT_EQ(r().CurrentControl, 5);
  d.Dispatch(vexo::kFocusPrevious);
  EXPECT_EQ(r().CurrentControl, 1);
  // Focus after a move (0) goes to the first tab stop.
  r().CurrentControl = 0;
  d.Dispatch(vexo::kFocusNext);
  EXPECT_EQ(r().CurrentControl, 1);
}

TEST_F(Registry, ControlNumbersCountFromTheWindowsFirstEntry) {
  d.Open({300, 250, 600, 450});
  constexpr Rect kF{320, 300, 380, 320}, kG{400, 300, 460, 320};
  d.Register(kF, 0);
  d.Register(kG);
  d.Dispatch(vexo::kSelectWindow);
  EXPECT_EQ(r().RangeFirst, 6);
  EXPECT_EQ(r().RangeLast, 7);
  EXPECT_EQ(r().RangeBase, 5);
  EXPECT_EQ(HitAt(430, 310), -2);
  // kG is entry 7 and the base is 5, so its control number is 7 - 5 = 2.
  EXPECT_EQ(r().CurrentControl, 2);
  // The only tab stop: Tab and Shift+Tab stay on it; none at all leaves the focus.
  d.Dispatch(vexo::kFocusNext);
  EXPECT_EQ(r().CurrentControl, 2);
  r().HotSpotLeft = kG.left, r().HotSpotTop = kG.top, r().HotSpotRight = kG.right,
  r().HotSpotBottom = kG.bottom;
  EXPECT_EQ(d.Dispatch(vexo::kDisableHotSpot), -2);
  d.Dispatch(vexo::kFocusPrevious);
  EXPECT_EQ(r().CurrentControl, 2);
  EXPECT_EQ(HitAt(430, 310), 0) << "disabled";
  // Enable and disable find their entry by rectangle, and the fields still hold kG from above.
  EXPECT_EQ(d.Dispatch(vexo::kEnableHotSpot), -2);
  EXPECT_EQ(HitAt(430, 310), -2);
  // Window 1's entries are not this window's.
  r().HotSpotLeft = kA.left, r().HotSpotTop = kA.top, r().HotSpotRight = kA.right,
  r().HotSpotBottom = kA.bottom;
  EXPECT_EQ(d.Dispatch(vexo::kDisableHotSpot), 0);
  EXPECT_EQ(r().HotSpotTable[1].enabled, -1);
}

TEST_F(Registry, QueryLeavesTheWindowNumberInTheCommand) {
  r().HotSpotIndex = 2;
  r().NewLeft = 7;
  EXPECT_EQ(d.Dispatch(vexo::kQueryHotSpot), -2);
  EXPECT_EQ(r().HotSpotCommand, 1);
  EXPECT_EQ(r().HotSpotLeft, kB.left);
  EXPECT_EQ(r().HotSpotTop, kB.top);
  EXPECT_EQ(r().HotSpotRight, kB.right);
  EXPECT_EQ(r().HotSpotBottom, kB.bottom);
  EXPECT_EQ(r().NewLeft, 0);
  EXPECT_EQ(r().HotSpotEnabled, -2);
  EXPECT_EQ(r().HotSpotTabStop, -1);
  // Entries run from 1 to 255, so these lie just outside. A failed query leaves the command number
  // standing.
  for (int16_t index : {0, 256}) {
    r().HotSpotIndex = index;
    EXPECT_EQ(d.Dispatch(vexo::kQueryHotSpot), 0);
    EXPECT_EQ(r().HotSpotCommand, vexo::kQueryHotSpot);
  }
}

TEST_F(Registry, JumpAndUnknownCommands) {
  d.k.controls.request.JumpTo = 0;
  EXPECT_EQ(d.Dispatch(vexo::kJumpToControl), 0);
  EXPECT_EQ(d.k.controls.request.JumpTo, 1);
  EXPECT_EQ(r().CurrentControl, 1);
  EXPECT_EQ(r().HotSpotCommand, 0);
  // Control 4 is kD, which Tab skips: a jump does not need a tab stop.
  d.k.controls.request.JumpTo = 4;
  d.Dispatch(vexo::kJumpToControl);
  EXPECT_EQ(r().CurrentControl, 4);
  EXPECT_EQ(d.Dispatch(-13), 0);
  EXPECT_EQ(r().HotSpotCommand, -13);
}

TEST_F(Registry, RemovingFreesTheCurrentWindowsEntries) {
  d.Open({300, 250, 600, 450});
  d.Register({320, 300, 380, 320});
  EXPECT_EQ(d.Dispatch(vexo::kRemoveWindowHotSpots), -2);
  EXPECT_EQ(r().HotSpotTable[6].left, 0);
  EXPECT_EQ(r().HotSpotTable[6].window, 0);
  EXPECT_EQ(r().HotSpotTable[5].window, 1);
  d.Dispatch(vexo::kSelectWindow);
  EXPECT_EQ(r().RangeFirst, 0);
  EXPECT_EQ(r().RangeLast, 0);
}

TEST(RegistryStart, FirstRegistrationSetsTheFocusToOne) {
  Desk d;
  // 9 is a marker: the first entry in an empty table replaces it with 1, a later one leaves it
  // alone.
  d.k.registry.CurrentControl = 9;
  d.Register({10, 10, 20, 20});
  EXPECT_EQ(d.k.registry.CurrentControl, 1);
  d.k.registry.CurrentControl = 9;
  d.Register({30, 10, 40, 20});
  EXPECT_EQ(d.k.registry.CurrentControl, 9);
}

// A press and release at (x, y), seen by the dispatcher once pressed.
int16_t PressAt(Desk& d, int x, int y) {
  // x and y only check the outcome; the movement comes from the steps given to the Desk
  // constructor.
  d.WaitForPress();
  EXPECT_EQ(d.k.mouse.last_x, x);
  EXPECT_EQ(d.k.mouse.last_y, y);
  return d.Dispatch(vexo::kMouseHit);
}

std::vector<Step> PressAndRelease(int x, int y) { return {MoveTo(x, y), Down(), Up()}; }

TEST(RegistrySound, TitleBarOfFixedWindowSounds) {
  Desk d(PressAndRelease(200, 110));
  d.k.windows.request.WinFixed = -1;
  d.Open(kWindow);
  EXPECT_EQ(PressAt(d, 200, 110), 0);
  EXPECT_EQ(d.Sounds(), kErrorTones);
  EXPECT_EQ(d.k.mouse.last_buttons, 0) << "waited for the release";
}

TEST(RegistrySound, CloseZoneOfWindowWithoutCloseBoxSounds) {
  // Close zone with inset 3: 103 < x < 106.
  for (int x : {104, 106}) {
    Desk d(PressAndRelease(x, 110));
    d.k.windows.request.WinNoCloseBox = -1;
    d.k.windows.request.WinFixed = -1;
    d.Open(kWindow);
    PressAt(d, x, 110);
    EXPECT_EQ(d.Sounds(), x == 104 ? kErrorTones : "") << x;
  }
}

TEST(RegistrySound, ClickOutsideSoundsOnlyAboveTheFirstWindow) {
  {
    Desk d(PressAndRelease(50, 50));
    d.Open(kWindow);
    EXPECT_EQ(PressAt(d, 50, 50), 0);
    EXPECT_EQ(d.Sounds(), "");
  }
  {
    Desk d(PressAndRelease(50, 50));
    d.Open(kWindow);
    d.Open({150, 150, 450, 350});
    EXPECT_EQ(PressAt(d, 50, 50), 0);
    EXPECT_EQ(d.Sounds(), kErrorTones);
    EXPECT_EQ(d.k.mouse.last_buttons, 0);
  }
}

}  // namespace
}  // namespace windows_test
