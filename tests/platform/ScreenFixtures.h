// Screens the screen tests start from: planes of noise and a pointer of
// every mask combination.
#pragma once

#include <memory>
#include <random>

#include "platform/Compose.h"
#include "platform/Platform.h"

namespace testing_support {

inline std::unique_ptr<platform::FrameBuffer> RandomFrame() {
  auto frame = std::make_unique<platform::FrameBuffer>();
  std::mt19937 random(7);
  for (auto& plane : frame->planes)
    for (auto& byte : plane) byte = static_cast<uint8_t>(random());
  return frame;
}

// A pointer whose row 0 holds all four mask combinations at columns 0 to 3:
// S/P 1/0 (unchanged), 0/0 (black), 0/1 (white), 1/1 (inverted).
inline platform::PointerView FourCasePointer(int x, int y) {
  platform::PointerView pointer;
  pointer.visible = true;
  pointer.x = x;
  pointer.y = y;
  pointer.shape.screen_mask.fill(0xFFFF);
  pointer.shape.screen_mask[0] = 0b1001'1111'1111'1111;
  pointer.shape.pointer_mask[0] = 0b0011'0000'0000'0000;
  pointer.shape.hot_x = 2;
  pointer.shape.hot_y = 0;
  return pointer;
}

}  // namespace testing_support
