/*
 * Checks the whole-number scale and centring margins that FitPicture gives for various window
 * sizes.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/PictureArea.h"

namespace {

TEST(PictureArea, ThePictureTakesTheLargestWholeScaleThatFitsCentred) {
  struct Case {
    int width, height;
    int scale, left, top;
  } const cases[] = {
      {640, 480, 1, 0, 0},   {1280, 960, 2, 0, 0}, {1276, 997, 1, 318, 258},  {1280, 1024, 2, 0, 32},
      {2560, 1920, 4, 0, 0}, {1281, 960, 2, 0, 0}, {2552, 1994, 3, 316, 277}, {600, 400, 1, -20, -40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    // At 2552 x 1994, scale 4 would need 2560 columns, so it is 3 and left is (2552 - 1920) / 2 =
    // 316.
    const platform::PictureLayout layout = platform::FitPicture(c.width, c.height);
    EXPECT_EQ(layout.scale, c.scale);
    EXPECT_EQ(layout.left, c.left);
    EXPECT_EQ(layout.top, c.top);
  }
}

}  // namespace
