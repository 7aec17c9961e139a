// A sample of every drawing primitive on the headless display, each on a
// fresh page of colour 1, read back from its visible page (colour indices,
// pointer left out).
#include <gtest/gtest.h>

#include <string>

#include "kernel/Kernel.h"
#include "tests/graphics/DrawingFixture.h"

namespace {

using testing_support::DrawingTest;

class HeadlessSample : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    vexo::FillBox(k(), 0, 0, 639, 479, 1);
  }
  // The visible page as drawn so far.
  int Page(int x, int y) {
    const std::vector<uint8_t> page = t->machine.VisiblePage();
    EXPECT_EQ(page.size(), 640u * 480u);
    return page[y * 640 + x];
  }
};

TEST_F(HeadlessSample, AOnePixelLine) {
  vexo::DrawLine(k(), 10, 10, 10, 10, 15);
  EXPECT_EQ(Page(10, 10), 15);
  EXPECT_EQ(Page(11, 10), 1);
  EXPECT_EQ(Page(10, 11), 1);
}

// Dotted: pixels 1, 2, 5, 6 from the left end drawn, 3, 4, 7, 8 kept; the
// line style is used once, so the next line is solid.
TEST_F(HeadlessSample, ADottedLineAndTheSolidOneAfterIt) {
  k().graphics.LineStyle = static_cast<int16_t>(0xCCCC);
  vexo::DrawLine(k(), 20, 30, 59, 30, 14);
  vexo::DrawLine(k(), 20, 32, 59, 32, 14);
  for (int n : {1, 2, 5, 6, 9, 10}) EXPECT_EQ(Page(19 + n, 30), 14) << n;
  for (int n : {3, 4, 7, 8}) EXPECT_EQ(Page(19 + n, 30), 1) << n;
  for (int x = 20; x <= 59; ++x) EXPECT_EQ(Page(x, 32), 14) << x;
}

// The XOR outline's sides meet at the corners once each, so the corners
// keep the box's colour; the inside is not touched.
TEST_F(HeadlessSample, AnXorOutlineKeepsItsCorners) {
  vexo::FillBox(k(), 100, 20, 140, 50, 2);
  k().graphics.RasterOp = 3;
  vexo::OutlineBox(k(), 100, 20, 140, 50, 15);
  EXPECT_EQ(Page(140, 20), 2);
  EXPECT_EQ(Page(100, 50), 2);
  EXPECT_EQ(Page(120, 50), 2 ^ 15);
  EXPECT_EQ(Page(110, 20), 2 ^ 15);
  EXPECT_EQ(Page(120, 35), 2);
}

TEST_F(HeadlessSample, ABlockPutBackWithXorClearsItsRectangle) {
  vexo::FillBox(k(), 100, 20, 140, 50, 2);
  vexo::ScreenBlock block;
  vexo::SaveScreenBlock(k(), 100, 20, 109, 21, block);
  vexo::PutScreenBlock(k(), 100, 20, block, 4);
  EXPECT_EQ(Page(100, 20), 0);
  EXPECT_EQ(Page(109, 21), 0);
  EXPECT_EQ(Page(110, 20), 2);
  EXPECT_EQ(Page(100, 22), 2);
}

TEST_F(HeadlessSample, AFilledDisc) {
  vexo::DrawCircle(k(), 220, 60, 30, 12);
  vexo::FloodFill(k(), 220, 60, 12);
  EXPECT_EQ(Page(220, 60), 12);
  EXPECT_EQ(Page(249, 60), 12);
  EXPECT_EQ(Page(252, 60), 1);
}

// The arc from 0 to 90 degrees of the circle from x 280 to 340 below y 30
// (centre (310, 60)): from the right of the centre up to the top.
TEST_F(HeadlessSample, AnArcOfAQuarter) {
  vexo::DrawArc(k(), 280, 30, 340, 11, 0, 90);
  EXPECT_EQ(Page(340, 60), 11);
  EXPECT_EQ(Page(310, 30), 11);
  EXPECT_EQ(Page(280, 60), 1);
}

TEST_F(HeadlessSample, APixel) {
  vexo::SetPixel(k(), 400, 40, 13);
  EXPECT_EQ(Page(400, 40), 13);
  EXPECT_EQ(Page(401, 40), 1);
}

// 79 cells from column 1, the 80th column untouched; the hot key is used.
TEST_F(HeadlessSample, TextInCells) {
  int16_t hot_key = 3;
  vexo::DrawTextInCells(k(), 1, 100, std::string(79, '\xDB'), hot_key, 10 + 256 * 1);
  EXPECT_EQ(Page(0, 100), 10);
  EXPECT_EQ(Page(631, 115), 10);
  EXPECT_EQ(Page(632, 100), 1);
  EXPECT_EQ(hot_key, 0);
}

// The third character underlined, over a background left as it was.
TEST_F(HeadlessSample, TextWithItsHotKeyUnderlined) {
  int16_t hot_key = 3;
  vexo::DrawTextAt(k(), 40, 140, "abcdef", hot_key, 15 + 256 * 255);
  const int underline = 140 + k().settings.UnderlineRow;
  for (int x = 40 + 8; x < 40 + 32; ++x) EXPECT_EQ(Page(x, underline), x >= 56 && x < 64 ? 15 : 1) << x;
}

// The latched copy of 16 pixels by 16 rows from (400, 32) into off-screen
// memory and from there to (480, 200); the source stays.
TEST_F(HeadlessSample, ALatchedCopyThroughOffScreenMemory) {
  vexo::SetPixel(k(), 400, 40, 13);
  vexo::CopyBlockLatched(k(), 50, 32, 2, 16, vexo::kStagingOffset, 0);
  vexo::CopyBlockLatched(k(), 60, 200, 2, 16, vexo::kStagingOffset, 1);
  EXPECT_EQ(Page(480, 208), 13);
  EXPECT_EQ(Page(481, 208), 1);
  EXPECT_EQ(Page(400, 40), 13);
}

}  // namespace
