// Text in character cells: glyph pixels, the column check, transparency, the
// hot-key underline, the one-shot TransparentText and clipping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/Kernel.h"
#include "tests/graphics/DrawingFixture.h"

namespace {

using testing_support::DrawingTest;

// The tests draw into the screen and read single pixels back. ExpectCell takes the glyphs and the
// height from the kernel's current font, so a test must select its set before drawing and
// checking.
class Text : public DrawingTest {
 protected:
  // Checks the cell of `code` at (x, y) against the current set: set bits
  // in `foreground`, clear bits in `background` (-1: the colour `kept`).
  void ExpectCell(int x, int y, uint8_t code, int foreground, int background, int kept = 0) {
    const int height = k().font.height;
    for (int row = 0; row < height; ++row)
      for (int bit = 0; bit < 8; ++bit) {
        // A glyph is one byte per row with the leftmost pixel in bit 7. In a set 16 rows high, row
        // 2 of 'A' is byte 65 * 16 + 2 = 1042.
        const bool set = (k().font.glyphs[code * height + row] >> (7 - bit)) & 1;
        const int expected = set ? foreground : background == -1 ? kept : background;
        ASSERT_EQ(Pixel(x + bit, y + row), expected)
            << "cell at " << x << "," << y << " pixel " << bit << "," << row;
      }
  }
};

TEST_F(Text, CellsAreByteAlignedFromTheColumn) {
  int16_t hot_key = 0;
  // Columns count from 1, so column 5 starts at pixel (5 - 1) * 8 = 32. The colour holds the
  // foreground in its low byte and the background in the next: 15 on 1.
  EXPECT_EQ(vexo::DrawTextInCells(k(), 5, 100, "\x01\xC9", hot_key, 15 + 256 * 1), 0);
  ExpectCell(32, 100, 0x01, 15, 1);
  ExpectCell(40, 100, 0xC9, 15, 1);
  EXPECT_EQ(Pixel(31, 105), 0);
  EXPECT_EQ(Pixel(48, 105), 0);
}

TEST_F(Text, ColumnCheckAllowsAtMost80MinusColumnCharacters) {
  // The hot key and TransparentText are both set beforehand, to show that a refused call uses up
  // neither.
  int16_t hot_key = 2;
  k().graphics.TransparentText = -1;
  const std::string text80(80, 'X');
  // Column 1 allows 80 - 1 = 79 characters and column 2 allows 78, so each of these texts is one
  // too long. Column 0 is refused whatever the length.
  EXPECT_EQ(vexo::DrawTextInCells(k(), 1, 0, text80, hot_key, 15), 50);
  EXPECT_EQ(vexo::DrawTextInCells(k(), 0, 0, "X", hot_key, 15), 50);
  EXPECT_EQ(vexo::DrawTextInCells(k(), 2, 0, text80.substr(0, 79), hot_key, 15), 50);
  EXPECT_EQ(hot_key, 2) << "refused calls leave the hot key";
  EXPECT_EQ(k().graphics.TransparentText, -1) << "and TransparentText";
  for (int x = 0; x < 640; ++x)
    for (int y = 0; y < 16; ++y) ASSERT_EQ(Pixel(x, y), 0) << "nothing drawn at " << x << "," << y;

  k().graphics.TransparentText = 0;
  hot_key = 0;
  // The longest text that fits at column 1: 79 cells of 8 pixels cover 0 to 631.
  EXPECT_EQ(vexo::DrawTextInCells(k(), 1, 0, std::string(79, '\xDB'), hot_key, 14), 0);
  EXPECT_EQ(Pixel(0, 5), 14);
  EXPECT_EQ(Pixel(631, 5), 14);
  EXPECT_EQ(Pixel(632, 5), 0) << "the last cell column stays unused";
}

TEST_F(Text, DefaultColoursAndTransparency) {
  k().settings.TextForecolr = 12;
  k().settings.TextBackcolr = 3;
  int16_t hot_key = 0;
  // Colour -1 takes both colours from the settings.
  vexo::DrawTextInCells(k(), 1, 0, "A", hot_key, -1);
  ExpectCell(0, 0, 'A', 12, 3);
  vexo::DrawTextAt(k(), 20, 0, "A", hot_key, -1);
  ExpectCell(20, 0, 'A', 12, 3);

  // A background of 255 leaves the background pixels.
  vexo::FillBox(k(), 0, 40, 100, 60, 6);
  vexo::DrawTextAt(k(), 10, 40, "B", hot_key, 15 + 256 * 255);
  ExpectCell(10, 40, 'B', 15, -1, 6);
  // TransparentText with colour -1 likewise, and is reset.
  k().graphics.TransparentText = -1;
  vexo::DrawTextAt(k(), 30, 40, "C", hot_key, -1);
  ExpectCell(30, 40, 'C', 12, -1, 6);
  EXPECT_EQ(k().graphics.TransparentText, 0);
  // A foreground of 255 draws only the background; both 255 draw nothing.
  vexo::DrawTextAt(k(), 50, 40, "D", hot_key, 255 + 256 * 2);
  // The set bits keep the 6 of the box underneath, which is why 6 is passed as the foreground.
  ExpectCell(50, 40, 'D', 6, 2);
  auto before = vexo::Frame(k()).planes;
  vexo::DrawTextAt(k(), 70, 40, "E", hot_key, 255 + 256 * 255);
  EXPECT_EQ(vexo::Frame(k()).planes, before);
}

TEST_F(Text, CellsAtAnyPixelAndClippedAtTheScreenEdges) {
  int16_t hot_key = 0;
  // 13 is no multiple of 8, so each cell spreads over two bytes of a row. The cells cover pixels
  // 13 to 20 and 21 to 28, and the pixels on both sides must stay 0.
  vexo::DrawTextAt(k(), 13, 7, "\x01W", hot_key, 9 + 256 * 4);
  ExpectCell(13, 7, 0x01, 9, 4);
  ExpectCell(21, 7, 'W', 9, 4);
  EXPECT_EQ(Pixel(12, 10), 0);
  EXPECT_EQ(Pixel(29, 10), 0);

  // The right edge does not wrap into the next row; the bottom edge does not
  // reach the off-screen memory.
  vexo::DrawTextAt(k(), 636, 470, "\xDB\xDB", hot_key, 10);
  // Four pixels of the first cell fit, and the second cell would start at 644, off the screen.
  for (int x = 636; x < 640; ++x) EXPECT_EQ(Pixel(x, 475), 10);
  // A row is 80 bytes, so a write past the end of row 475 would show at the left of row 476.
  for (int x = 0; x < 8; ++x) EXPECT_EQ(Pixel(x, 476), 0);
  // Byte 480 * 80 is the first one below the visible rows. The text would reach row 485 if it were
  // not clipped.
  for (int plane = 0; plane < 4; ++plane) EXPECT_EQ(vexo::Frame(k()).planes[plane][480 * 80], 0);
  // The cell covers x from -5 to 2 and y from -3 to 12, so (2, 12) is its last corner and x = 3
  // lies outside.
  vexo::DrawTextAt(k(), -5, -3, "\xDB", hot_key, 11);
  EXPECT_EQ(Pixel(0, 0), 11);
  EXPECT_EQ(Pixel(2, 12), 11);
  EXPECT_EQ(Pixel(3, 0), 0);
}

TEST_F(Text, TextBetweenColumnsDrawsTheSamePixelsOnlyThere) {
  struct Case {
    // Both bounds belong to the drawn part; first = 230 with last = 229 is the empty one.
    int x, first, last;
  };
  // Aligned and unaligned text, cut inside cells, on byte edges, wider than
  // the text, off the screen's left edge and empty.
  for (const Case c :
       {Case{80, 83, 140}, Case{83, 88, 135}, Case{83, 80, 200}, Case{-5, -20, 30}, Case{200, 230, 229}}) {
    SCOPED_TRACE(testing::Message() << c.x << " from " << c.first << " to " << c.last);
    vexo::FillBox(k(), 0, 60, 639, 100, 3);
    int16_t hot_key = 0;
    vexo::DrawTextAt(k(), static_cast<int16_t>(c.x), 70, "WIDE\xDBTEXT", hot_key, 14 + 256 * 1);
    // The uncut text as DrawTextAt draws it, row by row from y = 60. It is the pattern for the cut
    // one, which must match it between the bounds and leave the box colour 3 elsewhere.
    std::vector<int> whole;
    for (int y = 60; y <= 100; ++y)
      for (int x = 0; x < 640; ++x) whole.push_back(Pixel(x, y));
    vexo::FillBox(k(), 0, 60, 639, 100, 3);
    vexo::DrawTextBetween(k(), static_cast<int16_t>(c.x), 70, "WIDE\xDBTEXT", 14 + 256 * 1,
                          static_cast<int16_t>(c.first), static_cast<int16_t>(c.last));
    for (int y = 60; y <= 100; ++y)
      for (int x = 0; x < 640; ++x) {
        const int expected = x >= c.first && x <= c.last ? whole[(y - 60) * 640 + x] : 3;
        ASSERT_EQ(Pixel(x, y), expected) << x << ", " << y;
      }
  }
  EXPECT_TRUE(PointerShown());
}

TEST_F(Text, HotKeyUnderlinesItsCharacter) {
  struct Case {
    bool in_cells;
    int16_t font;
  };
  for (Case c : {Case{true, 0}, Case{false, 0}, Case{false, 4}, Case{true, 1}}) {
    SCOPED_TRACE(testing::Message() << (c.in_cells ? "in cells" : "at") << ", set " << c.font);
    // The text is drawn without a background, so pixels of the round before would otherwise
    // remain.
    vexo::FillBox(k(), 0, 0, 639, 479, 0);
    vexo::SelectFont(k(), c.font);
    int16_t hot_key = 3;
    // Column 11 starts at pixel 80; 83 makes the cells unaligned.
    const int x0 = c.in_cells ? 80 : 83, y = 50;
    if (c.in_cells)
      vexo::DrawTextInCells(k(), 11, y, "abcde", hot_key, 13 + 256 * 255);
    else
      vexo::DrawTextAt(k(), 83, y, "abcde", hot_key, 13 + 256 * 255);
    // The hot key is used up by the call that draws it, so it has to be set again in each round.
    EXPECT_EQ(hot_key, 0);
    const int row = y + k().settings.UnderlineRow;
    // Key 3 is the 'c', at x0 + 16 to x0 + 23. The cells of 'b' and 'd' are checked too, so a line
    // that is too long or shifted fails. In set 4 the underline is row 8, just below the glyph's
    // rows 0 to 7.
    for (int x = x0 + 8; x < x0 + 32; ++x)
      EXPECT_EQ(Pixel(x, row), x >= x0 + 16 && x < x0 + 24 ? 13 : 0) << x;
  }
}

TEST_F(Text, DrawsWithTheSelectedSet) {
  vexo::SelectFont(k(), 4);
  int16_t hot_key = 0;
  vexo::DrawTextInCells(k(), 1, 0, "\xDB", hot_key, 5);
  // The solid block fills rows 0 to 7 in this set, so a pixel in row 8 would mean that a taller
  // set was used.
  EXPECT_EQ(Pixel(0, 7), 5);
  EXPECT_EQ(Pixel(0, 8), 0);
}

}  // namespace
