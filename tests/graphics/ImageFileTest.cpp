// "qxIH" images and icon files drawn at a point, and what GetLastImageInfo
// reports after them.
#include "tests/graphics/PictureFixture.h"
#include "tools/writers/ByteOutput.h"

namespace picture_tests {
namespace {

using picture_writers::Put16;

// A "qxIH" file holding a 10 x 2 screen block: row 0 colour 9, row 1 colour 6.
Bytes BlockImageFile(int version, int kind = 3) {
  // The block is two words of width and height, then for each row four planes of two bytes each: 4
  // + 2 * 4 * 2 = 20 bytes.
  Bytes block;
  Put16(block, 10);
  Put16(block, 2);
  for (int colour : {9, 6})
    for (int p = 0; p < 4; ++p) {
      // The shift binds before the mask, so bit p of the colour fills plane p: 9 is binary 1001
      // and sets planes 0 and 3, 6 is 0110 and sets planes 1 and 2.
      const uint8_t bits = colour >> p & 1 ? 0xFF : 0x00;
      block.push_back(bits);
      // Ten pixels leave two for the second byte, in its top two bits; the other six bits are
      // padding and stay 0.
      block.push_back(bits & 0xC0);
    }
  Bytes out{'q', 'x', 'I', 'H'};
  Put16(out, version);
  Put16(out, kind);
  Put16(out, 0);
  Put16(out, 10);
  Put16(out, 2);
  // The data size is stored in words, not bytes: 20 / 2 = 10.
  Put16(out, static_cast<int>(block.size() / 2));
  // The fields end at byte 16; zeros pad the header so that the block starts at byte 32, which the
  // too_wide case below relies on.
  out.resize(32, 0);
  out.insert(out.end(), block.begin(), block.end());
  return out;
}

class ImageFileTest : public PictureTest {};

TEST_F(ImageFileTest, BlockImageIsDrawnAsACopyWhateverTheActionAndHandsBackActionZero) {
  for (int16_t given : {0, 7, -1}) {
    SCOPED_TRACE(given);
    // The ground is painted anew for each action, in a colour the block does not hold, so the
    // checks just past its right and lower edges can tell that nothing spilled over.
    Fill(5);
    std::string name = Put("IMAGE.ICN", BlockImageFile(100));
    int16_t action = given;
    ASSERT_EQ(vexo::DrawImageFile(t.k, name, 30, 40, action), 0);
    EXPECT_EQ(action, 0);
    for (int x = 30; x < 40; ++x) {
      EXPECT_EQ(Pixel(x, 40), 9) << x;
      EXPECT_EQ(Pixel(x, 41), 6) << x;
    }
    EXPECT_EQ(Pixel(40, 40), 5);
    EXPECT_EQ(Pixel(30, 42), 5);
  }
  int16_t width = 0, height = 0, kind = 0;
  vexo::GetLastImageInfo(t.k, width, height, kind);
  EXPECT_EQ(width, 10);
  EXPECT_EQ(height, 2);
  EXPECT_EQ(kind, 3);
}

TEST_F(ImageFileTest, BlockImageActionXorCombinesWithTheScreen) {
  Fill(15);
  std::string name = Put("IMAGE.ICN", BlockImageFile(100));
  // Action 4 XORs: 15 ^ 9 is 6 and 15 ^ 6 is 9, so the two rows show each other's stored colour
  // and a plain copy could not pass.
  int16_t action = 4;
  ASSERT_EQ(vexo::DrawImageFile(t.k, name, 0, 0, action), 0);
  EXPECT_EQ(Pixel(0, 0), 15 ^ 9);
  EXPECT_EQ(Pixel(9, 1), 15 ^ 6);
}

TEST_F(ImageFileTest, RefusedBlockImagesDrawNothing) {
  Bytes truncated = BlockImageFile(100);
  // One byte short is enough for a refusal, because the block's width and height still call for
  // all 20 bytes.
  truncated.pop_back();
  Bytes too_wide = BlockImageFile(100);
  // Byte 32 is the low byte of the block's own width, so 10 becomes 200; the width in the file
  // header, at byte 10, still says 10.
  too_wide[32] = 200;  // the block claims more pixels than it holds
  struct Case {
    const char* what;
    Bytes file;
    int16_t result;
  };
  for (const Case& c : {Case{"version 99", BlockImageFile(99), 54}, Case{"truncated", truncated, 54},
                        Case{"block larger than its data", too_wide, 54}}) {
    SCOPED_TRACE(c.what);
    Fill(5);
    std::string name = Put("BAD.ICN", c.file);
    int16_t action = 3;
    EXPECT_EQ(vexo::DrawImageFile(t.k, name, 0, 0, action), c.result);
    // A refused file leaves the caller's action as it was, whereas a block that is drawn sets it
    // to 0.
    EXPECT_EQ(action, 3);
    EXPECT_EQ(Pixel(0, 0), 5);
    EXPECT_EQ(t.k.mouse.show_level, 0);
  }
}

TEST_F(ImageFileTest, NamesThatFindNothing) {
  int16_t action = 0;
  // A blank name counts as no picture and returns 0, not the error 53 of a name that has no file.
  std::string empty = "  ";
  EXPECT_EQ(vexo::DrawImageFile(t.k, empty, 0, 0, action), 0);
  std::string missing = " MISSING.ICN ";
  EXPECT_EQ(vexo::DrawImageFile(t.k, missing, 0, 0, action), 53);
  EXPECT_EQ(missing, "MISSING.ICN");
  // Read by the block header's offsets, bytes 6, 10 and 12 give kind 7, width 33 and height 44.
  // The file ends after 13 bytes, so the height has only its low byte.
  std::string other = Put("OTHER.ICN", Bytes{'G', 'I', 'F', '8', '9', 'a', 7, 0, 0, 0, 33, 0, 44});
  EXPECT_EQ(vexo::DrawImageFile(t.k, other, 0, 0, action), 55);
  // The fields of the first bytes of the last file opened.
  int16_t width = 0, height = 0, kind = 0;
  vexo::GetLastImageInfo(t.k, width, height, kind);
  EXPECT_EQ(width, 33);
  EXPECT_EQ(height, 44);
  EXPECT_EQ(kind, 7);
}

// The right half of row 0 and the left quarter of row 31 are transparent
// (stored as 0, as icons store them); elsewhere the stored values by column
// are 0 (black) in columns 0 ... 3, then 7, 8 and the column's own number.
bool IconTransparent(int x, int y) { return (y == 0 && x >= 16) || (y == 31 && x < 8); }
uint8_t IconValue(int x, int y) {
  // Transparent pixels store 0 just as the black columns do, so only the mask tells them apart.
  // From column 16 on the value is the column modulo 16: column 20 stores 4, column 31 stores 15.
  return static_cast<uint8_t>(IconTransparent(x, y) ? 0 : x < 4 ? 0 : x < 8 ? 7 : x < 12 ? 8 : x % 16);
}

TEST_F(ImageFileTest, IconDrawsThroughItsMaskWithGreysExchanged) {
  Fill(3);
  std::string name = Put("ICON/QXINFO.ICN", IconFile(IconValue, IconTransparent));
  int16_t action = 2;
  ASSERT_EQ(vexo::DrawImageFile(t.k, name, 100, 50, action), 0);
  EXPECT_EQ(action, 2);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const uint8_t v = IconValue(x, y);
      // Transparent pixels keep the ground colour 3, and stored 7 and 8 change places on the
      // screen. Columns 23 and 24 store 7 and 8 as well, so the exchange is also checked outside
      // the grey bands.
      const int expected = IconTransparent(x, y) ? 3 : v == 7 ? 8 : v == 8 ? 7 : v;
      ASSERT_EQ(Pixel(100 + x, 50 + y), expected) << "icon pixel " << x << ", " << y;
    }
  EXPECT_EQ(Pixel(132, 50), 3);
  EXPECT_EQ(Pixel(100, 82), 3);

  int16_t width = 0, height = 0, kind = 0;
  vexo::GetLastImageInfo(t.k, width, height, kind);
  EXPECT_EQ(width, 32);
  EXPECT_EQ(height, 32);
  EXPECT_EQ(kind, 1);
}

TEST_F(ImageFileTest, IconsThatCannotBeReadDrawNothing) {
  const Bytes good = IconFile(IconValue, IconTransparent);
  Bytes far_offset = good;
  // Byte 18 is the low byte of the image offset, so 22 becomes 240 and the image would run past
  // the end of the file.
  far_offset[18] = 0xF0;
  // In order: one byte missing from the mask, a cut inside the 40-byte image header, bit counts 0
  // and 16, and the wrong offset.
  for (const Bytes& file :
       {Bytes(good.begin(), good.end() - 1), Bytes(good.begin(), good.begin() + 30),
        IconFile(IconValue, IconTransparent, 0), IconFile(IconValue, IconTransparent, 16), far_offset}) {
    Fill(3);
    std::string name = Put("BAD.ICO", file);
    int16_t action = 0;
    EXPECT_EQ(vexo::DrawImageFile(t.k, name, 0, 0, action), 55);
    EXPECT_EQ(Pixel(0, 0), 3);
  }
}

TEST_F(ImageFileTest, PictureControlDrawsIconsAtItsCornerUnclipped) {
  Fill(3);
  std::string name = Put("ICON.ICO", IconFile(IconValue, IconTransparent));
  // The rectangle is only 10 x 10 pixels, yet the icon's pixels at (20, 20) and (31, 30) must
  // appear, with their stored colours 4 and 15.
  ASSERT_EQ(vexo::ShowPicture(t.k, name, 200, 100, 209, 109, 0, 0), 0);
  EXPECT_EQ(Pixel(200 + 20, 100 + 20), 4);
  EXPECT_EQ(Pixel(200 + 31, 100 + 30), 15);
  EXPECT_EQ(t.k.mouse.show_level, 0);
}

testing_support::TestOptions ShortOfMemory() {
  testing_support::TestOptions options;
  options.memory.conventional_bytes = 64;
  return options;
}

class ShortMemoryTest : public PictureTest {
 protected:
  // The options have to reach the base constructor, since SetUp starts the kernel with them before
  // the test body runs.
  ShortMemoryTest() : PictureTest(ShortOfMemory()) {}
};

TEST_F(ShortMemoryTest, BlockImageAndReaderWorkAreasNeedMemory) {
  std::string image = Put("IMAGE.ICN", BlockImageFile(100));
  int16_t action = 0;
  EXPECT_EQ(vexo::DrawImageFile(t.k, image, 0, 0, action), 0) << "its 44 bytes fit";
  std::string gif = Put("P.GIF", picture_writers::EncodeGif(Pattern(4, 4)));
  // A 4 x 4 picture is tiny, so it is the reader's work area that does not fit in 64 bytes; both
  // readers report this as 7.
  EXPECT_EQ(vexo::ShowPicture(t.k, gif, 0, 0, 10, 10, 0, 0), 7);
  std::string bmp = Put("P.BMP", picture_writers::EncodeBmp(Pattern(4, 4)));
  EXPECT_EQ(vexo::ShowPicture(t.k, bmp, 0, 0, 10, 10, 0, 0), 7);
  EXPECT_EQ(t.k.mouse.show_level, 0);
}

}  // namespace
}  // namespace picture_tests
