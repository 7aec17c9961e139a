// Rows of colour indices written into the planar frame buffer, clipped to a
// rectangle on the screen: how the GIF and BMP readers put their pixels.
#pragma once

#include <cstdint>

#include "platform/Platform.h"

namespace vexo {

struct Kernel;

// An inclusive rectangle of screen pixels; empty when right < left or
// bottom < top.
struct PixelClip {
  int left = 0, top = 0, right = -1, bottom = -1;
  bool Empty() const { return right < left || bottom < top; }
  bool HasRow(int y) const { return y >= top && y <= bottom; }
};

// The rectangle with corners (x1, y1) and (x2, y2), normalised and cut to the
// screen.
PixelClip ScreenClip(Kernel& k, int x1, int y1, int x2, int y2);

// Writes the low four bits of count indices as pixels (x, y), (x + 1, y) ...;
// only pixels inside the clip are written.
void WriteIndexRow(platform::FrameBuffer& frame, const PixelClip& clip, int x, int y, const uint8_t* indices,
                   int count);

}  // namespace vexo
