#include <utility>
#include <vector>

#include "kernel/Kernel.h"
#include "kernel/graphics/Raster.h"

namespace vexo {

// Scan-line fill with a stack of seeds on the heap: a run is filled from a
// seed to the boundary on both sides, then one seed is pushed for every run
// of unfilled pixels in the rows above and below it. Filled pixels have the
// boundary colour, so no run is filled twice.
int16_t FloodFill(Kernel& k, int16_t x, int16_t y, int32_t colour) {
  PointerHidden pointer(k);
  platform::FrameBuffer& frame = Frame(k);
  const ScreenArea area = VisibleArea(k);
  const int fill = colour & 15;
  if (!area.Contains(x, y) || PixelAt(frame, x, y) == fill) return 0;

  std::vector<std::pair<int, int>> seeds{{x, y}};
  while (!seeds.empty()) {
    const auto [sx, sy] = seeds.back();
    seeds.pop_back();
    if (PixelAt(frame, sx, sy) == fill) continue;
    int left = sx, right = sx;
    while (left > 0 && PixelAt(frame, left - 1, sy) != fill) --left;
    while (right < area.max_x && PixelAt(frame, right + 1, sy) != fill) ++right;
    PutRun(frame, area, sy, left, right, fill, PixelOp::kReplace);
    for (int row : {sy - 1, sy + 1}) {
      if (row < 0 || row > area.max_y) continue;
      bool in_run = false;
      for (int px = left; px <= right; ++px) {
        const bool open = PixelAt(frame, px, row) != fill;
        if (open && !in_run) seeds.emplace_back(px, row);
        in_run = open;
      }
    }
  }
  return 0;
}

}  // namespace vexo
