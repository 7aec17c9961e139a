// What the drawing primitives share: clipping to the visible screen, pixel,
// byte and run writes on the four planes with the raster operations, line
// tracing with a dotted pattern, and the rule that hides the pointer while a
// primitive draws. Internal to the graphics subsystem.
#pragma once

#include <cstdint>

#include "platform/Platform.h"

namespace vexo {

struct Kernel;

enum class PixelOp { kReplace, kAnd, kOr, kXor };

// RasterOp and SetRasterOp values 1, 2, 3 combine; anything else replaces.
PixelOp PixelOpOf(int16_t raster_op);

// The pixels a primitive may touch: 0 <= x <= max_x, 0 <= y <= max_y, never
// past the frame buffer whatever the settings say.
struct ScreenArea {
  int max_x;
  int max_y;
  bool Contains(int x, int y) const { return x >= 0 && x <= max_x && y >= 0 && y <= max_y; }
};
ScreenArea VisibleArea(const Kernel& k);

// The bits of pixels from..to (0 to 7, from <= to) of a byte, bit 7 pixel 0.
uint8_t PixelMask(int from, int to);

// Combines the pixels of one byte selected by mask with the colour index,
// in all four planes.
void CombineByte(platform::FrameBuffer& frame, int offset, uint8_t mask, int colour, PixelOp op);

// Colour index of a pixel inside the frame buffer.
int PixelAt(const platform::FrameBuffer& frame, int x, int y);

// Clipped writes.
void PutPixel(platform::FrameBuffer& frame, const ScreenArea& area, int x, int y, int colour, PixelOp op);
void PutRun(platform::FrameBuffer& frame, const ScreenArea& area, int y, int x1, int x2, int colour,
            PixelOp op);
void PutRectangle(platform::FrameBuffer& frame, const ScreenArea& area, int x1, int y1, int x2, int y2,
                  int colour, PixelOp op);

// The 8 pixels that start at pixel `first` of a row of `count` bytes, bit 7
// the leftmost; pixels outside the row are 0.
uint8_t PixelsAt(const uint8_t* row, int count, int first);

// A line with both end points, stepping along its longer axis, drawn from
// the end with the smaller x (the top end of a vertical line). Pixels whose
// pattern bit is 0 keep their colour; `pattern_bit` (15 for a fresh line)
// says which bit the first pixel uses and comes back as the one the next
// pixel would use.
void TraceLine(platform::FrameBuffer& frame, const ScreenArea& area, int x1, int y1, int x2, int y2,
               int colour, PixelOp op, uint16_t pattern, int& pattern_bit);

// Hides the pointer for the life of the object (unless told not to) and
// shows it again, also when a run-time error leaves the primitive.
class PointerHidden {
 public:
  explicit PointerHidden(Kernel& k, bool hide = true);
  ~PointerHidden();
  PointerHidden(const PointerHidden&) = delete;
  PointerHidden& operator=(const PointerHidden&) = delete;

 private:
  Kernel& k_;
  bool hidden_;
};

}  // namespace vexo
