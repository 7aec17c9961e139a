/*
 * Single-pixel access for the kernel: writes are clipped to the visible area and always replace,
 * whatever operation is stored.
 */
#include "kernel/Kernel.h"
#include "kernel/graphics/Raster.h"

namespace vexo {

platform::FrameBuffer& Frame(Kernel& k) { return k.platform.display.Frame(); }

int GetPixel(Kernel& k, int x, int y) {
  // The limit is the frame buffer, so pixels past the visible area still read back.
  if (x < 0 || x >= platform::kScreenWidth || y < 0 ||
      y * platform::kBytesPerRow + x / 8 >= platform::kPlaneBytes)
    return 0;
  return PixelAt(Frame(k), x, y);
}

int16_t SetPixel(Kernel& k, int16_t x, int16_t y, int16_t colour) {
  PutPixel(Frame(k), VisibleArea(k), x, y, colour, PixelOp::kReplace);
  return 0;
}

int16_t SetRasterOp(Kernel& k, int16_t operation) {
  k.graphics.circle_raster_op = operation;
  return 0;
}

}  // namespace vexo
