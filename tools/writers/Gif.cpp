/*
 * Encodes an indexed picture as a single-image GIF. EncodeGif writes the headers and colour table,
 * gathers the pixels in file order and hands them to EncodeLzw in one piece, so strings of pixels
 * run on across row ends. EncodeLzw turns them into codes for CodeWriter, which packs the bits
 * into length-prefixed blocks. Finish must come last, as it writes out what is still held.
 */
#include <stdexcept>

#include "tools/writers/ByteOutput.h"
#include "tools/writers/PictureWriters.h"

namespace picture_writers {

namespace {

constexpr int kMaxCodeBits = 12;
constexpr int kTableSize = 1 << kMaxCodeBits;

// Variable-width codes packed from bit 0 up into data sub-blocks.
class CodeWriter {
 public:
  explicit CodeWriter(Bytes& out) : out_(out) {}
  void Put(int code, int width) {
    // Fewer than 8 bits remain between calls, so with 12-bit codes at most 19 are pending.
    pending_ |= static_cast<uint32_t>(code) << bits_;
    bits_ += width;
    while (bits_ >= 8) {
      Byte(static_cast<uint8_t>(pending_));
      pending_ >>= 8;
      bits_ -= 8;
    }
  }
  void Finish() {
    if (bits_ > 0) Byte(static_cast<uint8_t>(pending_));
    // An empty block is skipped because its zero length would already end the data.
    if (!block_.empty()) Flush();
    Put8(out_, 0);
  }

 private:
  void Byte(uint8_t b) {
    block_.push_back(b);
    if (block_.size() == 255) Flush();
  }
  void Flush() {
    Put8(out_, static_cast<int>(block_.size()));
    out_.insert(out_.end(), block_.begin(), block_.end());
    block_.clear();
  }
  Bytes& out_;
  Bytes block_;
  uint32_t pending_ = 0;
  int bits_ = 0;
};

// LZW with a full table reset (a clear code) whenever the table fills. The
// code width follows the decoder, which adds its entry one code later.
void EncodeLzw(const Bytes& pixels, int minimum_bits, Bytes& out) {
  const int alphabet = 1 << minimum_bits;
  const int clear = alphabet, end = clear + 1;
  // Indexed by prefix code and next pixel; 0 means no entry, which works because new codes start
  // at clear + 2.
  std::vector<uint16_t> child(static_cast<std::size_t>(kTableSize) * alphabet);
  CodeWriter codes(out);
  int next = 0, width = 0, decoder_next = 0;
  bool first_after_clear = true;
  auto reset = [&] {
    std::fill(child.begin(), child.end(), 0);
    next = decoder_next = clear + 2;
    width = minimum_bits + 1;
    first_after_clear = true;
  };
  auto emit = [&](int code) {
    codes.Put(code, width);
    if (first_after_clear) {
      first_after_clear = false;
      return;
    }
    // The first code after a clear adds no decoder entry. With 4 minimum bits, entries start at 18
    // and codes at 5 bits; 14 more codes bring decoder_next to 32 and the width to 6.
    if (decoder_next < kTableSize && ++decoder_next == (1 << width) && width < kMaxCodeBits) ++width;
  };

  Put8(out, minimum_bits);
  reset();
  codes.Put(clear, width);
  if (!pixels.empty()) {
    int prefix = pixels[0];
    for (std::size_t i = 1; i < pixels.size(); ++i) {
      const int pixel = pixels[i];
      uint16_t& entry = child[static_cast<std::size_t>(prefix) * alphabet + pixel];
      if (entry) {
        prefix = entry;
        continue;
      }
      // Pixels 5 5 5 at 4 minimum bits yield code 5, then 18, the entry made here for the pair.
      emit(prefix);
      entry = static_cast<uint16_t>(next++);
      prefix = pixel;
      // The pixel in prefix survives the reset and starts the first string after the clear.
      if (next == kTableSize) {
        codes.Put(clear, width);
        reset();
      }
    }
    emit(prefix);
  }
  codes.Put(end, width);
  codes.Finish();
}

}  // namespace

Bytes EncodeGif(const IndexedImage& image, const GifOptions& options) {
  if (options.code_bits < 2 || options.code_bits > 8) throw std::invalid_argument("GIF code size");
  Bytes out{'G', 'I', 'F', '8', '9', 'a'};
  Put16(out, options.image_left + image.width);
  Put16(out, options.image_top + image.height);
  Put8(out, 0x80 | 0x70 | options.table_bits);
  Put8(out, 0);
  Put8(out, 0);
  const auto palette = KernelPalette();
  // Past 16 entries the palette repeats.
  for (int i = 0; i < (2 << options.table_bits); ++i) {
    const Rgb c = palette[i % 16];
    Put8(out, c.r);
    Put8(out, c.g);
    Put8(out, c.b);
  }
  if (options.transparency_extension) {
    for (int b : {0x21, 0xF9, 4, 1, 0, 0, static_cast<int>(options.transparent_index), 0}) Put8(out, b);
  }
  Put8(out, 0x2C);
  Put16(out, options.image_left);
  Put16(out, options.image_top);
  Put16(out, image.width);
  Put16(out, image.height);
  Put8(out, options.interlaced ? 0x40 : 0);

  Bytes ordered;
  ordered.reserve(image.pixels.size());
  auto put_row = [&](int y) {
    ordered.insert(ordered.end(), image.pixels.begin() + static_cast<long>(y) * image.width,
                   image.pixels.begin() + static_cast<long>(y + 1) * image.width);
  };
  if (options.interlaced) {
    // Ten rows go out as 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = kStart[pass]; y < image.height; y += kStep[pass]) put_row(y);
  } else {
    for (int y = 0; y < image.height; ++y) put_row(y);
  }
  EncodeLzw(ordered, options.code_bits, out);
  Put8(out, 0x3B);
  return out;
}

}  // namespace picture_writers
