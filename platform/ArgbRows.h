// Rows of the planar frame buffer as 32-bit pixels (0xAARRGGBB, or the
// channel order of a window surface) through the 16-entry palette, straight
// from the four plane bytes of every eight pixels: what a display backend
// shows when the screen changed.
#pragma once

#include <array>
#include <cstdint>

#include "platform/Platform.h"

namespace platform {

// Where a 32-bit pixel keeps its 8-bit channels, and the bits every pixel
// has set (an opaque alpha; none where the format has no alpha).
struct PixelLayout {
  int red_shift = 16, green_shift = 8, blue_shift = 0;
  uint32_t opaque = 0xFF000000u;
  bool operator==(const PixelLayout&) const = default;
};

// The pixel of a palette register in a layout; ArgbColour: 0xFFRRGGBB.
uint32_t PixelColour(Rgb6 colour, const PixelLayout& layout);
inline uint32_t ArgbColour(Rgb6 colour) { return PixelColour(colour, {}); }

class ArgbRows {
 public:
  explicit ArgbRows(const std::array<Rgb6, 16>& palette, const PixelLayout& layout = {});
  // The 640 pixels of row y.
  void Convert(const FrameBuffer& frame, int y, uint32_t* out) const;
  // The same without vector instructions, as machines without AVX2 run it.
  void ConvertPortable(const FrameBuffer& frame, int y, uint32_t* out) const;
  // The pixel of a colour index.
  uint32_t Colour(int index) const { return colours_[index & 15]; }

 private:
  std::array<uint32_t, 16> colours_{};
  // Two neighbouring pixels of index pair (left << 4) | right, left first in
  // memory.
  std::array<uint64_t, 256> pairs_{};
  // Byte k of every colour, by index (k = 0 blue ... 3 alpha in memory order).
  std::array<std::array<uint8_t, 16>, 4> channels_{};
};

}  // namespace platform
