// The program's icon: the dot-matrix printer of the setup dialog, drawn for
// each icon size on its own so that every size is sharp (the desktop's icons
// and the window's).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace dmpsetup {

// The sizes the desktop's icon theme gets, in pixels.
constexpr std::array<int, 6> kIconSizes = {16, 32, 48, 64, 128, 256};
// The size the window shows in task bars and window switchers.
constexpr int kWindowIconSize = 64;

struct IconPixels {
  int size = 0;                // width and height
  std::vector<uint32_t> argb;  // 0xAARRGGBB, row after row; 0 is transparent
};

// The printer on a transparent ground, size x size pixels (16 to 512). Small
// sizes leave out the details that would not show.
IconPixels PrinterIcon(int size);

}  // namespace dmpsetup
