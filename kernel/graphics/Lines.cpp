#include "kernel/Kernel.h"
#include "kernel/graphics/Raster.h"

namespace vexo {

int16_t DrawLine(Kernel& k, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t colour) {
  GraphicsState& g = k.graphics;
  {
    PointerHidden pointer(k, g.MouseAlreadyHidden == 0);
    const PixelOp op = PixelOpOf(g.RasterOp);
    // The dotted pattern applies to replaced pixels only; combined lines are solid.
    const uint16_t pattern = op == PixelOp::kReplace ? static_cast<uint16_t>(g.LineStyle) : 0xFFFF;
    int pattern_bit = 15;
    TraceLine(Frame(k), VisibleArea(k), x1, y1, x2, y2, colour, op, pattern, pattern_bit);
  }
  g.LineStyle = -1;
  g.RasterOp = 0;
  return 0;
}

}  // namespace vexo
