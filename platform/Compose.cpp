/*
 * Turns plane bytes into one colour index a pixel and lays the pointer's masks over the result.
 * CaptureScreen does both for a whole page, while RowIndices and ComposePointerRow do one row
 * each, so a caller can redo single rows. PointerState's own methods bring the position back
 * inside its rectangle whenever they change either.
 */
#include "platform/Compose.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace platform {

namespace {

// For each plane byte, eight bytes of 0 or 1 in memory order, the leftmost
// pixel (bit 7) first: a row of indices is the OR of the four planes' spreads,
// each shifted to its plane's bit.
constexpr std::array<uint64_t, 256> MakeSpread() {
  std::array<uint64_t, 256> table{};
  for (int value = 0; value < 256; ++value) {
    uint64_t spread = 0;
    for (int pixel = 0; pixel < 8; ++pixel) {
      if (!((value >> (7 - pixel)) & 1)) continue;
      // The byte number follows the machine's byte order so that a memcpy puts the leftmost pixel
      // first: 0x80 becomes 1 on a little-endian machine and 1 << 56 on a big-endian one.
      const int byte = std::endian::native == std::endian::little ? pixel : 7 - pixel;
      spread |= uint64_t{1} << (8 * byte);
    }
    table[value] = spread;
  }
  return table;
}
constexpr std::array<uint64_t, 256> kSpread = MakeSpread();

}  // namespace

void RowIndices(const FrameBuffer& frame, int y, uint8_t* out) {
  const int start = y * kBytesPerRow;
  const uint8_t* p0 = &frame.planes[0][start];
  const uint8_t* p1 = &frame.planes[1][start];
  const uint8_t* p2 = &frame.planes[2][start];
  const uint8_t* p3 = &frame.planes[3][start];
  for (int byte = 0; byte < kBytesPerRow; ++byte) {
    // Each spread byte is 0 or 1, so a shift of up to 3 stays inside its byte; a pixel set in
    // planes 0 and 2 becomes 1 | 4 = 5.
    const uint64_t eight =
        kSpread[p0[byte]] | (kSpread[p1[byte]] << 1) | (kSpread[p2[byte]] << 2) | (kSpread[p3[byte]] << 3);
    std::memcpy(out + byte * 8, &eight, 8);
  }
}

std::vector<uint8_t> VisibleIndices(const FrameBuffer& frame, int height) {
  std::vector<uint8_t> out(static_cast<size_t>(kScreenWidth) * height);
  for (int y = 0; y < height; ++y) RowIndices(frame, y, &out[static_cast<size_t>(y) * kScreenWidth]);
  return out;
}

void PointerState::Reset(int height) {
  view.visible = false;
  left_ = 0;
  right_ = kScreenWidth - 1;
  top_ = 0;
  bottom_ = height - 1;
  MoveTo(kScreenWidth / 2, height / 2);
}

void PointerState::MoveTo(int x, int y) {
  Confine(x, y);
  view.x = x;
  view.y = y;
}

void PointerState::SetHorizontalRange(int left, int right) {
  // Bounds given in reverse are put in order, as std::clamp needs low <= high.
  left_ = std::min(left, right);
  right_ = std::max(left, right);
  MoveTo(view.x, view.y);
}

void PointerState::SetVerticalRange(int top, int bottom) {
  top_ = std::min(top, bottom);
  bottom_ = std::max(top, bottom);
  MoveTo(view.x, view.y);
}

void PointerState::Confine(int& x, int& y) const {
  x = std::clamp(x, left_, right_);
  y = std::clamp(y, top_, bottom_);
}

IndexImage CaptureScreen(const FrameBuffer& frame, int height, const std::array<Rgb6, 16>& palette,
                         const PointerView& pointer) {
  IndexImage screen{VisibleIndices(frame, height), height, palette};
  ComposePointer(screen.indices, height, pointer);
  return screen;
}

RowSpan PointerRows(const PointerView& pointer, int height) {
  if (!pointer.visible) return {};
  const int top = pointer.y - pointer.shape.hot_y;
  // Clamping both ends keeps the span on the screen: a top of -5 gives rows 0 to 11, and a top at
  // or below the last row's end gives an empty span.
  const int first = std::clamp(top, 0, height), last = std::clamp(top + 16, 0, height);
  return {first, last};
}

void ComposePointerRow(uint8_t* row, int y, const PointerView& pointer) {
  if (!pointer.visible) return;
  const int shape_row = y - (pointer.y - pointer.shape.hot_y);
  if (shape_row < 0 || shape_row >= 16) return;
  const unsigned screen = pointer.shape.screen_mask[shape_row];
  const unsigned cursor = pointer.shape.pointer_mask[shape_row];
  // Pixels with screen mask 1 and pointer mask 0 show the screen unchanged.
  unsigned touched = (~screen | cursor) & 0xFFFF;
  const int left = pointer.x - pointer.shape.hot_x;
  while (touched) {
    const int bit = std::bit_width(touched) - 1;
    touched &= ~(1u << bit);
    // Bit 15 is the leftmost of the 16 columns; those beyond either edge are skipped.
    const int x = left + 15 - bit;
    if (x < 0 || x >= kScreenWidth) continue;
    const bool s = (screen >> bit) & 1, p = (cursor >> bit) & 1;
    uint8_t& pixel = row[x];
    // A set screen bit here implies a set pointer bit, since 1/0 columns were left out of touched.
    pixel = s ? pixel ^ 15 : (p ? 15 : 0);
  }
}

void ComposePointer(std::vector<uint8_t>& indices, int height, const PointerView& pointer) {
  const RowSpan rows = PointerRows(pointer, height);
  for (int y = rows.first; y < rows.last; ++y)
    ComposePointerRow(&indices[static_cast<size_t>(y) * kScreenWidth], y, pointer);
}

}  // namespace platform
