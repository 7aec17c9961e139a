/*
 * Checks how opening and closing windows moves the focus, recolours frames and puts back what a
 * window covered. Each test builds its own Desk, so window numbers start again at 1. Checks read
 * the kernel's window table and hot-spot registry, then single pixels or the whole visible page,
 * compared with an earlier copy.
 */
#include <gtest/gtest.h>

#include "tests/windows/WindowDesk.h"

namespace windows_test {
namespace {

using testing_support::KeyChar;

// The two rectangles overlap at x 200 to 400, y 150 to 300. The point (150, 250) lies only in the
// first, (450, 350) only in the second and (300, 250) in both; the pixel checks depend on this.
constexpr Rect kFirst{100, 100, 400, 300};
constexpr Rect kSecond{200, 150, 500, 400};
// DB is the solid block of code page 437, so x 245 hits text colour whatever the font's shapes.
const std::string kBlocks = "\xDB\xDB";  // title text at x 242 ... 257 in the first window

TEST(WindowStack, CloseGivesTheFocusBackAndRedrawsTheWindowBelowActive) {
  Desk d;
  const auto& s = d.s;
  d.Open(kFirst, kBlocks);
  d.Register({120, 140, 180, 160});
  d.Register({120, 170, 180, 190});
  d.Register({120, 200, 180, 220});
  d.Dispatch(vexo::kSelectWindow);
  // Differs from the 1 set for the second window, so the 2 read after the close must be the
  // restored value.
  d.k.registry.CurrentControl = 2;

  d.Open(kSecond);
  EXPECT_EQ(d.k.windows.CurrentWindow, 2);
  EXPECT_EQ(d.k.windows.table.SavedControls[1], 2);
  // The first window is shown inactive; its client is left alone.
  EXPECT_EQ(d.Pixel(101, 200), s.InActBordercolr);
  EXPECT_EQ(d.Pixel(130, 110), s.InActTitlebarcolr);
  EXPECT_EQ(d.Pixel(245, 110), s.InActTitlebartextcolr);
  EXPECT_EQ(d.Pixel(150, 250), s.ActDialogBoxcolr);
  d.Register({220, 240, 280, 260});
  d.Dispatch(vexo::kSelectWindow);
  d.k.registry.CurrentControl = 1;

  vexo::CloseWindow(d.k);
  EXPECT_EQ(d.k.windows.CurrentWindow, 1);
  EXPECT_EQ(d.k.registry.CurrentControl, 2);
  EXPECT_EQ(d.k.registry.RangeFirst, 1);
  EXPECT_EQ(d.k.registry.RangeLast, 3);
  // The first window's hot spots took entries 1 to 3, so entry 4 was the second window's.
  EXPECT_EQ(d.k.registry.HotSpotTable[4].window, 0);
  EXPECT_EQ(d.Pixel(101, 200), s.Bordercolr);
  EXPECT_EQ(d.Pixel(130, 110), s.Titlebarcolr);
  EXPECT_EQ(d.Pixel(245, 110), s.Titlebartextcolr);
  // The area under the second window is back.
  EXPECT_EQ(d.Pixel(450, 350), d.desk_colour);
  EXPECT_EQ(d.Pixel(300, 250), s.ActDialogBoxcolr);

  // The number is given out again.
  d.Open(kSecond);
  EXPECT_EQ(d.k.windows.CurrentWindow, 2);
}

TEST(WindowStack, UntitledWindowShowsAnEmptyBarOnceRedrawn) {
  Desk d;
  d.Open(kFirst, "");
  auto text_pixels = [&](int colour) {
    int n = 0;
    for (int x = 124; x <= 394; ++x) n += d.Pixel(x, 112) == colour;
    return n;
  };
  EXPECT_GT(text_pixels(d.s.Titlebartextcolr), 0) << "\"NO Title\"";
  // Starts at y 200 and leaves row 112 uncovered, so a count of 0 means the bar was redrawn
  // without text.
  d.Open({300, 200, 600, 450});
  EXPECT_EQ(text_pixels(d.s.InActTitlebartextcolr), 0);
}

TEST(WindowStack, PopWithNoWindowOpenStaysOnTheDeskTop) {
  Desk d;
  // Entry 0 belongs to the desk-top; a value other than 0 makes the restore visible.
  d.k.windows.table.SavedControls[0] = 4;
  const std::vector<uint8_t> before = d.Page();
  int16_t pop = -1;
  EXPECT_EQ(vexo::StackWindow(d.k, 0, 0, 0, 0, pop), 0);
  EXPECT_EQ(pop, 0);
  EXPECT_EQ(d.k.windows.CurrentWindow, 0);
  EXPECT_EQ(d.k.registry.CurrentControl, 4);
  EXPECT_TRUE(d.Page() == before);
}

TEST(WindowStack, SevenWindowsAndTheEighthRefused) {
  // The refusal's message box is looked at, then answered with Enter.
  const Captures frames;
  Desk d({frames.Capture("box"), KeyChar('\r')});
  for (int i = 0; i < vexo::kMaxWindows; ++i) {
    const int16_t x = static_cast<int16_t>(20 * i);
    ASSERT_EQ(d.Open({x, x, static_cast<int16_t>(x + 300), static_cast<int16_t>(x + 200)}), 0);
  }
  EXPECT_EQ(d.k.windows.CurrentWindow, 7);
  const std::vector<uint8_t> seven = d.Page();
  EXPECT_EQ(d.Open({300, 200, 600, 450}), vexo::kWindowRefused);
  EXPECT_EQ(d.k.windows.CurrentWindow, 7);
  EXPECT_EQ(d.k.windows.OverflowShowing, 0);
  // The box's own request, closed at its rectangle.
  EXPECT_EQ(d.k.windows.request.WinLeft, 104);
  EXPECT_EQ(d.k.windows.request.WinBottom, 320);
  EXPECT_TRUE(d.Page() == seven);
  // The box was window 8, over window 7 shown inactive.
  EXPECT_EQ(d.k.windows.table.WinLefts[8], 104);
  EXPECT_EQ(d.k.windows.table.WinTitles[8], "Screen Overflow ERROR!");
  const std::vector<uint8_t> box = frames.Page("box");
  EXPECT_EQ(Desk::At(box, 105, 240), d.s.Bordercolr);
  // Window 7 starts at 20 x 6 = 120, so x 121 is in its left frame.
  EXPECT_EQ(Desk::At(box, 121, 140), d.s.InActBordercolr);
  EXPECT_EQ(Desk::At(d.Page(), 121, 140), d.s.Bordercolr);
}

TEST(WindowStack, ClosingEveryWindowInReverseRestoresThePage) {
  Desk d;
  // A desk-top with something on it in every colour.
  for (int i = 0; i < 16; ++i) vexo::DrawLine(d.k, 0, 30 * i, 639, 479 - 30 * i, i);
  const std::vector<uint8_t> before = d.Page();
  struct Style {
    Rect rect;
    int16_t border, client, no_title;
  };
  // Seven windows are the most the kernel opens; an eighth entry would fail the assertion in the
  // loop.
  for (Style w : {Style{{0, 0, 639, 479}, 0, 0, 0},
                  {{3, 5, 301, 207}, -1, -1, 0},
                  {{64, 80, 584, 356}, 0, -2, 0},
                  {{333, 17, 621, 401}, 5, 0, -1},
                  {{1, 250, 638, 478}, 0, -1, 0},
                  {{100, 100, 140, 130}, 0, 0, 0},
                  {{250, 50, 500, 470}, -1, 0, 0}}) {
    vexo::WindowRequest& r = d.k.windows.request;
    // Open leaves these fields as they are, so all three are set each time, or the previous
    // window's style would carry over.
    r.WinBorderStyle = w.border;
    r.WinClientStyle = w.client;
    r.WinNoTitleBar = w.no_title;
    ASSERT_EQ(d.Open(w.rect), 0);
  }
  while (d.k.windows.CurrentWindow > 0) vexo::CloseWindow(d.k);
  EXPECT_TRUE(d.Page() == before);
}

}  // namespace
}  // namespace windows_test
