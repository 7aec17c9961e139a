/*
 * Turns pixel, run, rectangle and line requests into masked byte writes on the four planes of the
 * frame buffer, where bit n of a colour index lives in plane n. The shapes are clipped to the area
 * that VisibleArea derives from the settings, then reach CombineByte for partial bytes and
 * CombineBytes for stretches of whole ones. Those two check no bounds, so clipping has to come
 * first. PointerHidden brackets drawing with a matching hide and show of the mouse pointer.
 */
#include "kernel/graphics/Raster.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "kernel/Kernel.h"

namespace vexo {

using platform::FrameBuffer;
using platform::kBytesPerRow;
using platform::kPlaneBytes;

namespace {

constexpr int kFrameRows = kPlaneBytes / kBytesPerRow;  // whole rows of a plane

// Sets a whole run of bytes in every plane.
void CombineBytes(FrameBuffer& frame, int offset, int count, int colour, PixelOp op) {
  // Each plane sees one bit of the colour. With colour 5, AND clears planes 1 and 3, OR fills
  // planes 0 and 2, and XOR flips planes 0 and 2; the other planes stay untouched.
  for (int plane = 0; plane < 4; ++plane) {
    uint8_t* bytes = frame.planes[plane].data() + offset;
    const bool bit = (colour >> plane) & 1;
    switch (op) {
      case PixelOp::kReplace:
        std::memset(bytes, bit ? 0xFF : 0x00, count);
        break;
      case PixelOp::kAnd:
        if (!bit) std::memset(bytes, 0x00, count);
        break;
      case PixelOp::kOr:
        if (bit) std::memset(bytes, 0xFF, count);
        break;
      case PixelOp::kXor:
        if (bit)
          for (int i = 0; i < count; ++i) bytes[i] ^= 0xFF;
        break;
    }
  }
}

}  // namespace

// For pixels 2 to 5 this is 0x3F & 0x3FC = 0x3C.
uint8_t PixelMask(int from, int to) { return static_cast<uint8_t>((0xFF >> from) & (0xFF << (7 - to))); }

PixelOp PixelOpOf(int16_t raster_op) {
  switch (raster_op) {
    case 1:
      return PixelOp::kAnd;
    case 2:
      return PixelOp::kOr;
    case 3:
      return PixelOp::kXor;
    default:
      return PixelOp::kReplace;
  }
}

// Capping at the last whole row of a plane keeps offsets inside it even when the settings are
// larger.
ScreenArea VisibleArea(const Kernel& k) {
  return {std::min<int>(k.settings.ScreenMaxX, platform::kScreenWidth - 1),
          std::min<int>(k.settings.ScreenMaxY, kFrameRows - 1)};
}

void CombineByte(FrameBuffer& frame, int offset, uint8_t mask, int colour, PixelOp op) {
  if (!mask) return;
  for (int plane = 0; plane < 4; ++plane) {
    uint8_t& byte = frame.planes[plane][offset];
    const bool bit = (colour >> plane) & 1;
    switch (op) {
      case PixelOp::kReplace:
        byte = static_cast<uint8_t>(bit ? byte | mask : byte & ~mask);
        break;
      case PixelOp::kAnd:
        if (!bit) byte &= static_cast<uint8_t>(~mask);
        break;
      case PixelOp::kOr:
        if (bit) byte |= mask;
        break;
      case PixelOp::kXor:
        if (bit) byte ^= mask;
        break;
    }
  }
}

int PixelAt(const FrameBuffer& frame, int x, int y) {
  const int offset = y * kBytesPerRow + x / 8;
  const int shift = 7 - x % 8;
  int colour = 0;
  for (int plane = 0; plane < 4; ++plane) colour |= ((frame.planes[plane][offset] >> shift) & 1) << plane;
  return colour;
}

void PutPixel(FrameBuffer& frame, const ScreenArea& area, int x, int y, int colour, PixelOp op) {
  if (!area.Contains(x, y)) return;
  CombineByte(frame, y * kBytesPerRow + x / 8, static_cast<uint8_t>(0x80 >> (x % 8)), colour, op);
}

void PutRun(FrameBuffer& frame, const ScreenArea& area, int y, int x1, int x2, int colour, PixelOp op) {
  if (x1 > x2) std::swap(x1, x2);
  x1 = std::max(x1, 0);
  x2 = std::min(x2, area.max_x);
  if (y < 0 || y > area.max_y || x1 > x2) return;
  const int row = y * kBytesPerRow;
  const int first = x1 / 8, last = x2 / 8;
  // When both ends share a byte, one mask must hold both limits; separate end masks would spill
  // past the run and XOR some pixels twice.
  if (first == last) {
    CombineByte(frame, row + first, PixelMask(x1 % 8, x2 % 8), colour, op);
    return;
  }
  // A run from 5 to 18 writes mask 0x07 in byte 0, all of byte 1 and mask 0xE0 in byte 2: 3 + 8 +
  // 3 = 14 pixels.
  CombineByte(frame, row + first, PixelMask(x1 % 8, 7), colour, op);
  if (last - first > 1) CombineBytes(frame, row + first + 1, last - first - 1, colour, op);
  CombineByte(frame, row + last, PixelMask(0, x2 % 8), colour, op);
}

void PutRectangle(FrameBuffer& frame, const ScreenArea& area, int x1, int y1, int x2, int y2, int colour,
                  PixelOp op) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  x2 = std::min(x2, area.max_x);
  y1 = std::max(y1, 0);
  y2 = std::min(y2, area.max_y);
  if (x1 > x2 || y1 > y2) return;
  // Rows that are whole lie one after another: one run of bytes for all.
  if (x1 == 0 && x2 == kBytesPerRow * 8 - 1) {
    CombineBytes(frame, y1 * kBytesPerRow, (y2 - y1 + 1) * kBytesPerRow, colour, op);
    return;
  }
  for (int y = y1; y <= y2; ++y) PutRun(frame, area, y, x1, x2, colour, op);
}

uint8_t PixelsAt(const uint8_t* row, int count, int first) {
  // With first = -3 the index is -1 and the shift 5, so the result is row[0] >> 3: three zero
  // pixels, then the row's first five.
  const int index = first >> 3, shift = first & 7;  // floor division, also before the row
  const unsigned high = index >= 0 && index < count ? row[index] : 0;
  const unsigned low = index + 1 >= 0 && index + 1 < count ? row[index + 1] : 0;
  return static_cast<uint8_t>(((high << 8 | low) << shift) >> 8);
}

void TraceLine(FrameBuffer& frame, const ScreenArea& area, int x1, int y1, int x2, int y2, int colour,
               PixelOp op, uint16_t pattern, int& pattern_bit) {
  if (x1 > x2 || (x1 == x2 && y1 > y2)) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int dx = x2 - x1, dy = std::abs(y2 - y1);
  const int step_y = y2 >= y1 ? 1 : -1;
  const int steps = std::max(dx, dy);
  if (pattern == 0xFFFF && dy == 0) {
    PutRun(frame, area, y1, x1, x2, colour, op);
    // Moves the pattern on as the loop below would, one bit down per pixel: 20 pixels from bit 15
    // give -5, which wraps to 11.
    pattern_bit = ((pattern_bit - (steps + 1)) % 16 + 16) % 16;
    return;
  }
  int x = x1, y = y1;
  // Starting at half the longer side centres the steps: dx = 5, dy = 2 starts at 2 and moves y
  // after the second and fourth pixels.
  int error = (dx >= dy ? dx : dy) / 2;
  for (int i = 0; i <= steps; ++i) {
    if ((pattern >> pattern_bit) & 1) PutPixel(frame, area, x, y, colour, op);
    pattern_bit = (pattern_bit + 15) % 16;
    if (dx >= dy) {
      ++x;
      error -= dy;
      if (error < 0) {
        y += step_y;
        error += dx;
      }
    } else {
      y += step_y;
      error -= dx;
      if (error < 0) {
        ++x;
        error += dy;
      }
    }
  }
}

PointerHidden::PointerHidden(Kernel& k, bool hide) : k_(k), hidden_(hide) {
  if (hidden_) HideMouse(k_);
}

PointerHidden::~PointerHidden() {
  if (hidden_) ShowMouse(k_);
}

}  // namespace vexo
