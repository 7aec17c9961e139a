/*
 * Builds a BMP in memory: headers, a colour table, then the rows, either packed at the chosen
 * depth or run-length coded. EncodeBmp appends everything in file order and picks the row writer
 * for each row. Two size fields stay zero until the end, since the length of coded rows is known
 * only once they are written.
 */
#include "tools/writers/ByteOutput.h"
#include "tools/writers/PictureWriters.h"

namespace picture_writers {

namespace {

void StoredRow(const IndexedImage& image, int y, int bits, Bytes& out) {
  // Rows fill whole 32-bit units: 10 pixels at 4 bits are 40 bits, giving 8 bytes.
  const std::size_t row_bytes = (static_cast<std::size_t>(image.width) * bits + 31) / 32 * 4;
  Bytes row(row_bytes, 0);
  for (int x = 0; x < image.width; ++x) {
    const int bit = x * bits;
    // The leftmost pixel takes the highest bits. An index must fit in the given bits, or it can
    // spill into its neighbour.
    row[bit / 8] |= static_cast<uint8_t>(image.At(x, y) << (8 - bits - bit % 8));
  }
  out.insert(out.end(), row.begin(), row.end());
}

// Runs of one colour, at most 255 pixels, then the end-of-row escape.
void RunLengthRow(const IndexedImage& image, int y, Bytes& out) {
  for (int x = 0; x < image.width;) {
    int run = 1;
    while (x + run < image.width && run < 255 && image.At(x + run, y) == image.At(x, y)) ++run;
    Put8(out, run);
    // Both nibbles carry the colour, as a 4-bit run alternates between them: 5 becomes 0x55.
    Put8(out, image.At(x, y) * 17);
    x += run;
  }
  Put16(out, 0);
}

}  // namespace

Bytes EncodeBmp(const IndexedImage& image, const BmpOptions& options) {
  const int colours = 1 << options.bits;
  Bytes out;
  Put8(out, 'B');
  Put8(out, 'M');
  Put32(out, 0);  // file size, patched below
  Put32(out, 0);
  Put32(out, 14 + 40 + 4 * colours);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(image.width));
  // A negative height marks rows stored top first.
  Put32(out, static_cast<uint32_t>(options.top_down ? -image.height : image.height));
  Put16(out, 1);
  Put16(out, options.bits);
  Put32(out, options.run_length ? 2 : 0);
  Put32(out, 0);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  const auto palette = KernelPalette();
  for (int i = 0; i < colours; ++i) {
    Put8(out, palette[i].b);
    Put8(out, palette[i].g);
    Put8(out, palette[i].r);
    Put8(out, 0);
  }
  const std::size_t data_start = out.size();
  for (int k = 0; k < image.height; ++k) {
    const int y = options.top_down ? k : image.height - 1 - k;
    if (options.run_length)
      RunLengthRow(image, y, out);
    else
      StoredRow(image, y, options.bits, out);
  }
  if (options.run_length) Put16(out, 0x100);  // end of picture
  Patch32(out, 2, static_cast<uint32_t>(out.size()));
  Patch32(out, 34, static_cast<uint32_t>(out.size() - data_start));
  return out;
}

}  // namespace picture_writers
