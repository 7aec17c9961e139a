#include <algorithm>
#include <cstring>

#include "kernel/Kernel.h"

namespace vexo {

namespace {

// A row of at most 80 bytes: 16 bytes at a time, the last piece overlapping
// the one before, rather than a library call for every row of every plane.
// Rows that overlap each other are moved the safe way.
void MoveRow(uint8_t* to, const uint8_t* from, long count) {
  constexpr long kPiece = 16;
  if (count < kPiece || (to < from + count && from < to + count)) {
    std::memmove(to, from, static_cast<std::size_t>(count));
    return;
  }
  for (long i = 0; i + kPiece < count; i += kPiece) std::memcpy(to + i, from + i, kPiece);
  std::memcpy(to + count - kPiece, from + count - kPiece, kPiece);
}

}  // namespace

// Moves whole bytes of all four planes between a screen rectangle and a
// store in the frame buffer whose rows lie one after another. Rows and
// columns that would fall outside the 80-byte rows or the planes are left out.
int16_t CopyBlockLatched(Kernel& k, int16_t byte_column, int16_t row, int16_t width, int16_t height,
                         uint32_t store_offset, int16_t direction) {
  platform::FrameBuffer& frame = Frame(k);
  const long first = std::max<long>(byte_column, 0);
  const long last = std::min<long>(long{byte_column} + width, platform::kBytesPerRow);  // one past
  // A plane at a time: two streams through memory rather than eight whose
  // addresses, 64 KB apart, fall on the same cache sets.
  for (auto& plane : frame.planes) {
    for (long r = 0; r < height; ++r) {
      const long screen_row = (row + r) * platform::kBytesPerRow;
      if (row + r < 0 || screen_row >= platform::kPlaneBytes) continue;
      const long screen = screen_row + first;
      const long store = static_cast<long>(store_offset) + r * width + (first - byte_column);
      const long count =
          std::min({last - first, platform::kPlaneBytes - screen, platform::kPlaneBytes - store});
      if (count <= 0) continue;
      if (direction == 0)
        MoveRow(plane.data() + store, plane.data() + screen, count);
      else
        MoveRow(plane.data() + screen, plane.data() + store, count);
    }
  }
  return 0;
}

}  // namespace vexo
