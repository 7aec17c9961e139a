// The window's scale and place from the display's usable area and the frame
// round the window.
#include <gtest/gtest.h>

#include "platform/sdl/Sdl.h"

namespace {

using platform::sdl::kAssumedFrame;
using platform::sdl::PlaceWindow;
using platform::sdl::WindowFrame;

struct PlacementCase {
  const char* name;
  SDL_Rect usable;
  WindowFrame frame;
  int requested;
  int scale, x, y;
  bool lowered;
};

void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.name; }

class WindowPlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P(WindowPlacement, LargestScaleThatFitsWithItsFrameCentredInTheUsableArea) {
  const PlacementCase& c = GetParam();
  const platform::sdl::WindowPlacement place = PlaceWindow(c.usable, c.frame, c.requested);
  EXPECT_EQ(place.scale, c.scale);
  EXPECT_EQ(place.x, c.x);
  EXPECT_EQ(place.y, c.y);
  EXPECT_EQ(place.lowered, c.lowered);
  // Where the window fits, all of it and its frame lie in the usable area.
  const int width = 640 * place.scale, height = 480 * place.scale;
  if (width + c.frame.left + c.frame.right <= c.usable.w &&
      height + c.frame.top + c.frame.bottom <= c.usable.h) {
    EXPECT_GE(place.x - c.frame.left, c.usable.x);
    EXPECT_GE(place.y - c.frame.top, c.usable.y);
    EXPECT_LE(place.x + width + c.frame.right, c.usable.x + c.usable.w);
    EXPECT_LE(place.y + height + c.frame.bottom, c.usable.y + c.usable.h);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Displays, WindowPlacement,
    testing::Values(
        // 960 rows and a title bar fit 1024.
        PlacementCase{"Sxga", {0, 0, 1280, 1024}, kAssumedFrame, 0, 2, 0, 56, false},
        PlacementCase{"SxgaAskedForThree", {0, 0, 1280, 1024}, kAssumedFrame, 3, 2, 0, 56, true},
        PlacementCase{"SxgaAskedForOne", {0, 0, 1280, 1024}, kAssumedFrame, 1, 1, 320, 296, false},
        // Width allows 6, height 4.
        PlacementCase{"Uhd", {0, 0, 3840, 2160}, kAssumedFrame, 0, 4, 640, 144, false},
        PlacementCase{"UhdAskedForThree", {0, 0, 3840, 2160}, kAssumedFrame, 3, 3, 960, 384, false},
        // A panel at the top takes 27 rows; 2x would need 1008 of 741.
        PlacementCase{"LaptopWithPanel", {0, 27, 1366, 741}, kAssumedFrame, 0, 1, 363, 181, false},
        // The frame the window manager reports: 1282 x 998 outside.
        PlacementCase{"FullHdWithReportedFrame", {0, 0, 1920, 1080}, {37, 1, 1, 1}, 0, 2, 320, 78, false},
        PlacementCase{"SecondDisplay", {1920, 0, 1280, 1024}, kAssumedFrame, 0, 2, 1920, 56, false},
        PlacementCase{"NeverAboveEight", {0, 0, 8000, 8000}, kAssumedFrame, 0, 8, 1440, 2104, false},
        // Smaller than the screen: scale 1 from the area's top.
        PlacementCase{"TooSmallForOne", {100, 50, 800, 500}, kAssumedFrame, 0, 1, 180, 98, false}),
    [](const testing::TestParamInfo<PlacementCase>& param_info) { return param_info.param.name; });

}  // namespace
