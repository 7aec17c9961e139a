/*
 * Turns a four-plane frame into 32-bit pixels and returns the redrawn rows as runs whose end row
 * is not included. Update compares the frame, height, palette and pointer with what it last
 * converted, redraws the rows that differ, and then keeps the new state for the next comparison.
 * The pixels persist between calls, so a skipped row keeps its earlier colours.
 */
#include <algorithm>
#include <cstring>

#include "platform/sdl/Sdl.h"

namespace platform::sdl {

namespace {

constexpr int kRows = 480;

bool RowChanged(const FrameBuffer& frame,
                const std::array<std::array<uint8_t, kBytesPerRow * kRows>, 4>& shown, int y) {
  const int start = y * kBytesPerRow;
  for (int plane = 0; plane < 4; ++plane)
    if (std::memcmp(&frame.planes[plane][start], &shown[plane][start], kBytesPerRow) != 0) return true;
  return false;
}

bool Within(const RowSpan& span, int y) { return y >= span.first && y < span.last; }

}  // namespace

FrameTracker::FrameTracker() : pixels_(static_cast<size_t>(kScreenWidth) * kRows, 0xFF000000u) {}

std::vector<RowSpan> FrameTracker::Update(const FrameBuffer& frame, int height,
                                          const std::array<Rgb6, 16>& palette, const PointerView& pointer) {
  // A new palette or height makes every row stale, even where the planes still match.
  const bool all = all_changed_ || height != shown_height_ || palette != shown_palette_;
  const bool pointer_changed = pointer != shown_pointer_;
  // The rows the pointer leaves must be redrawn too, or its image would stay behind there.
  const RowSpan old_pointer = PointerRows(shown_pointer_, shown_height_);
  const RowSpan new_pointer = PointerRows(pointer, height);

  // The whole page at once first: an unchanged screen costs four compares.
  if (!all && !pointer_changed) {
    bool same = true;
    for (int plane = 0; plane < 4 && same; ++plane)
      same = std::memcmp(frame.planes[plane].data(), shown_planes_[plane].data(),
                         static_cast<size_t>(kBytesPerRow) * height) == 0;
    if (same) return {};
  }

  // Has to run before shown_palette_ is updated below, or a new palette would go unnoticed.
  if (!colours_ || palette != shown_palette_) colours_.emplace(palette);

  std::vector<RowSpan> runs;
  uint8_t indices[kScreenWidth];
  for (int y = 0; y < height; ++y) {
    const bool changed = all || RowChanged(frame, shown_planes_, y) ||
                         (pointer_changed && (Within(old_pointer, y) || Within(new_pointer, y)));
    if (!changed) continue;
    uint32_t* out = &pixels_[static_cast<size_t>(y) * kScreenWidth];
    colours_->Convert(frame, y, out);
    if (Within(new_pointer, y)) {
      // The pointer's 16 columns again through colour indices, which its
      // masks need.
      RowIndices(frame, y, indices);
      ComposePointerRow(indices, y, pointer);
      // Negative near the left edge: with x 3 and hot_x 8 it is -5, and the clipped loop redraws
      // columns 0 to 10.
      const int left = pointer.x - pointer.shape.hot_x;
      for (int x = std::max(left, 0); x < std::min(left + 16, kScreenWidth); ++x)
        out[x] = colours_->Colour(indices[x]);
    }
    // Skipped rows need no copy, since they have just compared equal.
    const int start = y * kBytesPerRow;
    for (int plane = 0; plane < 4; ++plane)
      std::memcpy(&shown_planes_[plane][start], &frame.planes[plane][start], kBytesPerRow);
    // Rows come in ascending order, so a touching row extends the last run: rows 3, 4 and 7 give
    // {3, 5} and {7, 8}.
    if (!runs.empty() && runs.back().last == y)
      ++runs.back().last;
    else
      runs.push_back({y, y + 1});
  }
  shown_palette_ = palette;
  shown_pointer_ = pointer;
  shown_height_ = height;
  all_changed_ = false;
  return runs;
}

}  // namespace platform::sdl
