// A sample of every drawing primitive on the headless display, read back
// from its visible page (colour indices, pointer left out).
#include <gtest/gtest.h>

#include <string>

#include "kernel/Kernel.h"
#include "tests/graphics/DrawingFixture.h"

namespace {

using testing_support::DrawingTest;

class HeadlessSample : public DrawingTest {
 protected:
  int Page(int x, int y) { return page[y * 640 + x]; }
  std::vector<uint8_t> page;
};

TEST_F(HeadlessSample, EveryPrimitiveLeavesItsPixels) {
  vexo::FillBox(k(), 0, 0, 639, 479, 1);

  vexo::DrawLine(k(), 10, 10, 10, 10, 15);
  k().graphics.LineStyle = static_cast<int16_t>(0xCCCC);
  vexo::DrawLine(k(), 20, 30, 59, 30, 14);
  vexo::DrawLine(k(), 20, 32, 59, 32, 14);

  vexo::FillBox(k(), 100, 20, 140, 50, 2);
  k().graphics.RasterOp = 3;
  vexo::OutlineBox(k(), 100, 20, 140, 50, 15);

  vexo::DrawCircle(k(), 220, 60, 30, 12);
  vexo::FloodFill(k(), 220, 60, 12);
  vexo::DrawArc(k(), 280, 30, 340, 11, 0, 90);
  vexo::SetPixel(k(), 400, 40, 13);

  int16_t hot_key = 3;
  vexo::DrawTextInCells(k(), 1, 100, std::string(79, '\xDB'), hot_key, 10 + 256 * 1);
  hot_key = 3;
  vexo::DrawTextAt(k(), 40, 140, "abcdef", hot_key, 15 + 256 * 255);

  vexo::ScreenBlock block;
  vexo::SaveScreenBlock(k(), 100, 20, 109, 21, block);
  vexo::PutScreenBlock(k(), 100, 20, block, 4);
  vexo::CopyBlockLatched(k(), 50, 32, 2, 16, vexo::kStagingOffset, 0);
  vexo::CopyBlockLatched(k(), 60, 200, 2, 16, vexo::kStagingOffset, 1);

  page = t->machine.VisiblePage();
  ASSERT_EQ(page.size(), 640u * 480u);

  // The one-pixel line.
  EXPECT_EQ(Page(10, 10), 15);
  EXPECT_EQ(Page(11, 10), 1);
  EXPECT_EQ(Page(10, 11), 1);
  // Dotted: pixels 1, 2, 5, 6 from the left end drawn, 3, 4, 7, 8 kept; the next line solid.
  for (int n : {1, 2, 5, 6, 9, 10}) EXPECT_EQ(Page(19 + n, 30), 14) << n;
  for (int n : {3, 4, 7, 8}) EXPECT_EQ(Page(19 + n, 30), 1) << n;
  for (int x = 20; x <= 59; ++x) EXPECT_EQ(Page(x, 32), 14) << x;
  // The XOR outline keeps its corners; the block put back with XOR cleared its rectangle.
  EXPECT_EQ(Page(140, 20), 2);
  EXPECT_EQ(Page(100, 50), 2);
  EXPECT_EQ(Page(120, 50), 2 ^ 15);
  EXPECT_EQ(Page(100, 20), 0);
  EXPECT_EQ(Page(109, 21), 0);
  EXPECT_EQ(Page(110, 20), 2 ^ 15);
  EXPECT_EQ(Page(120, 35), 2);
  // The filled disc and the arc from 0 to 90 degrees.
  EXPECT_EQ(Page(220, 60), 12);
  EXPECT_EQ(Page(249, 60), 12);
  EXPECT_EQ(Page(252, 60), 1);
  EXPECT_EQ(Page(340, 60), 11);
  EXPECT_EQ(Page(310, 30), 11);
  EXPECT_EQ(Page(280, 60), 1);
  EXPECT_EQ(Page(400, 40), 13);
  // 79 cells from column 1, the 80th column untouched; the third character underlined.
  EXPECT_EQ(Page(0, 100), 10);
  EXPECT_EQ(Page(631, 115), 10);
  EXPECT_EQ(Page(632, 100), 1);
  EXPECT_EQ(hot_key, 0);
  const int underline = 140 + k().settings.UnderlineRow;
  for (int x = 40 + 8; x < 40 + 32; ++x) EXPECT_EQ(Page(x, underline), x >= 56 && x < 64 ? 15 : 1) << x;
  // The latched copy of 16 pixels by 16 rows from (400, 32) to (480, 200).
  EXPECT_EQ(Page(480, 208), 13);
  EXPECT_EQ(Page(481, 208), 1);
  EXPECT_EQ(Page(400, 40), 13);
}

}  // namespace
