#include <algorithm>
#include <cstring>

#include "kernel/Kernel.h"

namespace vexo {

// Moves whole bytes of all four planes between a screen rectangle and a
// store in the frame buffer whose rows lie one after another. Rows and
// columns that would fall outside the 80-byte rows or the planes are left out.
int16_t CopyBlockLatched(Kernel& k, int16_t byte_column, int16_t row, int16_t width, int16_t height,
                         uint32_t store_offset, int16_t direction) {
  platform::FrameBuffer& frame = Frame(k);
  const long first = std::max<long>(byte_column, 0);
  const long last = std::min<long>(long{byte_column} + width, platform::kBytesPerRow);  // one past
  for (long r = 0; r < height; ++r) {
    const long screen_row = (row + r) * platform::kBytesPerRow;
    if (row + r < 0 || screen_row >= platform::kPlaneBytes) continue;
    long screen = screen_row + first;
    long store = static_cast<long>(store_offset) + r * width + (first - byte_column);
    long count = std::min({last - first, platform::kPlaneBytes - screen, platform::kPlaneBytes - store});
    if (count <= 0) continue;
    for (auto& plane : frame.planes) {
      if (direction == 0)
        std::memmove(plane.data() + store, plane.data() + screen, count);
      else
        std::memmove(plane.data() + screen, plane.data() + store, count);
    }
  }
  return 0;
}

}  // namespace vexo
