#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "kernel/Kernel.h"
#include "kernel/graphics/Raster.h"

namespace vexo {

namespace {

constexpr int kHeaderBytes = 4;
constexpr int kRowBytes = platform::kBytesPerRow;

int SliceBytes(int width) { return (width + 7) / 8; }

int Word(const ScreenBlock& block, int at) { return block[at] | block[at + 1] << 8; }

uint64_t LoadBigEndian(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, 8);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word;
}

void StoreBigEndian(uint8_t* bytes, uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  std::memcpy(bytes, &word, 8);
}

// Bytes of 8 pixels each from a row of row_bytes bytes, the first starting
// at pixel `first` of the row (which may lie before or past it: pixels off
// the row read as 0).
void ReadShifted(const uint8_t* row, int row_bytes, int first, int bytes, uint8_t* out) {
  const int shift = first & 7, start = first >> 3;
  // Bytes j_from .. j_to - 1 take both their source bytes from inside the row.
  const int j_from = std::clamp(-start, 0, bytes), j_to = std::clamp(row_bytes - 1 - start, j_from, bytes);
  for (int j = 0; j < j_from; ++j) out[j] = PixelsAt(row, row_bytes, first + 8 * j);
  if (shift == 0) {
    std::memcpy(out + j_from, row + start + j_from, j_to - j_from);
  } else {
    // Eight bytes at a time as one big-endian word (bit 63 the leftmost pixel).
    int j = j_from;
    for (; j + 8 <= j_to; j += 8) {
      const uint64_t word = LoadBigEndian(row + start + j) << shift | row[start + j + 8] >> (8 - shift);
      StoreBigEndian(out + j, word);
    }
    for (; j < j_to; ++j)
      out[j] = static_cast<uint8_t>(row[start + j] << shift | row[start + j + 1] >> (8 - shift));
  }
  for (int j = j_to; j < bytes; ++j) out[j] = PixelsAt(row, row_bytes, first + 8 * j);
}

// One screen byte combined with the block's bits under the mask.
template <int kAction>
uint8_t PutBits(uint8_t screen, uint8_t bits, uint8_t mask) {
  if constexpr (kAction == 0) return static_cast<uint8_t>((screen & ~mask) | (bits & mask));
  if constexpr (kAction == 1) return static_cast<uint8_t>((screen & ~mask) | (~bits & mask));
  if constexpr (kAction == 2) return static_cast<uint8_t>(screen & (bits | ~mask));
  if constexpr (kAction == 3) return static_cast<uint8_t>(screen | (bits & mask));
  if constexpr (kAction == 4) return static_cast<uint8_t>(screen ^ (bits & mask));
}

// `count` screen bytes combined with the block's bits: the end bytes under
// their masks (first_mask alone when count is 1), whole bytes between.
template <int kAction>
void CombineRow(uint8_t* screen, const uint8_t* bits, int count, uint8_t first_mask, uint8_t last_mask) {
  screen[0] = PutBits<kAction>(screen[0], bits[0], first_mask);
  if (count == 1) return;
  if constexpr (kAction == 0)
    std::memcpy(screen + 1, bits + 1, count - 2);
  else
    for (int i = 1; i < count - 1; ++i) screen[i] = PutBits<kAction>(screen[i], bits[i], 0xFF);
  screen[count - 1] = PutBits<kAction>(screen[count - 1], bits[count - 1], last_mask);
}

using CombineRowFunction = void (*)(uint8_t*, const uint8_t*, int, uint8_t, uint8_t);
constexpr CombineRowFunction kCombineRow[5] = {CombineRow<0>, CombineRow<1>, CombineRow<2>, CombineRow<3>,
                                               CombineRow<4>};

}  // namespace

int16_t SaveScreenBlock(Kernel& k, int16_t x1, int16_t y1, int16_t x2, int16_t y2, ScreenBlock& block) {
  PointerHidden pointer(k);
  const int left = std::min(x1, x2), top = std::min(y1, y2);
  const int width = std::abs(x2 - x1) + 1, height = std::abs(y2 - y1) + 1;
  // The header words cannot hold more (only corners far off the screen reach it).
  if (width > 0xFFFF || height > 0xFFFF) throw RuntimeError{kIllegalFunctionCall};
  const int slice = SliceBytes(width);
  block.assign(kHeaderBytes + size_t{4} * slice * height, 0);
  block[0] = static_cast<uint8_t>(width);
  block[1] = static_cast<uint8_t>(width >> 8);
  block[2] = static_cast<uint8_t>(height);
  block[3] = static_cast<uint8_t>(height >> 8);

  const platform::FrameBuffer& frame = Frame(k);
  const ScreenArea area = VisibleArea(k);
  // Pixels off the screen are saved as 0, as are the bits past the width.
  const uint8_t last_mask = static_cast<uint8_t>(0xFF << (slice * 8 - width));
  uint8_t* out = block.data() + kHeaderBytes;
  for (int r = 0; r < height; ++r) {
    const int y = top + r;
    if (y < 0 || y > area.max_y) {
      out += 4 * slice;
      continue;
    }
    for (int plane = 0; plane < 4; ++plane, out += slice) {
      ReadShifted(frame.planes[plane].data() + y * kRowBytes, kRowBytes, left, slice, out);
      out[slice - 1] &= last_mask;
    }
  }
  return 0;
}

int16_t PutScreenBlock(Kernel& k, int16_t x, int16_t y, const ScreenBlock& block, int16_t action) {
  // A block shorter than its own header says is refused like one that does
  // not fit on the screen: nothing is read past its end.
  if (block.size() < kHeaderBytes) throw RuntimeError{kIllegalFunctionCall};
  const int width = Word(block, 0), height = Word(block, 2);
  const int slice = SliceBytes(width);
  const ScreenArea area = VisibleArea(k);
  if (block.size() < kHeaderBytes + size_t{4} * slice * height || x < 0 || y < 0 ||
      x + width - 1 > area.max_x || y + height - 1 > area.max_y)
    throw RuntimeError{kIllegalFunctionCall};

  PointerHidden pointer(k);
  if (action < 0 || action > 4 || width == 0) return 0;
  const CombineRowFunction combine = kCombineRow[action];
  platform::FrameBuffer& frame = Frame(k);
  const int first_byte = x / 8, last_byte = (x + width - 1) / 8, count = last_byte - first_byte + 1;
  const uint8_t first_mask = PixelMask(x % 8, count == 1 ? (x + width - 1) % 8 : 7);
  const uint8_t last_mask = count == 1 ? first_mask : PixelMask(0, (x + width - 1) % 8);
  // The block's bits for each screen byte, in the screen's byte alignment.
  std::array<uint8_t, kRowBytes> aligned;
  const uint8_t* in = block.data() + kHeaderBytes;
  for (int r = 0; r < height; ++r) {
    const int row = (y + r) * kRowBytes;
    for (int plane = 0; plane < 4; ++plane, in += slice) {
      const uint8_t* bits = in;
      if (x % 8) {
        ReadShifted(in, slice, first_byte * 8 - x, count, aligned.data());
        bits = aligned.data();
      }
      combine(frame.planes[plane].data() + row + first_byte, bits, count, first_mask, last_mask);
    }
  }
  return 0;
}

}  // namespace vexo
