#include "tools/writers/ByteOutput.h"
#include "tools/writers/PictureWriters.h"

namespace picture_writers {

namespace {

// One scan line (all its plane rows together) in the PCX run-length code:
// runs of up to 63 bytes; a single byte of 192 or more goes as a run of one.
void EncodeScanLine(const Bytes& line, Bytes& out) {
  for (std::size_t i = 0; i < line.size();) {
    std::size_t run = 1;
    while (i + run < line.size() && run < 63 && line[i + run] == line[i]) ++run;
    if (run > 1 || line[i] >= 0xC0) Put8(out, 0xC0 | static_cast<int>(run));
    Put8(out, line[i]);
    i += run;
  }
}

}  // namespace

Bytes EncodePcx(const IndexedImage& image, const PcxOptions& options) {
  const int bytes_per_line = options.bytes_per_line ? options.bytes_per_line : ((image.width + 15) / 16) * 2;
  Bytes out;
  Put8(out, 10);  // ZSoft
  Put8(out, 5);   // version 3.0
  Put8(out, 1);   // run-length coded
  Put8(out, 1);   // bits per pixel and plane
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, image.width - 1);
  Put16(out, image.height - 1);
  Put16(out, 96);
  Put16(out, 96);
  for (const Rgb& c : KernelPalette()) {
    Put8(out, c.r);
    Put8(out, c.g);
    Put8(out, c.b);
  }
  Put8(out, 0);
  Put8(out, options.planes);
  Put16(out, bytes_per_line);
  Put16(out, 1);  // colour palette
  out.resize(128, 0);

  Bytes line(static_cast<std::size_t>(bytes_per_line) * options.planes);
  for (int y = 0; y < image.height; ++y) {
    std::fill(line.begin(), line.end(), 0);
    for (int p = 0; p < options.planes; ++p)
      for (int x = 0; x < image.width && x / 8 < bytes_per_line; ++x)
        if (image.At(x, y) >> p & 1) line[p * bytes_per_line + x / 8] |= 0x80 >> (x % 8);
    EncodeScanLine(line, out);
  }
  return out;
}

}  // namespace picture_writers
