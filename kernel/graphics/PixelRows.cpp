/*
 * Writes rows of one-byte colour indices into the four bit planes, eight pixels to a plane byte. A
 * clip rectangle, cut to the screen and the frame memory, bounds what a row may touch; the row
 * writer relies on it for its plane offsets. Each plane byte is merged under a mask, which leaves
 * neighbouring pixels as they were.
 */
#include "kernel/graphics/PixelRows.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "kernel/Kernel.h"

namespace vexo {

namespace {

// Bit p of eight indices (the first in the lowest byte) gathered into one
// plane byte, the first index in bit 7. The multiplier moves bit 0 of byte
// i to bit 63 - i; no two partial products meet, so nothing carries.
inline uint8_t PlaneByte(uint64_t eight_indices, int p) {
  const uint64_t bits = (eight_indices >> p) & 0x0101010101010101ULL;
  // A first index of 5 followed by seven zeros gives 0x80 in planes 0 and 2, and 0 in planes 1 and
  // 3.
  return static_cast<uint8_t>((bits * 0x8040201008040201ULL) >> 56);
}

inline uint64_t LoadEight(const uint8_t* indices) {
  uint64_t value = 0;
  std::memcpy(&value, indices, 8);
  if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
  return value;
}

inline void PutByte(platform::FrameBuffer& frame, int offset, uint64_t eight_indices, uint8_t mask) {
  for (int p = 0; p < 4; ++p) {
    uint8_t& target = frame.planes[p][offset];
    target = static_cast<uint8_t>((target & ~mask) | (PlaneByte(eight_indices, p) & mask));
  }
}

}  // namespace

// The corners may come in either order. A rectangle off the screen gives an empty clip: x 700 to
// 750 with a ScreenMaxX of 639 leaves left 700 and right 639, and WriteIndexRow then writes
// nothing.
PixelClip ScreenClip(Kernel& k, int x1, int y1, int x2, int y2) {
  PixelClip clip;
  clip.left = std::max(std::min(x1, x2), 0);
  clip.right = std::min(std::max(x1, x2), static_cast<int>(k.settings.ScreenMaxX));
  clip.top = std::max(std::min(y1, y2), 0);
  clip.bottom = std::min(std::max(y1, y2), static_cast<int>(k.settings.ScreenMaxY));
  clip.right = std::min(clip.right, platform::kScreenWidth - 1);
  clip.bottom = std::min(clip.bottom, platform::kPlaneBytes / platform::kBytesPerRow - 1);
  return clip;
}

void WriteIndexRow(platform::FrameBuffer& frame, const PixelClip& clip, int x, int y, const uint8_t* indices,
                   int count) {
  if (!clip.HasRow(y)) return;
  const int first = std::max(x, clip.left);
  const int last = std::min(x + count - 1, clip.right);
  if (last < first) return;
  const int row = y * platform::kBytesPerRow;
  for (int column = first / 8; column <= last / 8; ++column) {
    const int start = column * 8;
    const int from = std::max(first, start), to = std::min(last, start + 7);
    // Pixels 5 to 14 give 0x07 for the first byte and 0xFE for the second.
    const uint8_t mask = static_cast<uint8_t>((0xFF >> (from - start)) & (0xFF << (start + 7 - to)));
    uint64_t eight = 0;
    if (mask == 0xFF) {
      eight = LoadEight(indices + (start - x));
    } else {
      // LoadEight reads eight bytes whatever the mask, so a partly covered byte goes through a
      // local copy that keeps the read within the caller's row.
      uint8_t partial[8] = {};
      std::memcpy(partial + (from - start), indices + (from - x), static_cast<std::size_t>(to - from + 1));
      eight = LoadEight(partial);
    }
    PutByte(frame, row + column, eight, mask);
  }
}

}  // namespace vexo
