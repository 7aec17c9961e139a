// Turning the planar frame buffer into what the user sees: one colour index
// a pixel, with the pointer composed over it by its masks.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Platform.h"

namespace platform {

struct PointerView {
  bool visible = false;
  int x = 0, y = 0;  // pointer position (the hot spot lies on it)
  PointerShape shape;
};

// The visible page as colour indices, 640 x height, row after row.
std::vector<uint8_t> VisibleIndices(const FrameBuffer& frame, int height);

// Composes the pointer over an index image: screen mask 1 / pointer mask 0
// keeps the pixel, 0/0 black, 0/1 white, 1/1 the pixel XOR 15.
void ComposePointer(std::vector<uint8_t>& indices, int height, const PointerView& pointer);

}  // namespace platform
