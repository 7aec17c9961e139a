/*
 * Converts the rows that differ from the last conversion and remembers what it converted. Changed
 * decides cheaply whether there is anything to do, ChangesTo works out which causes apply, and
 * RowToWrite settles each row from them. ChangedRows and Update share these steps, so the first
 * foretells the runs the second returns. The shown_ members describe what the target holds, so
 * they are compared before a conversion and replaced as it completes.
 */
#include "platform/FrameTracker.h"

#include <algorithm>
#include <cstring>

namespace platform {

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

// Rows first to last join the last run where they follow it.
void AddRun(std::vector<RowSpan>& runs, int first, int last) {
  // Runs are half open, so {0, 2} followed by rows 2 to 4 becomes {0, 4}.
  if (!runs.empty() && runs.back().last == first)
    runs.back().last = last;
  else
    runs.push_back({first, last});
}

// Each of the 640 pixels of a row `scale` times; the usual scale of two in a
// loop of its own, which the compiler turns into vector stores.
void Widen(const uint32_t* row, int scale, uint32_t* out) {
  if (scale == 2) {
    for (int x = 0; x < kScreenWidth; ++x) out[2 * x] = out[2 * x + 1] = row[x];
    return;
  }
  for (int x = 0; x < kScreenWidth; ++x, out += scale) std::fill_n(out, scale, row[x]);
}

}  // namespace

std::vector<RowSpan> FrameTracker::Update(const FrameBuffer& frame, int height,
                                          const std::array<Rgb6, 16>& palette, const PointerView& pointer) {
  // Allocated once for 480 rows whatever the height, so the data pointer stays the same; a new
  // pointer would make the target differ and redo every row.
  if (pixels_.empty()) pixels_.assign(static_cast<size_t>(kScreenWidth) * kRows, 0xFF000000u);
  // With as many area rows as screen rows and a scale of 1, each screen row maps to the target row
  // of the same number.
  return Update(frame, height, palette, pointer, {pixels_.data(), kScreenWidth, 1, 0, 0, height, {}});
}

// The whole page at once: an unchanged screen costs four compares.
bool FrameTracker::Changed(const FrameBuffer& frame, int height, const std::array<Rgb6, 16>& palette,
                           const PointerView& pointer, const PixelTarget& target) const {
  if (all_changed_ || height != shown_height_ || palette != shown_palette_ || !(target == shown_target_) ||
      pointer != shown_pointer_)
    return true;
  for (int plane = 0; plane < 4; ++plane)
    if (std::memcmp(frame.planes[plane].data(), shown_planes_[plane].data(),
                    static_cast<size_t>(kBytesPerRow) * height) != 0)
      return true;
  return false;
}

FrameTracker::Changes FrameTracker::ChangesTo(int height, const std::array<Rgb6, 16>& palette,
                                              const PointerView& pointer, const PixelTarget& target) const {
  // The old pointer is clipped to the height it was shown at, the new one to the height now asked
  // for.
  return {all_changed_ || height != shown_height_ || palette != shown_palette_ || !(target == shown_target_),
          pointer != shown_pointer_, PointerRows(shown_pointer_, shown_height_), PointerRows(pointer, height)};
}

bool FrameTracker::RowToWrite(const Changes& changes, const FrameBuffer& frame, int y) const {
  // A moved pointer needs both spans: its old rows to bring back the screen beneath it, its new
  // ones to draw it. Plane bytes alone would not show this, as the pointer is never in them.
  return changes.all || RowChanged(frame, shown_planes_, y) ||
         (changes.pointer && (Within(changes.old_pointer, y) || Within(changes.new_pointer, y)));
}

std::vector<RowSpan> FrameTracker::ChangedRows(const FrameBuffer& frame, int height,
                                               const std::array<Rgb6, 16>& palette, const PointerView& pointer,
                                               const PixelTarget& target) const {
  if (!Changed(frame, height, palette, pointer, target)) return {};
  const Changes changes = ChangesTo(height, palette, pointer, target);
  std::vector<RowSpan> runs;
  // Must choose rows and compute their target rows just as the loop in Update does, or the runs
  // foretold would differ from those written.
  for (int y = 0; y < height; ++y)
    if (RowToWrite(changes, frame, y))
      AddRun(runs, target.top + FirstAreaRow(y, height, target.rows) * target.scale,
             target.top + FirstAreaRow(y + 1, height, target.rows) * target.scale);
  return runs;
}

std::vector<RowSpan> FrameTracker::Update(const FrameBuffer& frame, int height,
                                          const std::array<Rgb6, 16>& palette, const PointerView& pointer,
                                          const PixelTarget& target) {
  if (!Changed(frame, height, palette, pointer, target)) return {};
  const Changes changes = ChangesTo(height, palette, pointer, target);
  const RowSpan& new_pointer = changes.new_pointer;

  // The tables are rebuilt only for a new palette or layout. The comparison is with the last
  // conversion, so it has to come before shown_palette_ and shown_target_ are replaced below.
  if (!colours_ || palette != shown_palette_ || target.layout != shown_target_.layout)
    colours_.emplace(palette, target.layout);

  const int width = kScreenWidth * target.scale;
  std::vector<RowSpan> runs;
  uint8_t indices[kScreenWidth];
  for (int y = 0; y < height; ++y) {
    if (!RowToWrite(changes, frame, y)) continue;
    // With 350 screen rows on 480 area rows at scale 2, row 0 covers area rows 0 and 1, so target
    // rows 0 to 3; row 1 covers area row 2, so target rows 4 and 5.
    const int first = target.top + FirstAreaRow(y, height, target.rows) * target.scale;
    const int last = target.top + FirstAreaRow(y + 1, height, target.rows) * target.scale;
    uint32_t* out = &target.pixels[static_cast<size_t>(first) * target.pitch + target.left];
    // Unscaled, the row is converted in place.
    uint32_t* row = target.scale == 1 ? out : row_.data();
    colours_->Convert(frame, y, row);
    if (Within(new_pointer, y)) {
      // The pointer's 16 columns again through colour indices, which its
      // masks need.
      RowIndices(frame, y, indices);
      ComposePointerRow(indices, y, pointer);
      const int left = pointer.x - pointer.shape.hot_x;
      // The columns are clipped to the row: a left of -3 redoes pixels 0 to 12.
      for (int x = std::max(left, 0); x < std::min(left + 16, kScreenWidth); ++x)
        row[x] = colours_->Colour(indices[x]);
    }
    // Widening comes after the pointer is drawn, so the pointer is scaled with the screen.
    if (target.scale != 1) Widen(row, target.scale, out);
    // The finished first target row is repeated for the scale and the stretch alike. Only the
    // screen's width is copied, not the pitch, which leaves the pixels beside the area alone.
    for (int copy = first + 1; copy < last; ++copy)
      std::memcpy(out + static_cast<size_t>(copy - first) * target.pitch, out, width * sizeof(uint32_t));
    // Rows that were skipped already match their saved planes, so only converted rows need saving.
    const int start = y * kBytesPerRow;
    for (int plane = 0; plane < 4; ++plane)
      std::memcpy(&shown_planes_[plane][start], &frame.planes[plane][start], kBytesPerRow);
    AddRun(runs, first, last);
  }
  shown_palette_ = palette;
  shown_pointer_ = pointer;
  shown_target_ = target;
  shown_height_ = height;
  all_changed_ = false;
  return runs;
}

}  // namespace platform
