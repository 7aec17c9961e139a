#include <algorithm>

#include "kernel/Kernel.h"

namespace vexo {

// Moves whole bytes of all four planes between a screen rectangle and a
// store in the frame buffer whose rows lie one after another. Rows and
// columns that would fall outside the 80-byte rows or the planes are left out.
int16_t CopyBlockLatched(Kernel& k, int16_t byte_column, int16_t row, int16_t width, int16_t height,
                         uint32_t store_offset, int16_t direction) {
  platform::FrameBuffer& frame = Frame(k);
  constexpr long kPlane = platform::kPlaneBytes, kRow = platform::kBytesPerRow;
  const long first = std::max<long>(byte_column, 0);
  const long last = std::min<long>(long{byte_column} + width, kRow);  // one past
  const long count = last - first;
  if (count <= 0) return 0;
  const long skip = first - byte_column;
  const long store = static_cast<long>(store_offset) + skip;
  const auto ScreenAt = [&](long r) { return (row + r) * kRow + first; };
  const auto StoreAt = [&](long r) { return store + r * width; };
  // Rows above the planes are left out. The rows from there on whose
  // screen and store bytes lie wholly inside the plane go in one run; the
  // few below are cut short at the plane's end.
  const long top = std::max(0L, -long{row});
  long whole_end = std::min<long>(height, (kPlane - count - first) / kRow - row + 1);
  if (store + count > kPlane)
    whole_end = top;
  else
    whole_end = std::min(whole_end, (kPlane - count - store) / width + 1);
  whole_end = std::max(whole_end, top);
  // A plane at a time: two streams through memory rather than eight whose
  // addresses, 64 KB apart, fall on the same cache sets.
  for (auto& plane : frame.planes) {
    if (whole_end > top) {
      uint8_t* const screen = plane.data() + ScreenAt(top);
      uint8_t* const stored = plane.data() + StoreAt(top);
      if (direction == 0)
        platform::CopyRows(stored, width, screen, kRow, count, whole_end - top);
      else
        platform::CopyRows(screen, kRow, stored, width, count, whole_end - top);
    }
    for (long r = whole_end; r < height; ++r) {
      const long at_screen = ScreenAt(r), at_store = StoreAt(r);
      if (at_screen >= kPlane || at_store >= kPlane) continue;
      const long part = std::min({count, kPlane - at_screen, kPlane - at_store});
      if (direction == 0)
        platform::CopyBytes(plane.data() + at_store, plane.data() + at_screen, part);
      else
        platform::CopyBytes(plane.data() + at_screen, plane.data() + at_store, part);
    }
  }
  return 0;
}

}  // namespace vexo
