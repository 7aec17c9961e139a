// Lines and boxes: end points, the dotted pattern, raster operations, the
// one-shot options, the XOR corner rule, clipping and the pointer rule.
#include <gtest/gtest.h>

#include "kernel/Kernel.h"
#include "tests/graphics/DrawingFixture.h"

namespace {

using testing_support::DrawingTest;

// Draws through the kernel and reads single pixels back. Line style and raster operation are
// kernel fields that a drawing call uses once and resets, so a test sets them immediately before
// the call they are meant for.
class LinesAndBoxes : public DrawingTest {
 protected:
  // Pixels of a row segment that have the colour.
  int CountInRow(int y, int x1, int x2, int colour) {
    // Both ends count, so a full row from 0 to 50 gives 51; each comparison adds 1 or 0.
    int count = 0;
    for (int x = x1; x <= x2; ++x) count += Pixel(x, y) == colour;
    return count;
  }
};

TEST_F(LinesAndBoxes, LineOfEqualPointsSetsOnePixel) {
  vexo::DrawLine(k(), 10, 10, 10, 10, 12);
  for (int y = 8; y <= 12; ++y)
    for (int x = 8; x <= 12; ++x) EXPECT_EQ(Pixel(x, y), x == 10 && y == 10 ? 12 : 0) << x << "," << y;
}

TEST_F(LinesAndBoxes, LineIncludesBothEndPointsOnePixelPerStep) {
  struct Case {
    int x1, y1, x2, y2;
  };
  // A flat line, the same line from its other end, a steep line going up and a vertical one. The
  // first has dx 9 and dy 3 and must set 10 pixels; the third has dx 3 and dy 20 and must set 21.
  for (Case c : {Case{20, 20, 29, 23}, Case{29, 23, 20, 20}, Case{50, 60, 53, 40}, Case{70, 70, 70, 90}}) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
    // The count below covers the whole area, so the line of the previous case has to be wiped
    // first.
    vexo::FillBox(k(), 0, 0, 100, 100, 0);
    vexo::DrawLine(k(), c.x1, c.y1, c.x2, c.y2, 9);
    EXPECT_EQ(Pixel(c.x1, c.y1), 9);
    EXPECT_EQ(Pixel(c.x2, c.y2), 9);
    const int dx = std::abs(c.x2 - c.x1), dy = std::abs(c.y2 - c.y1);
    int set = 0;
    for (int y = 0; y <= 100; ++y) set += CountInRow(y, 0, 100, 9);
    EXPECT_EQ(set, std::max(dx, dy) + 1);
    // One pixel per step along the longer axis.
    if (dx >= dy)
      for (int x = std::min(c.x1, c.x2); x <= std::max(c.x1, c.x2); ++x) {
        // The right total could still hide a gap in one column and a double pixel in another, so
        // each column is counted by itself.
        int in_column = 0;
        for (int y = 0; y <= 100; ++y) in_column += Pixel(x, y) == 9;
        EXPECT_EQ(in_column, 1) << x;
      }
    else
      for (int y = std::min(c.y1, c.y2); y <= std::max(c.y1, c.y2); ++y)
        EXPECT_EQ(CountInRow(y, 0, 100, 9), 1) << y;
  }
}

TEST_F(LinesAndBoxes, DottedLinePatternStartsAtTheLeftEndAndLastsOneLine) {
  for (bool right_to_left : {false, true}) {
    SCOPED_TRACE(right_to_left ? "drawn right to left" : "drawn left to right");
    vexo::FillBox(k(), 0, 0, 200, 20, 3);
    // 0xCCCC is 1100 four times over, two pixels on and two off. The field is a signed 16-bit
    // value, hence the cast.
    k().graphics.LineStyle = static_cast<int16_t>(0xCCCC);
    if (right_to_left)
      vexo::DrawLine(k(), 139, 10, 100, 10, 14);
    else
      vexo::DrawLine(k(), 100, 10, 139, 10, 14);
    // Pixels 1, 2, 5, 6, 9, 10 ... counted from the left end get the colour.
    for (int n = 1; n <= 40; ++n) EXPECT_EQ(Pixel(99 + n, 10), (n - 1) % 4 < 2 ? 14 : 3) << "pixel " << n;
    // The style is back to -1, all sixteen bits set, which is a solid line; the next line proves
    // it with 40 unbroken pixels.
    EXPECT_EQ(k().graphics.LineStyle, -1);
    vexo::DrawLine(k(), 100, 12, 139, 12, 14);
    EXPECT_EQ(CountInRow(12, 100, 139, 14), 40);
  }
}

TEST_F(LinesAndBoxes, RasterOperationsCombineLinesAndAreOneShot) {
  struct Case {
    int16_t op;
    int expected;  // colour 6 on screen combined with 5
  };
  // 6 is binary 110 and 5 is 101: operation 1 ANDs them to 100, 2 ORs them to 111 and 3 XORs them
  // to 011.
  for (Case c : {Case{1, 4}, Case{2, 7}, Case{3, 3}}) {
    vexo::FillBox(k(), 0, 0, 50, 10, 6);
    // Both options are set inside the loop because each line resets them.
    k().graphics.RasterOp = c.op;
    k().graphics.LineStyle = static_cast<int16_t>(0xCCCC);  // combined lines are solid
    vexo::DrawLine(k(), 0, 5, 50, 5, 5);
    EXPECT_EQ(CountInRow(5, 0, 50, c.expected), 51) << c.op;
    EXPECT_EQ(k().graphics.RasterOp, 0);
    EXPECT_EQ(k().graphics.LineStyle, -1);
    vexo::DrawLine(k(), 0, 6, 50, 6, 5);
    EXPECT_EQ(CountInRow(6, 0, 50, 5), 51) << "the next line replaces";
  }
}

TEST_F(LinesAndBoxes, XorOutlineTwiceRestoresOnceKeepsCorners) {
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) vexo::SetPixel(k(), x, y, (x + y) % 16);
  // This is a copy of the planes, not a reference, so it keeps the state before drawing for the
  // last comparison.
  auto before = vexo::Frame(k()).planes;
  // A corner lies on two edges and so is XORed twice: (10, 10) holds 4, becomes 11 and is 4 again.
  k().graphics.RasterOp = 3;
  vexo::OutlineBox(k(), 10, 10, 40, 30, 15);
  for (auto [x, y] : {std::pair{10, 10}, {40, 10}, {10, 30}, {40, 30}})
    EXPECT_EQ(Pixel(x, y), (x + y) % 16) << "corner " << x << "," << y;
  for (auto [x, y] : {std::pair{25, 10}, {25, 30}, {10, 20}, {40, 20}})
    EXPECT_EQ(Pixel(x, y), ((x + y) % 16) ^ 15) << "edge " << x << "," << y;
  EXPECT_EQ(Pixel(25, 20), (25 + 20) % 16) << "inside";
  // The first outline used up the operation; without setting it again the second would replace
  // pixels instead of restoring them.
  k().graphics.RasterOp = 3;
  vexo::OutlineBox(k(), 10, 10, 40, 30, 15);
  EXPECT_EQ(vexo::Frame(k()).planes, before);
}

TEST_F(LinesAndBoxes, FilledBoxCoversEdgesAndResetsTheFlag) {
  int16_t fill = -1;
  k().graphics.LineStyle = static_cast<int16_t>(0xCCCC);  // ignored when filling
  // The corners come in reverse order, right before left and lower before upper; the box must
  // still cover columns 13 to 45 and rows 21 to 33.
  vexo::DrawBox(k(), 45, 33, 13, 21, 10, fill);
  EXPECT_EQ(fill, 0);
  EXPECT_EQ(k().graphics.LineStyle, -1);
  // The loops reach one pixel beyond the box on each side to catch an edge that is off by one.
  for (int y = 20; y <= 34; ++y)
    for (int x = 12; x <= 46; ++x)
      EXPECT_EQ(Pixel(x, y), x >= 13 && x <= 45 && y >= 21 && y <= 33 ? 10 : 0) << x << "," << y;

  fill = 5;  // any other value outlines
  vexo::DrawBox(k(), 60, 60, 70, 70, 2, fill);
  EXPECT_EQ(fill, 0);
  EXPECT_EQ(Pixel(60, 65), 2);
  EXPECT_EQ(Pixel(65, 65), 0);
}

TEST_F(LinesAndBoxes, DottedOutlinePatternRunsOnFromEdgeToEdge) {
  // Edges top, bottom, left, right, 10 pixels each: pattern pixels 1-10,
  // 11-20, 21-30, 31-40; 0xF000 sets pixels 1-4, 17-20 and 33-36.
  k().graphics.LineStyle = static_cast<int16_t>(0xF000);
  // On the bottom edge column x takes pattern pixel 11 + x, so pixels 17-20 fall on columns 6 to
  // 9. On the right edge row y takes pixel 31 + y, so 33-36 fall on rows 2 to 5. The left edge
  // gets 21-30, none of them set.
  vexo::OutlineBox(k(), 0, 0, 9, 9, 7);
  for (int x = 0; x <= 9; ++x) {
    EXPECT_EQ(Pixel(x, 0), x <= 3 ? 7 : 0) << "top " << x;
    EXPECT_EQ(Pixel(x, 9), x >= 6 ? 7 : 0) << "bottom " << x;
  }
  // Rows 0 and 9 are left out since their end pixels also belong to the top and bottom edges,
  // which have set (0, 0) and (9, 9).
  for (int y = 1; y <= 8; ++y) {
    EXPECT_EQ(Pixel(0, y), 0) << "left " << y;
    EXPECT_EQ(Pixel(9, y), y >= 2 && y <= 5 ? 7 : 0) << "right " << y;
  }
}

TEST_F(LinesAndBoxes, PrimitivesClipToTheScreen) {
  auto& frame = vexo::Frame(k());
  // A row is 80 bytes and the page has 480 rows, so this is the first byte after the last row; the
  // marker must outlive the drawing.
  frame.planes[0][480 * 80] = 0x5A;  // off-screen memory just below the page
  vexo::FillBox(k(), -20, -20, 700, 600, 9);
  vexo::DrawLine(k(), -100, 479, 900, 479, 4);
  // The line spans 60000 rows, more than a signed 16-bit number can hold, and still must fill just
  // the column on the screen.
  vexo::DrawLine(k(), 639, -30000, 639, 30000, 4);
  EXPECT_EQ(Pixel(0, 0), 9);
  EXPECT_EQ(Pixel(639, 0), 4);
  EXPECT_EQ(Pixel(0, 479), 4);
  EXPECT_EQ(Pixel(638, 478), 9);
  EXPECT_EQ(frame.planes[0][480 * 80], 0x5A);
  for (int plane = 1; plane < 4; ++plane) EXPECT_EQ(frame.planes[plane][480 * 80], 0);

  // Mode 9 has 350 rows, so a box down to row 400 has to stop at row 349.
  StartScreen(9);
  vexo::FillBox(k(), 0, 300, 639, 400, 9);
  EXPECT_EQ(Pixel(0, 349), 9);
  EXPECT_EQ(Pixel(0, 350), 0);
}

TEST_F(LinesAndBoxes, PointerHiddenByTheCallerStaysHidden) {
  ASSERT_TRUE(PointerShown());
  vexo::DrawLine(k(), 0, 0, 10, 10, 1);
  vexo::FillBox(k(), 0, 0, 10, 10, 1);
  EXPECT_TRUE(PointerShown());
  vexo::HideMouse(k());
  vexo::DrawLine(k(), 0, 0, 10, 10, 1);
  vexo::OutlineBox(k(), 0, 0, 10, 10, 1);
  EXPECT_FALSE(PointerShown());
  // With this flag set, drawing must neither show the pointer nor hide it a second time: the
  // single ShowMouse below has to be enough to bring it back.
  k().graphics.MouseAlreadyHidden = -1;
  vexo::DrawLine(k(), 0, 0, 10, 10, 1);
  EXPECT_FALSE(PointerShown());
  vexo::ShowMouse(k());
  EXPECT_TRUE(PointerShown());
}

}  // namespace
