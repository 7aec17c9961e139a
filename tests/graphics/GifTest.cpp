// GIF pictures: the main paths, interlacing, clipping and the result codes
// of refused and damaged files.
#include "tests/graphics/PictureFixture.h"

namespace picture_tests {
namespace {

using picture_writers::EncodeGif;
using picture_writers::GifOptions;

// Draws GIF files, made by an encoder or byte by byte, and checks both the result code and the
// pixels on screen. Draw hands the bytes to the fixture with a clipping rectangle and an origin
// for the picture. The encoder serves the tests of placement, interlacing and clipping, while
// With, Header and Image assemble small files whose every byte is known, as the result codes
// require. The last tests feed in cut, altered and junk data.
class GifTest : public PictureTest {
 protected:
  int16_t Draw(const Bytes& file, int left = 0, int top = 0, int right = 639, int bottom = 479, int ox = 0,
               int oy = 0) {
    return DrawWith(vexo::DrawGifFile, "P.GIF", file, left, top, right, bottom, ox, oy);
  }
};

TEST_F(GifTest, ImagesDrawAtTheOriginPlusTheirPosition) {
  struct Case {
    const char* what;
    GifOptions options;
  };
  const IndexedImage image = Pattern(67, 45);
  for (const Case& c :
       {Case{"plain", {}}, Case{"interlaced", {.interlaced = true}},
        Case{"two-bit codes", {.table_bits = 1, .code_bits = 2}}, Case{"eight-bit codes", {.code_bits = 8}},
        Case{"placed in its screen", {.image_left = 5, .image_top = 9}}}) {
    SCOPED_TRACE(c.what);
    // Blanks the screen so that the previous case's picture cannot pass for this one.
    Fill(0);
    IndexedImage drawn = image;
    // One table bit means 2 << 1 = 4 colours, so the pixels are reduced to 0 to 3 before they are
    // encoded and compared.
    if (c.options.table_bits == 1)
      for (uint8_t& v : drawn.pixels) v &= 3;
    ASSERT_EQ(Draw(EncodeGif(drawn, c.options), 0, 0, 639, 479, 100, 200), 0);
    EXPECT_TRUE(Shows(drawn, 100 + c.options.image_left, 200 + c.options.image_top, 67, 45));
  }
}

// Interlacing stores these 13 rows in the order 0, 8, 4, 12, 2, 6, 10, then the odd ones. The
// colours 1 to 13 identify each row and differ from a blank 0.
TEST_F(GifTest, InterlacedRowsLandInTheirOwnRows) {
  IndexedImage rows(3, 13);
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 3; ++x) rows.At(x, y) = static_cast<uint8_t>(y + 1);
  ASSERT_EQ(Draw(EncodeGif(rows, {.interlaced = true}), 0, 0, 639, 479, 8, 8), 0);
  for (int y = 0; y < 13; ++y) EXPECT_EQ(Pixel(9, 8 + y), y + 1) << "row " << y;
}

TEST_F(GifTest, TransparentColourIsPaintedLikeAnyOther) {
  Fill(9);
  const IndexedImage image = Pattern(16, 16);
  // The top left pixel's own colour is declared transparent, so a decoder that honoured the
  // extension would leave the background 9 there.
  ASSERT_EQ(Draw(EncodeGif(image, {.transparency_extension = true, .transparent_index = image.At(0, 0)})), 0);
  EXPECT_TRUE(Shows(image, 0, 0, 16, 16));
}

TEST_F(GifTest, OnlyTheRectangleIsWritten) {
  Fill(0);
  const IndexedImage image = Pattern(40, 40);
  for (bool interlaced : {false, true}) {
    // The corners are passed in reverse, right and bottom first, and must still mean columns 14 to
    // 25 and rows 12 to 27. With the origin at (10, 10), screen pixel (14, 12) shows picture pixel
    // (4, 2).
    ASSERT_EQ(Draw(EncodeGif(image, {.interlaced = interlaced}), 25, 27, 14, 12, 10, 10), 0);
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) {
        const bool inside = x >= 14 && x <= 25 && y >= 12 && y <= 27;
        ASSERT_EQ(Pixel(x, y), inside ? image.At(x - 10, y - 10) : 0) << x << ", " << y;
      }
  }
}

TEST_F(GifTest, ImagesReachingTheScreenEdgeAreCutAtIt) {
  const IndexedImage image = Pattern(64, 32);
  ASSERT_EQ(Draw(EncodeGif(image), -100, -100, 1000, 1000, 600, 460), 0);
  // The rectangle reaches past the screen, so the screen edge does the cutting: 640 - 600 = 40
  // columns and 480 - 460 = 20 rows remain.
  EXPECT_TRUE(Shows(image, 600, 460, 40, 20));
  ASSERT_EQ(Draw(EncodeGif(image), -100, -100, 1000, 1000, -10, -5), 0);
  EXPECT_EQ(Pixel(0, 0), image.At(10, 5));
}

Bytes With(const Bytes& head, const Bytes& rest) {
  Bytes out;
  out.reserve(head.size() + rest.size());
  out.insert(out.end(), head.begin(), head.end());
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

// Builds the 13 header bytes and, if wanted, a table of 2 << table_bits colours at 3 bytes apiece:
// 12 bytes for 1, 48 for 3. The size bits stay in the flags even without a table, which the case
// of 32 colours relies on.
Bytes Header(int table_bits, bool global_table = true) {
  const uint8_t flags = static_cast<uint8_t>((global_table ? 0x80 : 0) | table_bits);
  return With({'G', 'I', 'F', '8', '7', 'a', 4, 0, 1, 0, flags, 0, 0},
              Bytes(global_table ? 3 * (2 << table_bits) : 0, 0x40));
}

// A 4 x 1 image descriptor at (0, 0) with the given flags, then 2-bit LZW.
Bytes Image(uint8_t flags, const Bytes& lzw) { return With({0x2C, 0, 0, 0, 0, 4, 0, 1, 0, flags, 2}, lzw); }

// Pixels 1 2 3 0: clear (4), 1, 2, 3 in 3 bits; the table then reaches 8
// entries, so 0 and the end (5) follow in 4 bits; packed from bit 0 up.
const Bytes kFourPixels = {3, 0x8C, 0x06, 0x05, 0x00, 0x3B};

TEST_F(GifTest, SmallPictureIsDecodedFromHandMadeCodes) {
  ASSERT_EQ(Draw(With(Header(1), Image(0, kFourPixels)), 0, 0, 639, 479, 4, 4), 0);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(4 + x, 4), (x + 1) % 4) << x;
}

TEST_F(GifTest, ResultCodes) {
  const Bytes& lzw = kFourPixels;
  const Bytes bad_code = {1, 0x3C, 0x00};  // clear, then 7 while the next free entry is 6
  const Bytes table = Header(3);
  struct Case {
    const char* what;
    Bytes file;
    int16_t result;
  };
  // The codes fall into groups: -1 when the file ends early, -2 for bad code data, -3 for the
  // signature, -4 for more than 16 colours and -5 for a block or image that is not accepted. The
  // byte 0x3B is the GIF end mark, here met before any image, and the too wide image has 0x0600 =
  // 1536 columns.
  const Case cases[] = {
      {"small picture", With(Header(1), Image(0, lzw)), 0},
      {"no global table", With(Header(3, false), Image(0, lzw)), 0},
      {"extensions skipped",
       With(Header(1), With({0x21, 0xFE, 3, 'a', 'b', 'c', 2, 'd', 'e', 0}, Image(0, lzw))), 0},
      {"signature", With({'G', 'I', 'X'}, Image(0, lzw)), -3},
      {"256 colours", With(Header(7), Image(0, lzw)), -4},
      {"32 colours without a table", With(Header(4, false), Image(0, lzw)), -4},
      {"local table", With(Header(1), Image(0x80, lzw)), -5},
      {"unknown block", With(Header(1), {0x3B}), -5},
      {"too wide", With(Header(1), {0x2C, 0x00, 0x06, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x8C, 0x16, 0}), -5},
      {"code out of range", With(Header(1), Image(0, bad_code)), -2},
      {"code size 12", With(Header(1), {0x2C, 0, 0, 0, 0, 4, 0, 1, 0, 0, 12, 1, 0, 0}), -2},
      {"ends in the header", Bytes{'G', 'I', 'F', '8'}, -1},
      {"ends in the table", Bytes(table.begin(), table.end() - 1), -1},
      {"ends in an extension", With(Header(1), {0x21, 0xFE, 3, 'a'}), -1},
      {"ends in the data", With(Header(1), {0x2C, 0, 0, 0, 0, 4, 0, 1, 0, 0, 2, 3, 0x8C}), -1},
      {"data ends before the pixels", With(Header(1), {0x2C, 0, 0, 0, 0, 4, 0, 1, 0, 0, 2, 1, 0x8C, 0}), -1},
  };
  for (const Case& c : cases) EXPECT_EQ(Draw(c.file), c.result) << c.what;
  // Calls the decoder directly, because Draw always supplies a file. A missing file gives a
  // positive code, apart from the negative ones for bad contents.
  EXPECT_EQ(vexo::DrawGifFile(t.k, "NONE.GIF", 0, 0, 639, 479, 0, 0), 102);
}

TEST_F(GifTest, DamagedFilesEndWithAnAllowedResult) {
  const Bytes whole = EncodeGif(Pattern(120, 90), {.interlaced = true});
  // Starts with an empty file. A result of 0 is allowed because a cut after the last pixel's data
  // loses nothing that is drawn.
  for (std::size_t size = 0; size < whole.size(); size += 7) {
    const int16_t result = Draw(Bytes(whole.begin(), whole.begin() + static_cast<long>(size)));
    EXPECT_TRUE(result == -1 || result == 0) << size << ": " << result;
  }
  // Skips the 13 header bytes and 48 bytes for a table of 16 colours, so the damage falls on what
  // follows. Each round alters one byte of a fresh copy; which code results depends on the byte,
  // so only the range is checked.
  for (std::size_t at = 13 + 48; at < whole.size(); at += 11) {
    Bytes flipped = whole;
    flipped[at] ^= 0x5A;
    const int16_t result = Draw(flipped);
    EXPECT_TRUE(result >= -5 && result <= 0) << at << ": " << result;
  }
}

TEST_F(GifTest, WhollyOffTheScreenDrawsNothing) {
  // Junk would give -3 if it were read, so 0 shows that the rectangle is tested before the
  // signature. Column 640 is the first one past the right edge.
  EXPECT_EQ(Draw(Bytes{'j', 'u', 'n', 'k'}, 640, 0, 700, 100), 0);
  EXPECT_EQ(Draw(Bytes{'j', 'u', 'n', 'k'}, -50, -50, -1, 479), 0);
}

}  // namespace
}  // namespace picture_tests
