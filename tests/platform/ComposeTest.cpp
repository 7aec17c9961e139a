// From planes to what the user sees: plane bits to colour indices and the
// pointer's masks.
#include <gtest/gtest.h>

#include "platform/Compose.h"
#include "tests/platform/ScreenFixtures.h"

namespace {

using platform::FrameBuffer;
using platform::PointerView;
using testing_support::FourCasePointer;
using testing_support::RandomFrame;

// Colour index of a pixel straight from the plane bits.
int PlaneIndex(const FrameBuffer& frame, int x, int y) {
  int index = 0;
  for (int plane = 0; plane < 4; ++plane)
    if ((frame.planes[plane][y * 80 + x / 8] >> (7 - x % 8)) & 1) index |= 1 << plane;
  return index;
}

TEST(Compose, RowIndicesFollowThePlaneBits) {
  const auto frame = RandomFrame();
  const std::vector<uint8_t> indices = platform::VisibleIndices(*frame, 480);
  for (int y : {0, 1, 240, 479})
    for (int x = 0; x < 640; ++x) ASSERT_EQ(indices[y * 640 + x], PlaneIndex(*frame, x, y)) << x << "," << y;
}

TEST(Compose, PointerMasksGiveTheFourLooks) {
  std::vector<uint8_t> screen(640 * 480, 6);
  platform::ComposePointer(screen, 480, FourCasePointer(102, 50));
  // The hot spot (column 2) lies on x 102, so column 0 is x 100.
  EXPECT_EQ(screen[50 * 640 + 100], 6);
  EXPECT_EQ(screen[50 * 640 + 101], 0);
  EXPECT_EQ(screen[50 * 640 + 102], 15);
  EXPECT_EQ(screen[50 * 640 + 103], 6 ^ 15);
  EXPECT_EQ(screen[50 * 640 + 104], 6);
  EXPECT_EQ(screen[51 * 640 + 101], 6);

  std::vector<uint8_t> hidden(640 * 480, 6);
  PointerView invisible = FourCasePointer(102, 50);
  invisible.visible = false;
  platform::ComposePointer(hidden, 480, invisible);
  EXPECT_EQ(hidden, std::vector<uint8_t>(640 * 480, 6));
}

TEST(Compose, PointerIsClippedAtTheScreenEdges) {
  std::vector<uint8_t> screen(640 * 350, 6);
  PointerView pointer = FourCasePointer(1, 0);  // column 0 at x -1
  pointer.shape.screen_mask.fill(0);            // every other row black
  pointer.shape.screen_mask[0] = 0b1001'1111'1111'1111;
  platform::ComposePointer(screen, 350, pointer);
  EXPECT_EQ(screen[0], 0);   // column 1
  EXPECT_EQ(screen[1], 15);  // column 2
  EXPECT_EQ(platform::PointerRows(pointer, 350).last, 16);

  pointer.x = 639 + 2 - 15;  // column 15 on the last pixel
  pointer.y = 345;
  std::vector<uint8_t> corner(640 * 350, 6);
  platform::ComposePointer(corner, 350, pointer);
  EXPECT_EQ(corner[349 * 640 + 639], 0);
  const platform::RowSpan rows = platform::PointerRows(pointer, 350);
  EXPECT_EQ(rows.first, 345);
  EXPECT_EQ(rows.last, 350);
}

}  // namespace
