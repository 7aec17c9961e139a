// Turning the planar frame buffer into what the user sees: one colour index
// a pixel, with the pointer composed over it by its masks.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/Platform.h"

namespace platform {

struct PointerView {
  bool visible = false;
  int x = 0, y = 0;  // pointer position (the hot spot lies on it)
  PointerShape shape;
  bool operator==(const PointerView&) const = default;
};

// The pointer as a mouse driver keeps it: what is composed over the screen,
// and the rectangle its position is kept inside.
class PointerState {
 public:
  // At the centre of a screen of that height, confined to the whole of it,
  // hidden.
  void Reset(int height);
  void MoveTo(int x, int y);
  void SetHorizontalRange(int left, int right);
  void SetVerticalRange(int top, int bottom);
  // A position brought inside the range.
  void Confine(int& x, int& y) const;

  PointerView view;

 private:
  int left_ = 0, right_ = kScreenWidth - 1, top_ = 0, bottom_ = 479;
};

// A screen as colour indices, 640 a row, with the palette it is shown in.
struct IndexImage {
  std::vector<uint8_t> indices;
  int height = 0;
  std::array<Rgb6, 16> palette{};
};

// The visible page of that height with the pointer composed over it (a
// hidden pointer leaves the page as it is), in the palette given.
IndexImage CaptureScreen(const FrameBuffer& frame, int height, const std::array<Rgb6, 16>& palette,
                         const PointerView& pointer);

// The 640 colour indices of row y of the frame buffer.
void RowIndices(const FrameBuffer& frame, int y, uint8_t* out);

// The visible page as colour indices, 640 x height, row after row.
std::vector<uint8_t> VisibleIndices(const FrameBuffer& frame, int height);

// The rows [first, last) of a screen of that height that the pointer covers;
// first == last when it covers none or is hidden.
struct RowSpan {
  int first = 0, last = 0;
};
RowSpan PointerRows(const PointerView& pointer, int height);

// Composes the pointer over row y (640 indices): screen mask 1 / pointer
// mask 0 keeps the pixel, 0/0 black, 0/1 white, 1/1 the pixel XOR 15.
void ComposePointerRow(uint8_t* row, int y, const PointerView& pointer);

// Composes the pointer over an index image of 640 x height.
void ComposePointer(std::vector<uint8_t>& indices, int height, const PointerView& pointer);

}  // namespace platform
