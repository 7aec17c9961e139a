// BMP pictures: stored and run-length rows, bottom-up and top-down, the
// clipping, and the result codes of refused and damaged files.
#include "tests/graphics/PictureFixture.h"

namespace picture_tests {
namespace {

using picture_writers::BmpOptions;
using picture_writers::EncodeBmp;

// Draws BMP files built in memory and compares the screen and the result code with what the file
// holds. Draw passes the bytes to the shared fixture under a fixed name, and the tests then read
// single pixels or compare a whole picture with Shows.
class BmpTest : public PictureTest {
 protected:
  // The four edges are the part of the screen that may be written, both ends included; ox and oy
  // place the picture's top left corner. The defaults allow the whole 640 x 480 screen.
  int16_t Draw(const Bytes& file, int left = 0, int top = 0, int right = 639, int bottom = 479, int ox = 0,
               int oy = 0) {
    return DrawWith(vexo::DrawBmpFile, "P.BMP", file, left, top, right, bottom, ox, oy);
  }
};

TEST_F(BmpTest, StoredAndRunLengthPicturesDrawAtTheOrigin) {
  struct Case {
    const char* what;
    BmpOptions options;
  };
  // A width of 37 makes the padding matter. Rows are filled up to 4 bytes, so 4 bits take 19 bytes
  // stored as 20, and 1 bit takes 5 stored as 8.
  IndexedImage image = Pattern(37, 23);
  for (const Case& c : {Case{"4 bits", {}}, Case{"4 bits top-down", {.top_down = true}},
                        Case{"run-length", {.run_length = true}}, Case{"1 bit", {.bits = 1}}}) {
    SCOPED_TRACE(c.what);
    Fill(0);
    IndexedImage drawn = image;
    // One bit can hold just colours 0 and 1, so the image is cut down to what such a file can
    // carry. The copy keeps the pattern whole for the other cases.
    if (c.options.bits == 1)
      for (uint8_t& v : drawn.pixels) v &= 1;
    ASSERT_EQ(Draw(EncodeBmp(drawn, c.options), 0, 0, 639, 479, 50, 60), 0);
    EXPECT_TRUE(Shows(drawn, 50, 60, 37, 23));
    // The first column to the right, 50 + 37 = 87, and below it the first row underneath, 60 + 23
    // = 83, must stay untouched.
    EXPECT_EQ(Pixel(87, 60), 0);
    EXPECT_EQ(Pixel(50, 83), 0);
  }
}

TEST_F(BmpTest, OneBitPictureUsesColoursZeroAndOne) {
  Fill(12);
  // 8 x 2, bottom row first: the bottom row 0xF0, the top row 0x81.
  ASSERT_EQ(Draw(BmpFile({.height = 2, .bits = 1}, {0xF0, 0, 0, 0, 0x81, 0, 0, 0}), 0, 0, 639, 479, 0, 0), 0);
  // The highest bit is the leftmost pixel: 0x81 sets the two ends and 0xF0 the left half.
  const int top[8] = {1, 0, 0, 0, 0, 0, 0, 1}, bottom[8] = {1, 1, 1, 1, 0, 0, 0, 0};
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(Pixel(x, 0), top[x]) << x;
    EXPECT_EQ(Pixel(x, 1), bottom[x]) << x;
  }
  EXPECT_EQ(Pixel(8, 0), 12);
}

TEST_F(BmpTest, RunLengthEscapesEndRowsJumpAndEndThePicture) {
  Fill(9);
  // 8 x 3. Row 0 (the bottom): 4 pixels of 1 2, literal 3 4 5, end of row.
  // Row 1: end of row at once. Row 2: jump 2 right and 0 down, 2 pixels of
  // 7, end of picture. Then a run that must not be read.
  const Bytes data = {4, 0x12, 0, 3, 0x34, 0x50, 0, 0, 0, 0, 0, 2, 2, 0, 2, 0x77, 0, 1, 8, 0xEE};
  ASSERT_EQ(Draw(BmpFile({.height = 3, .compression = 2}, data), 0, 0, 639, 479, 10, 20), 0);
  // Listed from the top of the screen, so the file's rows appear in reverse. A 9 is background
  // that the data skipped, such as the last pixel of the bottom row, where 4 + 3 = 7 pixels were
  // given.
  const int rows[3][8] = {{9, 9, 7, 7, 9, 9, 9, 9}, {9, 9, 9, 9, 9, 9, 9, 9}, {1, 2, 1, 2, 3, 4, 5, 9}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Pixel(10 + x, 20 + y), rows[y][x]) << x << ", " << y;

  // A jump that moves down a row.
  Fill(9);
  const Bytes down = {0, 2, 3, 1, 1, 0x66, 0, 1};
  ASSERT_EQ(Draw(BmpFile({.height = 3, .compression = 2}, down), 0, 0, 639, 479, 10, 20), 0);
  // The jump goes 3 right and one row on in the file, which is one row higher on the screen: from
  // (10, 22) to (13, 21).
  EXPECT_EQ(Pixel(13, 21), 6);
  EXPECT_EQ(Pixel(12, 21), 9);
  EXPECT_EQ(Pixel(13, 22), 9);
}

TEST_F(BmpTest, RunsMayReachSixteenPixelsPastTheRowButNoFurther) {
  Fill(9);
  // The picture is 8 wide, so 8 + 16 = 24 is the longest run accepted. The part beyond the width
  // is dropped, as the untouched pixel at 8 shows.
  EXPECT_EQ(Draw(BmpFile({.compression = 2}, {24, 0x33, 0, 1}), 0, 0, 639, 479, 0, 0), 0);
  EXPECT_EQ(Pixel(7, 0), 3);
  EXPECT_EQ(Pixel(8, 0), 9);
  EXPECT_EQ(Draw(BmpFile({.compression = 2}, {25, 0x33, 0, 1})), -6);
  // A literal of 25 is refused for its length before its data is read. Otherwise the missing bytes
  // would give -1.
  EXPECT_EQ(Draw(BmpFile({.compression = 2}, {0, 25, 0x12})), -6);
}

TEST_F(BmpTest, OnlyTheRectangleIsWritten) {
  Fill(0);
  const IndexedImage image = Pattern(30, 30);
  for (BmpOptions options : {BmpOptions{}, BmpOptions{.run_length = true}}) {
    // Left and right are given in reverse, 20 and 9, and must be put in order. The picture covers
    // 5 to 34 both ways, so it is cut on all four sides.
    ASSERT_EQ(Draw(EncodeBmp(image, options), 20, 18, 9, 31, 5, 5), 0);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        const bool inside = x >= 9 && x <= 20 && y >= 18 && y <= 31;
        ASSERT_EQ(Pixel(x, y), inside ? image.At(x - 5, y - 5) : 0) << x << ", " << y;
      }
  }
}

TEST_F(BmpTest, WhollyOffTheScreenDrawsNothing) {
  const Bytes file = EncodeBmp(Pattern(20, 20));
  Fill(4);
  // A rectangle off the screen is no error: the result is 0, and the nearest pixels on the screen
  // keep their colour.
  EXPECT_EQ(Draw(file, 640, 10, 700, 30, 640, 10), 0);
  EXPECT_EQ(Draw(file, -40, -40, -1, -1, -40, -40), 0);
  EXPECT_EQ(Draw(file, 0, 480, 639, 500, 0, 480), 0);
  EXPECT_EQ(Pixel(639, 10), 4);
  EXPECT_EQ(Pixel(0, 0), 4);
  EXPECT_EQ(Pixel(0, 479), 4);
}

TEST_F(BmpTest, ResultCodes) {
  // A full row of the 8 pixel wide test picture at 4 bits, which needs no padding. Height 2 with
  // this one row therefore ends too early.
  const Bytes row = {0x12, 0x34, 0x56, 0x78};
  struct Case {
    const char* what;
    Bytes file;
    int16_t result;
  };
  const Case cases[] = {
      {"4 bits", BmpFile({}, row), 0},
      {"longer header", BmpFile({.info_bytes = 108}, row), 0},
      {"colours used", BmpFile({.colours_used = 3}, row), 0},
      {"signature", Bytes{'B', 'A', 0, 0}, -3},
      {"width 0", BmpFile({.width = 0}, row), -4},
      {"width 1201", BmpFile({.width = 1201}, row), -4},
      {"height 0", BmpFile({.height = 0}, row), -4},
      {"8 bits", BmpFile({.bits = 8}, Bytes(8, 1)), -5},
      {"24 bits", BmpFile({.bits = 24}, Bytes(24, 1)), -5},
      {"compression 1", BmpFile({.compression = 1}, row), -5},
      {"compression 3", BmpFile({.compression = 3}, row), -5},
      {"core header", BmpFile({.info_bytes = 12}, row), -5},
      {"ends in the header", Bytes{'B', 'M', 0, 0, 0, 0, 0}, -1},
      {"ends in the rows", BmpFile({.height = 2}, row), -1},
      {"run-length ends early", BmpFile({.height = 2, .compression = 2}, {2, 0x11, 0, 0}), -1},
  };
  for (const Case& c : cases) EXPECT_EQ(Draw(c.file), c.result) << c.what;
  // A file that cannot be found gives a positive code, apart from the negative ones for its
  // contents.
  EXPECT_EQ(vexo::DrawBmpFile(t.k, "NONE.BMP", 0, 0, 639, 479, 0, 0), 102);
}

TEST_F(BmpTest, DamagedFilesEndWithAnAllowedResult) {
  for (BmpOptions options : {BmpOptions{}, BmpOptions{.run_length = true}, BmpOptions{.bits = 1}}) {
    const Bytes whole = EncodeBmp(Pattern(50, 40), options);
    // Cuts the file at every fifth length, starting with an empty file.
    for (std::size_t size = 0; size < whole.size(); size += 5) {
      const int16_t result = Draw(Bytes(whole.begin(), whole.begin() + static_cast<long>(size)));
      EXPECT_TRUE(result == -1 || result == 0) << size << ": " << result;
    }
    // Starts behind the two signature bytes, so the damage reaches the header, the colours and the
    // rows instead of ending at once with -3.
    for (std::size_t at = 2; at < whole.size(); at += 3) {
      Bytes flipped = whole;
      flipped[at] ^= 0xA5;
      // At x = 600 a picture 50 wide runs past the right edge, so the clipping is at work while
      // damaged data is drawn.
      const int16_t result = Draw(flipped, 0, 0, 639, 479, 600, 440);
      EXPECT_TRUE(result >= -6 && result <= 0) << at << ": " << result;
    }
  }
}

TEST_F(BmpTest, PictureControlDrawsAtTheRectanglesCornerWithItsFrame) {
  Fill(0);
  const IndexedImage image = Pattern(16, 8);
  std::string name = Put("P.BMP", EncodeBmp(image));
  // The rectangle takes 10 x 4 pixels of the 16 x 8 picture. The frame is drawn one pixel outside
  // it, so its right edge is at 111 and its bottom edge at 54.
  ASSERT_EQ(vexo::ShowPicture(t.k, name, 101, 50, 110, 53, -1, 15), 0);
  EXPECT_TRUE(Shows(image, 101, 50, 10, 4));
  EXPECT_EQ(Pixel(111, 50), 15) << "the frame's right edge";
  EXPECT_EQ(Pixel(103, 54), 15) << "the frame's bottom edge";
  EXPECT_EQ(Pixel(103, 49), 15) << "the frame's top edge";
  EXPECT_EQ(t.k.mouse.show_level, 0);
}

}  // namespace
}  // namespace picture_tests
