// Circles and arcs (round in both modes, counter-clockwise from 3 o'clock,
// raster operations through SetRasterOp) and the flood fill.
#include <gtest/gtest.h>

#include <cmath>

#include "kernel/Kernel.h"
#include "tests/graphics/DrawingFixture.h"

namespace {

using testing_support::DrawingTest;

// Draws circles, arcs and fills on the fixture's kernel and judges them by reading pixels back.
// Single pixels are checked where the shape must or must not pass, and CountColour, whose bounds
// are inclusive, checks areas. The raster operation tests draw the same outline twice and expect
// the screen to return to its earlier state. Drawing state lives in the kernel, so statements
// within a test depend on their order.
class CirclesAndFill : public DrawingTest {
 protected:
  int CountColour(int colour, int x1 = 0, int y1 = 0, int x2 = 639, int y2 = 479) {
    int count = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) count += Pixel(x, y) == colour;
    return count;
  }
};

TEST_F(CirclesAndFill, CircleOutlineIsRoundAndOnePixelWide) {
  vexo::DrawCircle(k(), 320, 240, 50, 14);
  for (auto [x, y] : {std::pair{370, 240}, {270, 240}, {320, 190}, {320, 290}}) EXPECT_EQ(Pixel(x, y), 14);
  EXPECT_EQ(Pixel(320, 240), 0);
  // The scan leaves 10 pixels around the radius of 50, so stray pixels just outside the outline
  // are caught too. The expected count is about 262, give or take 40.
  int on_outline = 0;
  for (int y = 180; y <= 300; ++y)
    for (int x = 260; x <= 380; ++x)
      if (Pixel(x, y) == 14) {
        ++on_outline;
        EXPECT_NEAR(std::hypot(x - 320, y - 240), 50, 1.0) << x << "," << y;
      }
  // About the circumference, not a thick ring.
  EXPECT_NEAR(on_outline, 2 * 3.14159 * 50 / 1.2, 40);
  // Four rows from the centre the outline is still almost vertical, since sqrt(2500 - 16) is 49.8,
  // so a single pixel is expected in each row.
  for (int y = 236; y <= 244; ++y)
    EXPECT_EQ(CountColour(14, 360, y, 380, y), 1) << "one pixel wide at row " << y;
}

TEST_F(CirclesAndFill, CircleOn640x350IsScaledToLookRound) {
  // Replaces the kernel that SetUp started in mode 12, so a reference taken from k() before this
  // call would dangle.
  StartScreen(9);
  vexo::DrawCircle(k(), 320, 175, 60, 11);
  // 4:3 over 640 x 350: rows are 480 / 350 times as tall as columns are wide.
  const int vertical = static_cast<int>(std::lround(60 * 350.0 / 480.0));
  EXPECT_EQ(Pixel(380, 175), 11);
  EXPECT_EQ(Pixel(260, 175), 11);
  EXPECT_EQ(Pixel(320, 175 - vertical), 11);
  EXPECT_EQ(Pixel(320, 175 + vertical), 11);
  // The vertical radius is 43.75, rounded to 44, which puts the top at row 131. An unscaled circle
  // would reach row 115 and be counted here.
  EXPECT_EQ(CountColour(11, 318, 100, 322, 175 - vertical - 1), 0);
}

TEST_F(CirclesAndFill, ArcsRunCounterClockwiseFromThreeOClock) {
  struct Case {
    float start, end;
    bool right, top, left, bottom;
  };
  // The four flags stand for the points at 0, 90, 180 and 270 degrees, ends included. An end below
  // the start wraps through 0, so 300 to 60 passes only the right point.
  const Case cases[] = {{0, 90, true, true, false, false},
                        {60, 200, false, true, true, false},
                        {240, 340, false, false, false, true},
                        {300, 60, true, false, false, false},
                        {0, 360, true, true, true, true},
                        // A negative start keeps its first pixel, as the same positive angle does.
                        {-90, 0, true, false, false, true},
                        {270, 0, true, false, false, true},
                        {-180, -90, false, false, true, true},
                        {180, 270, false, false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " to " << c.end);
    // Clears the previous case's arc, which would otherwise satisfy or spoil the checks below.
    vexo::FillBox(k(), 0, 0, 300, 300, 0);
    // The circle inscribed in (100, 100)-(160, ...): radius 30, centre (130, 130).
    vexo::DrawArc(k(), 100, 100, 160, 12, c.start, c.end);
    EXPECT_EQ(Pixel(160, 130) == 12, c.right);
    EXPECT_EQ(Pixel(130, 100) == 12, c.top);
    EXPECT_EQ(Pixel(100, 130) == 12, c.left);
    EXPECT_EQ(Pixel(130, 160) == 12, c.bottom);
  }
}

TEST_F(CirclesAndFill, CirclesHonourRasterOpWithoutResettingIt) {
  for (int y = 150; y <= 250; ++y) vexo::DrawLine(k(), 150, y, 250, y, y % 16);
  auto before = vexo::Frame(k()).planes;
  k().graphics.RasterOp = 3;
  vexo::DrawCircle(k(), 200, 200, 40, 15);
  EXPECT_EQ(k().graphics.RasterOp, 3);
  // The row colour is 200 % 16 = 8, and 8 ^ 15 = 7. Symmetric halves of the circle meet at this
  // pixel; combining it twice would leave 8.
  EXPECT_EQ(Pixel(240, 200), (200 % 16) ^ 15);
  vexo::DrawCircle(k(), 200, 200, 40, 15);
  EXPECT_EQ(vexo::Frame(k()).planes, before) << "each outline pixel combined once";
  EXPECT_EQ(k().graphics.circle_raster_op, 0);

  // With RasterOp back at 0, the XOR below can come only from SetRasterOp.
  k().graphics.RasterOp = 0;
  vexo::SetRasterOp(k(), 3);
  vexo::DrawArc(k(), 160, 160, 240, 15, 0, 360);
  // The second arc undoes the first only if the operation outlasts one drawing call.
  vexo::DrawArc(k(), 160, 160, 240, 15, 0, 360);
  EXPECT_EQ(vexo::Frame(k()).planes, before);
  EXPECT_EQ(k().graphics.circle_raster_op, 3) << "SetRasterOp stays until the next";
}

TEST_F(CirclesAndFill, FloodFillStopsAtACircleOfTheFillColour) {
  vexo::DrawLine(k(), 0, 300, 639, 300, 6);  // other colours do not bound
  vexo::DrawCircle(k(), 200, 300, 40, 14);
  vexo::FloodFill(k(), 200, 300, 14);
  // The first two points lie on the line of colour 6, which the fill must paint over. (172, 328)
  // is 39.6 pixels from the centre, just within the radius of 40.
  for (auto [x, y] : {std::pair{200, 300}, {235, 300}, {200, 265}, {172, 328}}) EXPECT_EQ(Pixel(x, y), 14);
  for (auto [x, y] : {std::pair{245, 300}, {200, 255}, {155, 345}, {0, 0}}) EXPECT_NE(Pixel(x, y), 14);
  EXPECT_EQ(Pixel(300, 300), 6);
  EXPECT_TRUE(PointerShown());
}

TEST_F(CirclesAndFill, FloodFillCoversTheWholeScreenWithoutRecursion) {
  // A comb of teeth makes many runs; the fill must still reach every pixel.
  for (int x = 4; x < 636; x += 4) vexo::DrawLine(k(), x, x % 8 ? 0 : 8, x, x % 8 ? 471 : 479, 3);
  // Alternate teeth leave 8 rows open at the bottom and at the top, so from (1, 1) the fill must
  // wind down and up past every tooth to reach the right edge.
  vexo::FloodFill(k(), 1, 1, 9);
  EXPECT_EQ(CountColour(9) + CountColour(3), 640 * 480);
  EXPECT_EQ(Pixel(639, 479), 9);

  auto before = vexo::Frame(k()).planes;
  vexo::FloodFill(k(), 5, 5, 9);   // the start already has the fill colour
  vexo::FloodFill(k(), -1, 5, 2);  // off the screen
  EXPECT_EQ(vexo::Frame(k()).planes, before);
}

}  // namespace
