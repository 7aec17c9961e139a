#include <algorithm>

#include "kernel/Kernel.h"
#include "kernel/graphics/Raster.h"

namespace vexo {

namespace {

constexpr int kHeaderBytes = 4;

int SliceBytes(int width) { return (width + 7) / 8; }

int Word(const ScreenBlock& block, int at) { return block[at] | block[at + 1] << 8; }

// Combines one plane's byte of the screen with the block's pixels under mask.
uint8_t Combine(uint8_t screen, uint8_t block, uint8_t mask, int16_t action) {
  switch (action) {
    case 0:
      return static_cast<uint8_t>((screen & ~mask) | (block & mask));
    case 1:
      return static_cast<uint8_t>((screen & ~mask) | (~block & mask));
    case 2:
      return static_cast<uint8_t>(screen & (block | ~mask));
    case 3:
      return static_cast<uint8_t>(screen | (block & mask));
    default:
      return static_cast<uint8_t>(screen ^ (block & mask));
  }
}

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
  const int visible_bytes = (area.max_x + 1 + 7) / 8;
  const uint8_t last_mask = static_cast<uint8_t>(0xFF << (slice * 8 - width));
  uint8_t* out = block.data() + kHeaderBytes;
  for (int r = 0; r < height; ++r) {
    const int y = top + r;
    if (y < 0 || y > area.max_y) {
      out += 4 * slice;
      continue;
    }
    for (int plane = 0; plane < 4; ++plane) {
      const uint8_t* row = frame.planes[plane].data() + y * platform::kBytesPerRow;
      for (int j = 0; j < slice; ++j) *out++ = PixelsAt(row, visible_bytes, left + 8 * j);
      out[-1] &= last_mask;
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
  platform::FrameBuffer& frame = Frame(k);
  const int first_byte = x / 8, last_byte = (x + width - 1) / 8;
  const uint8_t* in = block.data() + kHeaderBytes;
  for (int r = 0; r < height; ++r) {
    const int row = (y + r) * platform::kBytesPerRow;
    for (int plane = 0; plane < 4; ++plane, in += slice) {
      uint8_t* screen = frame.planes[plane].data() + row;
      for (int b = first_byte; b <= last_byte; ++b) {
        // The screen byte's pixels that the block covers, and the block's bits for them.
        const int from = std::max<int>(x, b * 8) - b * 8, to = std::min(x + width - 1, b * 8 + 7) - b * 8;
        const uint8_t mask = PixelMask(from, to);
        screen[b] = Combine(screen[b], PixelsAt(in, slice, b * 8 - x), mask, action);
      }
    }
  }
  return 0;
}

}  // namespace vexo
