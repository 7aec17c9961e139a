#include "platform/WaitPointer.h"

#include <array>
#include <string_view>

namespace platform {
namespace {

// '#' black (screen mask 0, pointer mask 0), '.' white (0, 1), ' ' the
// screen (1, 0); the leftmost pixel is the top bit.
PointerShape ShapeOf(const std::array<std::string_view, 16>& rows, int hot_x, int hot_y) {
  PointerShape shape;
  for (size_t y = 0; y < rows.size(); ++y) {
    for (int x = 0; x < 16; ++x) {
      // Column 0 gives 0x8000 and column 15 gives 0x0001. A '#' sets neither bit, so it relies on
      // both masks being zero in a new shape.
      const uint16_t bit = static_cast<uint16_t>(0x8000u >> x);
      if (rows[y][static_cast<size_t>(x)] == ' ') shape.screen_mask[y] |= bit;
      if (rows[y][static_cast<size_t>(x)] == '.') shape.pointer_mask[y] |= bit;
    }
  }
  shape.hot_x = hot_x;
  shape.hot_y = hot_y;
  return shape;
}

}  // namespace

const PointerShape& HourglassPointer() {
  // The arrow's tip is the hot spot; the hourglass hangs below and to the
  // right of it, clear of the label the arrow points at (GO's, after a
  // click on it).
  static const PointerShape shape = ShapeOf(
      {
          "#               ",
          "##              ",
          "#.#             ",
          "#..#            ",
          "#...#           ",
          "#....#          ",
          "#.....#  #######",
          "#......# #.....#",
          "#....### #######",
          "#.#..#    #...# ",
          "## #..#    #.#  ",
          "#  #..#    #.#  ",
          "    #..#  #.#.# ",
          "    #..# #######",
          "     ##  #.....#",
          "         #######",
      },
      0, 0);
  return shape;
}

}  // namespace platform
