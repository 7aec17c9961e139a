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
        // Openbox's frame: twice would take 1282 columns of 1280; four times
        // 2562 of 2560.
        PlacementCase{"SxgaOpenboxFrame", {0, 0, 1280, 1024}, {20, 1, 5, 1}, 0, 1, 320, 279, false},
        PlacementCase{"QsxgaOpenboxFrame", {0, 0, 2560, 2048}, {20, 1, 5, 1}, 0, 3, 320, 311, false},
        PlacementCase{"SecondDisplay", {1920, 0, 1280, 1024}, kAssumedFrame, 0, 2, 1920, 56, false},
        PlacementCase{"NeverAboveEight", {0, 0, 8000, 8000}, kAssumedFrame, 0, 8, 1440, 2104, false},
        // Smaller than the screen: scale 1 from the area's top.
        PlacementCase{"TooSmallForOne", {100, 50, 800, 500}, kAssumedFrame, 0, 1, 180, 98, false}),
    [](const testing::TestParamInfo<PlacementCase>& param_info) { return param_info.param.name; });

}  // namespace

namespace {

using platform::FitPicture;
using platform::PictureLayout;
using platform::sdl::FrameFits;

// The screen's area in a window of the size the window manager gave.
struct AreaCase {
  const char* name;
  int width, height;
  int scale, left, top;
};

void PrintTo(const AreaCase& c, std::ostream* out) { *out << c.name; }

class AreaInTheWindow : public testing::TestWithParam<AreaCase> {};

TEST_P(AreaInTheWindow, LargestWholeScaleCentredBetweenBars) {
  const AreaCase& c = GetParam();
  const PictureLayout area = FitPicture(c.width, c.height);
  EXPECT_EQ(area.scale, c.scale);
  EXPECT_EQ(area.left, c.left);
  EXPECT_EQ(area.top, c.top);
}

INSTANTIATE_TEST_SUITE_P(Sizes, AreaInTheWindow,
                         testing::Values(AreaCase{"AsAsked", 1280, 960, 2, 0, 0},
                                         // A maximized window under a 37-row title bar on 1280 x 1024.
                                         AreaCase{"Maximized", 1280, 987, 2, 0, 13},
                                         // A tile four pixels short of twice: once, centred.
                                         AreaCase{"TileJustShortOfTwice", 1276, 970, 1, 318, 245},
                                         AreaCase{"FullScreenSxga", 1280, 1024, 2, 0, 32},
                                         AreaCase{"FullScreenUhd", 3840, 2160, 4, 640, 120},
                                         // Smaller than the screen: its middle.
                                         AreaCase{"SmallerThanTheScreen", 500, 300, 1, -70, -90},
                                         AreaCase{"NeverAboveEight", 8000, 8000, 8, 1440, 2080}),
                         [](const testing::TestParamInfo<AreaCase>& param_info) {
                           return param_info.param.name;
                         });

TEST(FrameFits, OnlyWhereEveryEdgeOfTheFrameIsInTheUsableArea) {
  const SDL_Rect usable{0, 0, 1280, 1024};
  const WindowFrame frame{20, 1, 5, 1};
  EXPECT_TRUE(FrameFits(usable, frame, {320, 279, 640, 480}));
  EXPECT_TRUE(FrameFits(usable, frame, {1, 20, 1278, 999}));                    // touching every edge
  EXPECT_FALSE(FrameFits(usable, frame, {0, 76, 1280, 960}));                   // the side borders off
  EXPECT_FALSE(FrameFits(usable, frame, {1, 76, 640, 960}));                    // the bottom border off
  EXPECT_FALSE(FrameFits(usable, frame, {320, 19, 640, 480}));                  // the title bar's top row off
  EXPECT_FALSE(FrameFits({1920, 0, 1280, 1024}, frame, {320, 279, 640, 480}));  // another display
}

}  // namespace
