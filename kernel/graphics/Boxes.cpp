/*
 * Draws filled or outlined boxes with the raster operation pending in the graphics state. FillBox
 * and OutlineBox both go through DrawBox, which uses that setting up.
 */
#include "kernel/Kernel.h"
#include "kernel/graphics/Raster.h"

namespace vexo {

namespace {

void DrawOutline(Kernel& k, int x1, int y1, int x2, int y2, int colour) {
  GraphicsState& g = k.graphics;
  platform::FrameBuffer& frame = Frame(k);
  const ScreenArea area = VisibleArea(k);
  const PixelOp op = PixelOpOf(g.RasterOp);
  // In replace mode the pattern runs on from edge to edge; combined edges
  // are solid, each on its own, so XOR combines the corners twice.
  const uint16_t pattern = op == PixelOp::kReplace ? static_cast<uint16_t>(g.LineStyle) : 0xFFFF;
  int pattern_bit = 15;
  TraceLine(frame, area, x1, y1, x2, y1, colour, op, pattern, pattern_bit);
  TraceLine(frame, area, x1, y2, x2, y2, colour, op, pattern, pattern_bit);
  TraceLine(frame, area, x1, y1, x1, y2, colour, op, pattern, pattern_bit);
  TraceLine(frame, area, x2, y1, x2, y2, colour, op, pattern, pattern_bit);
}

}  // namespace

int16_t DrawBox(Kernel& k, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t colour, int16_t& fill) {
  GraphicsState& g = k.graphics;
  {
    // The guard's scope ends before the resets below; it is told whether the caller has already
    // hidden the pointer.
    PointerHidden pointer(k, g.MouseAlreadyHidden == 0);
    if (fill == -1)
      PutRectangle(Frame(k), VisibleArea(k), x1, y1, x2, y2, colour, PixelOpOf(g.RasterOp));
    else
      DrawOutline(k, x1, y1, x2, y2, colour);
  }
  // LineStyle and RasterOp last for one box, so a caller sets them again before each; -1 becomes
  // pattern 0xFFFF, a solid line.
  g.LineStyle = -1;
  g.RasterOp = 0;
  // The caller's own variable is cleared too: -1 must be stored again for another filled box.
  fill = 0;
  return 0;
}

void FillBox(Kernel& k, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t colour) {
  int16_t fill = -1;
  DrawBox(k, x1, y1, x2, y2, colour, fill);
}

void OutlineBox(Kernel& k, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t colour) {
  int16_t fill = 0;
  DrawBox(k, x1, y1, x2, y2, colour, fill);
}

}  // namespace vexo
