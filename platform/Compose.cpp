#include "platform/Compose.h"

namespace platform {

std::vector<uint8_t> VisibleIndices(const FrameBuffer& frame, int height) {
  std::vector<uint8_t> out(static_cast<size_t>(kScreenWidth) * height);
  for (int y = 0; y < height; ++y) {
    for (int byte = 0; byte < kBytesPerRow; ++byte) {
      const int offset = y * kBytesPerRow + byte;
      const uint8_t p0 = frame.planes[0][offset], p1 = frame.planes[1][offset];
      const uint8_t p2 = frame.planes[2][offset], p3 = frame.planes[3][offset];
      uint8_t* dst = &out[static_cast<size_t>(y) * kScreenWidth + byte * 8];
      for (int bit = 0; bit < 8; ++bit) {
        const int shift = 7 - bit;
        dst[bit] = static_cast<uint8_t>(((p0 >> shift) & 1) | (((p1 >> shift) & 1) << 1) |
                                        (((p2 >> shift) & 1) << 2) | (((p3 >> shift) & 1) << 3));
      }
    }
  }
  return out;
}

void ComposePointer(std::vector<uint8_t>& indices, int height, const PointerView& pointer) {
  if (!pointer.visible) return;
  for (int row = 0; row < 16; ++row) {
    const int y = pointer.y - pointer.shape.hot_y + row;
    if (y < 0 || y >= height) continue;
    for (int col = 0; col < 16; ++col) {
      const int x = pointer.x - pointer.shape.hot_x + col;
      if (x < 0 || x >= kScreenWidth) continue;
      const bool s = (pointer.shape.screen_mask[row] >> (15 - col)) & 1;
      const bool p = (pointer.shape.pointer_mask[row] >> (15 - col)) & 1;
      uint8_t& pixel = indices[static_cast<size_t>(y) * kScreenWidth + x];
      if (s && !p) continue;
      if (!s) pixel = p ? 15 : 0;
      else pixel ^= 15;
    }
  }
}

}  // namespace platform
