/*
 * Builds picture files byte by byte in memory for the tests and compares the screen with an image.
 * The builders write their header fields in order and fill the gaps with zeros up to the next
 * fixed offset. The PCX and BMP builders append the caller's data unchecked, so a test can make
 * fields and data contradict each other. Pattern supplies the colours, and Shows reads them back
 * from the screen and stops at the first pixel that differs.
 */
#include "tests/graphics/PictureFixture.h"

#include "tools/writers/ByteOutput.h"

namespace picture_tests {

using picture_writers::Put16;
using picture_writers::Put32;
using picture_writers::Put8;

IndexedImage Pattern(int width, int height) {
  IndexedImage image(width, height);
  // With 3 * x alone the colours would repeat after five columns; x / 7 breaks this up, so in row
  // 0 columns 0 and 10 give 1 and 2.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.At(x, y) = static_cast<uint8_t>((3 * x + 5 * y + x / 7) % 15 + 1);
  return image;
}

Bytes PcxFile(const PcxFields& f, const Bytes& data) {
  Bytes out{10, 5, static_cast<uint8_t>(f.encoding), static_cast<uint8_t>(f.bits)};
  for (int v : {f.xmin, f.ymin, f.xmax, f.ymax, 96, 96}) Put16(out, v);
  // The plane count belongs at byte 65 and the row length right after it; pixel data starts at
  // 128.
  out.resize(65, 0);
  Put8(out, f.planes);
  Put16(out, f.bytes_per_line);
  out.resize(128, 0);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Bytes IconFile(const std::function<uint8_t(int, int)>& stored_value,
               const std::function<bool(int, int)>& transparent, int bit_count) {
  Bytes out;
  for (int v : {0, 1, 1}) Put16(out, v);
  for (int v : {32, 32, 16, 0}) Put8(out, v);
  Put16(out, 1);
  Put16(out, 4);
  // Image header, colour table, 32 rows of 16 bytes and 32 mask rows of 4 bytes: 744 in all,
  // starting at byte 22.
  Put32(out, 40 + 64 + 32 * 16 + 32 * 4);
  Put32(out, 22);
  Put32(out, 40);
  Put32(out, 32);
  // The height counts the colour rows and the mask rows together, hence 64 for a 32-row icon.
  Put32(out, 64);
  Put16(out, 1);
  Put16(out, bit_count);
  out.resize(out.size() + 24, 0);
  out.resize(out.size() + 64, 0x55);  // colour table, not applied
  // Rows are stored from the bottom up, two pixels to a byte with the left one in the high half,
  // whatever bit_count claims.
  for (int y = 31; y >= 0; --y)
    for (int x = 0; x < 32; x += 2) Put8(out, stored_value(x, y) << 4 | stored_value(x + 1, y));
  for (int y = 31; y >= 0; --y)
    for (int byte = 0; byte < 4; ++byte) {
      int bits = 0;
      for (int i = 0; i < 8; ++i) bits |= transparent(byte * 8 + i, y) ? 0x80 >> i : 0;
      Put8(out, bits);
    }
  return out;
}

Bytes BmpFile(const BmpFields& f, const Bytes& data) {
  Bytes out{'B', 'M'};
  // Without a stated number of colours the table has 2 to the power of bits entries: at 4 bits 16
  // * 4 = 64 bytes, so the data starts at 14 + 40 + 64 = 118.
  const int table = 4 * (f.colours_used ? f.colours_used : (f.bits <= 8 ? 1 << f.bits : 0));
  const uint32_t data_offset = 14 + f.info_bytes + table;
  Put32(out, data_offset + static_cast<uint32_t>(data.size()));
  Put32(out, 0);
  Put32(out, data_offset);
  Put32(out, static_cast<uint32_t>(f.info_bytes));
  Put32(out, static_cast<uint32_t>(f.width));
  Put32(out, static_cast<uint32_t>(f.height));
  Put16(out, 1);
  Put16(out, f.bits);
  Put32(out, static_cast<uint32_t>(f.compression));
  Put32(out, static_cast<uint32_t>(data.size()));
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, static_cast<uint32_t>(f.colours_used));
  Put32(out, 0);
  out.resize(14 + static_cast<std::size_t>(f.info_bytes) + table, 0);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

::testing::AssertionResult PictureTest::Shows(const IndexedImage& image, int x, int y, int w, int h) {
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
      if (Pixel(x + i, y + j) != image.At(i, j))
        return ::testing::AssertionFailure()
               << "image pixel (" << i << ", " << j << ") at screen (" << x + i << ", " << y + j << ") shows "
               << Pixel(x + i, y + j) << ", expected " << int(image.At(i, j));
  return ::testing::AssertionSuccess();
}

}  // namespace picture_tests
