// PCX pictures: header reading, the run-length code, plane rows, clipping
// and placement on a byte column.
#include "tests/graphics/PictureFixture.h"

namespace picture_tests {
namespace {

using picture_writers::EncodePcx;

class PcxTest : public PictureTest {};

TEST_F(PcxTest, WidePictureIsCutToTheRectangleAndRowsPastItsHeightAreNotDrawn) {
  const IndexedImage image = Pattern(200, 100);
  std::string name = Put("WIDE.PCX", EncodePcx(image));
  // 100 x 50 at (16, 20).
  ASSERT_EQ(vexo::ShowPicture(t.k, name, 16, 20, 115, 69, 0, 0), 0);
  EXPECT_TRUE(Shows(image, 16, 20, 100, 50));
  for (int y = 20; y < 70; ++y) EXPECT_EQ(Pixel(116, y), 0) << "column 116, row " << y;
  for (int x = 16; x < 116; ++x) EXPECT_EQ(Pixel(x, 70), 0) << "row 70, column " << x;
}

TEST_F(PcxTest, PictureSmallerThanTheRectangleDrawsOnlyItself) {
  const IndexedImage image = Pattern(20, 10);
  std::string name = Put("SMALL.PCX", EncodePcx(image));
  ASSERT_EQ(vexo::ShowPicture(t.k, name, 0, 0, 300, 200, 0, 0), 0);
  EXPECT_TRUE(Shows(image, 0, 0, 20, 10));
  EXPECT_EQ(Pixel(20, 0), 0);
  EXPECT_EQ(Pixel(0, 10), 0);
}

TEST_F(PcxTest, PlacedOnTheByteColumnNearestTheLeftEdgeWithTheFrameBeforeIt) {
  struct Case {
    int left, picture_x;
  };
  // q = round(left / 8 + 1), halves to even; the picture starts at (q - 1) * 8.
  for (const Case c : {Case{11, 8}, Case{13, 16}, Case{4, 8}, Case{12, 8}, Case{20, 24}}) {
    SCOPED_TRACE(c.left);
    // The cases overlap on the screen, so each starts from a cleared one.
    Fill(0);
    const IndexedImage image = Pattern(24, 4);
    std::string name = Put("COLUMN.PCX", EncodePcx(image));
    ASSERT_EQ(vexo::ShowPicture(t.k, name, static_cast<int16_t>(c.left), 40, 200, 43, -1, 14), 0);
    EXPECT_TRUE(Shows(image, c.picture_x, 40, 24, 4));
    // The left edge of the frame follows the moved picture and lies one column before it, while
    // the right and bottom edges stay one pixel outside the rectangle the caller gave.
    EXPECT_EQ(Pixel(c.picture_x - 1, 41), 14) << "frame's left edge";
    EXPECT_EQ(Pixel(c.picture_x - 1, 39), 14) << "frame's top-left corner";
    EXPECT_EQ(Pixel(201, 44), 14) << "frame's bottom-right corner";
  }
}

TEST_F(PcxTest, PictureMovedRightToItsByteColumnStopsAtTheRightEdge) {
  struct Case {
    int left, picture_x, shown_width;
  };
  // Rectangle (left, 40)-(60, 43), framed in 14: the frame's right edge is
  // column 61. Left 13 moves the picture to 16, so 45 columns fit; left 11
  // moves it back to 8 and it keeps the rectangle's width, 50.
  for (const Case c : {Case{13, 16, 45}, Case{11, 8, 50}}) {
    SCOPED_TRACE(c.left);
    Fill(0);
    const IndexedImage image = Pattern(100, 4);
    std::string name = Put("WIDE.PCX", EncodePcx(image));
    ASSERT_EQ(vexo::ShowPicture(t.k, name, static_cast<int16_t>(c.left), 40, 60, 43, -1, 14), 0);
    EXPECT_TRUE(Shows(image, c.picture_x, 40, c.shown_width, 4));
    for (int y = 40; y <= 43; ++y) {
      EXPECT_EQ(Pixel(61, y), 14) << "frame, row " << y;
      // For left 11 the picture ends at column 57, which leaves 58 to 60 empty before the frame.
      // For left 13 it reaches column 60 and this loop has nothing to check.
      for (int x = c.picture_x + c.shown_width; x <= 60; ++x) EXPECT_EQ(Pixel(x, y), 0) << x << ", " << y;
      for (int x = 62; x < 120; ++x) ASSERT_EQ(Pixel(x, y), 0) << x << ", " << y;
    }
  }
}

TEST_F(PcxTest, Byte192StandsForItselfAndRunsCrossPlaneRows) {
  // One plane: 0xC0 is the byte 11000000, then 05; the next row is a run of
  // one AA and 03.
  std::string one_plane = Put("C0.PCX", PcxFile({.ymax = 1}, {0xC0, 0x05, 0xC1, 0xAA, 0x03}));
  ASSERT_EQ(vexo::ShowPicture(t.k, one_plane, 0, 0, 15, 1, 0, 0), 0);
  const int row0[16] = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1};
  const int row1[16] = {1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1};
  for (int x = 0; x < 16; ++x) {
    EXPECT_EQ(Pixel(x, 0), row0[x]) << x;
    EXPECT_EQ(Pixel(x, 1), row1[x]) << x;
  }

  // Two planes over a screen of colour 12: a run of three FF fills plane 0
  // and the first byte of plane 1; planes 2 and 3 keep their bits.
  Fill(12);
  // One row is two bytes for each plane, so plane 0 gets FF FF and plane 1 gets FF 00. Colour 12
  // is planes 2 and 3: the left eight pixels become 12 + 3 = 15, the right eight 12 + 1 = 13.
  std::string two_planes = Put("RUN.PCX", PcxFile({.planes = 2}, {0xC3, 0xFF, 0x00}));
  ASSERT_EQ(vexo::ShowPicture(t.k, two_planes, 0, 100, 15, 100, 0, 0), 0);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(Pixel(x, 100), 15) << x;
  for (int x = 8; x < 16; ++x) EXPECT_EQ(Pixel(x, 100), 13) << x;
}

TEST_F(PcxTest, ClippedWidthKeepsThePixelsAfterItInTheLastByte) {
  Fill(6);
  const IndexedImage image = Pattern(16, 1);
  std::string name = Put("CLIP.PCX", EncodePcx(image));
  // Columns 0 to 4 are five pixels, so only the top five bits of the first screen byte may change;
  // the other three pixels share that byte and must stay 6.
  ASSERT_EQ(vexo::ShowPicture(t.k, name, 0, 0, 4, 0, 0, 0), 0);
  EXPECT_TRUE(Shows(image, 0, 0, 5, 1));
  for (int x = 5; x < 16; ++x) EXPECT_EQ(Pixel(x, 0), 6) << x;
}

TEST_F(PcxTest, HeaderReaderRefusalsCloseTheFile) {
  std::string header(vexo::kPcxHeaderBufferBytes, '\0');
  // The header is complete, and only the encoding value 0 makes the reader refuse it.
  Put("RAW.PCX", PcxFile({.encoding = 0}, {0x00, 0x00}));
  EXPECT_EQ(vexo::ReadPcxHeader(t.k, "RAW.PCX", header), 0);
  Put("OK.PCX", PcxFile({}, {0xFF, 0xFF}));
  // The buffer is one byte short of 836, the 68 header bytes plus the 768 palette bytes that the
  // eight-bit test reads back.
  std::string short_buffer(835, '\0');
  EXPECT_EQ(vexo::ReadPcxHeader(t.k, "OK.PCX", short_buffer), 0);
  EXPECT_EQ(vexo::ReadPcxHeader(t.k, "", header), 0);
  EXPECT_EQ(vexo::ReadPcxHeader(t.k, "NONE.PCX", header), 0);
  // A handle of -1 means that no file is held open, so none of the refusals above may have left
  // one behind.
  EXPECT_EQ(t.k.graphics.pcx.handle, -1);

  std::string name = "RAW.PCX";
  EXPECT_EQ(vexo::ShowPicture(t.k, name, 0, 0, 15, 0, 0, 0), 54);
  EXPECT_EQ(t.k.mouse.show_level, 0);
}

TEST_F(PcxTest, EightBitFileGivesItsPaletteAndDrawsItsBytesAsOnePlane) {
  Bytes data{0xC2, 0xF0};  // two bytes F0: the first holds pixels 0 ... 7
  Bytes palette(768);
  // The values wrap at 256, entry 37 being 259 - 256 = 3, so the palette holds bytes from the
  // whole range.
  for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(i * 7);
  data.push_back(12);  // the palette marker
  data.insert(data.end(), palette.begin(), palette.end());
  Put("EIGHT.PCX", PcxFile({.bits = 8, .xmax = 7}, data));
  std::string header(vexo::kPcxHeaderBufferBytes, '\0');
  // Success is -1 here and refusal 0. The file stays open after a success, for DecodePcx takes no
  // name and goes on reading from it.
  ASSERT_EQ(vexo::ReadPcxHeader(t.k, "EIGHT.PCX", header), -1);
  EXPECT_EQ(uint8_t(header[3]), 8);
  EXPECT_EQ(header.substr(68), std::string(palette.begin(), palette.end()));
  vexo::DecodePcx(t.k, 0, 1, 7, 0, 0);
  EXPECT_EQ(t.k.graphics.pcx.handle, -1);
  // F0 is binary 11110000; taken as eight one-bit pixels it sets columns 0 to 3 to colour 1 and
  // clears 4 to 7.
  for (int x = 0; x < 8; ++x) EXPECT_EQ(Pixel(x, 0), x < 4 ? 1 : 0) << x;
}

TEST_F(PcxTest, TruncatedOrCorruptFilesDrawWhatTheyHoldAndNeverWriteOffTheScreen) {
  const Bytes whole = EncodePcx(Pattern(64, 32));
  // The cuts fall at nothing at all, inside the header, one byte before its end at 128, right
  // after it with no pixel data, and halfway through the file.
  for (std::size_t size :
       {std::size_t{0}, std::size_t{3}, std::size_t{127}, std::size_t{128}, whole.size() / 2}) {
    std::string name = Put("CUT.PCX", Bytes(whole.begin(), whole.begin() + static_cast<long>(size)));
    const int16_t result = vexo::ShowPicture(t.k, name, 0, 0, 63, 31, 0, 0);
    EXPECT_TRUE(result == 0 || result == 54) << size << ": " << result;
    EXPECT_EQ(t.k.graphics.pcx.handle, -1);
  }
  // Absurd extents and plane counts at the screen's bottom-right corner.
  for (const PcxFields f : {PcxFields{.xmax = 32767, .ymax = 32767, .planes = 255, .bytes_per_line = 65535},
                            PcxFields{.planes = 0}, PcxFields{.bytes_per_line = 0}}) {
    std::string name = Put("HUGE.PCX", PcxFile(f, Bytes(4096, 0xFF)));
    EXPECT_EQ(vexo::ShowPicture(t.k, name, 600, 470, 32767, 32767, 0, 0), 0);
  }
  // Left 600 is a byte column, so the picture starts exactly there and the column before it must
  // be untouched.
  EXPECT_EQ(Pixel(599, 479), 0);
  // Byte 480 * 80 is the first one below the visible rows; it shows whether a row was written past
  // the bottom.
  for (int p = 0; p < 4; ++p) EXPECT_EQ(t.k.platform.display.Frame().planes[p][480 * 80], 0) << p;
}

TEST_F(PcxTest, NameIsTrimmedAndAMissingFileLeavesThePointerAlone) {
  Put("TRIM.PCX", EncodePcx(Pattern(8, 1)));
  // The zero byte is added as a char because a string literal would end at it; trimming has to
  // remove it together with the spaces.
  std::string name = std::string("  TRIM.PCX") + '\0' + " ";
  EXPECT_EQ(vexo::ShowPicture(t.k, name, 0, 0, 7, 0, 0, 0), 0);
  EXPECT_EQ(name, "TRIM.PCX");
  std::string missing = "NOPE.PCX";
  // A frame is asked for as well, but the missing file is reported as 53 and the pointer's level
  // stays balanced.
  EXPECT_EQ(vexo::ShowPicture(t.k, missing, 0, 0, 7, 0, -1, 15), 53);
  EXPECT_EQ(t.k.mouse.show_level, 0);
}

}  // namespace
}  // namespace picture_tests
