// Frame tracker: which rows of the screen changed since they were last shown,
// and their pixels, for a backend that shows the screen as 32-bit pixels (a
// window's surface, a page's canvas).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/ArgbRows.h"
#include "platform/Compose.h"
#include "platform/Platform.h"

namespace platform {

// Where the tracker writes the screen: 32-bit pixels, `pitch` of them from
// one row to the next. The screen fills the area of 640 x `rows` pixels at
// (left, top), each of its pixels `scale` x `scale` target pixels; a screen
// of fewer rows (the 640 x 350 mode) is stretched to the area's rows as
// whole rows, screen row r covering area rows ceil(r * rows / height) on.
struct PixelTarget {
  uint32_t* pixels = nullptr;
  int pitch = 0;
  int scale = 1;
  int left = 0, top = 0;
  int rows = 480;
  PixelLayout layout;
  bool operator==(const PixelTarget&) const = default;
};

// The first row of a 480-row area (or one of `area_rows`) that row y of a
// screen of `height` rows covers.
inline int FirstAreaRow(int y, int height, int area_rows = 480) {
  return (y * area_rows + height - 1) / height;
}

class FrameTracker {
 public:
  // Every row counts as changed at the next Update (a new mode, a new surface).
  void Invalidate() { all_changed_ = true; }
  // Compares the visible page, the palette and the pointer with what was last
  // converted, writes the changed rows into the target, scaled, and returns
  // the runs of target rows written. The target is taken to hold what the
  // last Update wrote; a different target redoes every row.
  std::vector<RowSpan> Update(const FrameBuffer& frame, int height, const std::array<Rgb6, 16>& palette,
                              const PointerView& pointer, const PixelTarget& target);
  // Whether Update would write anything into that target.
  bool Changed(const FrameBuffer& frame, int height, const std::array<Rgb6, 16>& palette,
               const PointerView& pointer, const PixelTarget& target) const;
  // The runs of target rows Update would write into that target, none
  // written: what differs from what was last converted.
  std::vector<RowSpan> ChangedRows(const FrameBuffer& frame, int height, const std::array<Rgb6, 16>& palette,
                                   const PointerView& pointer, const PixelTarget& target) const;
  // The same into Pixels(): 640 x height, unscaled, 0xAARRGGBB; the runs are
  // of screen rows.
  std::vector<RowSpan> Update(const FrameBuffer& frame, int height, const std::array<Rgb6, 16>& palette,
                              const PointerView& pointer);
  // 640 x 480 pixels, row after row, once the unscaled Update has run.
  const std::vector<uint32_t>& Pixels() const { return pixels_; }

 private:
  // What differs from what was last converted, row by row.
  struct Changes {
    bool all = false;
    bool pointer = false;
    RowSpan old_pointer, new_pointer;
  };
  Changes ChangesTo(int height, const std::array<Rgb6, 16>& palette, const PointerView& pointer,
                    const PixelTarget& target) const;
  bool RowToWrite(const Changes& changes, const FrameBuffer& frame, int y) const;

  std::array<std::array<uint8_t, kBytesPerRow * 480>, 4> shown_planes_{};
  std::array<Rgb6, 16> shown_palette_{};
  PointerView shown_pointer_;
  PixelTarget shown_target_;
  int shown_height_ = 0;
  bool all_changed_ = true;
  std::optional<ArgbRows> colours_;           // for the palette and layout shown
  std::array<uint32_t, kScreenWidth> row_{};  // a row before it is scaled
  std::vector<uint32_t> pixels_;
};

}  // namespace platform
