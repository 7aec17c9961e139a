#include <algorithm>
#include <cstring>

#include "kernel/Kernel.h"
#include "kernel/graphics/Raster.h"

namespace vexo {

namespace {

// A foreground or background index that is not drawn.
constexpr int kTransparent = 255;

// Whole cells on a byte boundary with both colours drawn: one byte a glyph
// row in each plane, written row by row along the text, eight cells to a
// store where they can, so that the writes run through memory in order.
void PutAlignedCells(platform::FrameBuffer& frame, int x, int y, std::string_view text, const uint8_t* glyphs,
                     int height, int first_row, int last_row, int foreground, int background) {
  uint64_t set[4], clear[4];
  for (int plane = 0; plane < 4; ++plane) {
    set[plane] = (foreground >> plane) & 1 ? ~uint64_t{0} : 0;
    clear[plane] = (background >> plane) & 1 ? ~uint64_t{0} : 0;
  }
  const size_t count = text.size(), whole_words = count / 8 * 8;
  for (int r = first_row; r <= last_row; ++r) {
    const int offset = (y + r) * platform::kBytesPerRow + x / 8;
    const uint8_t* row_glyphs = glyphs + r;
    auto bits_of = [&](size_t i) -> uint64_t { return row_glyphs[static_cast<uint8_t>(text[i]) * height]; };
    for (size_t i = 0; i < whole_words; i += 8) {
      // Byte n of the word is cell i + n, whatever the byte order.
      uint8_t bytes[8];
      for (int n = 0; n < 8; ++n) bytes[n] = static_cast<uint8_t>(bits_of(i + n));
      uint64_t bits;
      std::memcpy(&bits, bytes, 8);
      for (int plane = 0; plane < 4; ++plane) {
        const uint64_t word = (bits & set[plane]) | (~bits & clear[plane]);
        std::memcpy(frame.planes[plane].data() + offset + i, &word, 8);
      }
    }
    for (size_t i = whole_words; i < count; ++i) {
      const uint64_t bits = bits_of(i);
      for (int plane = 0; plane < 4; ++plane)
        frame.planes[plane][offset + i] = static_cast<uint8_t>((bits & set[plane]) | (~bits & clear[plane]));
    }
  }
}

// The pixel columns text may be drawn in, both inclusive.
struct Columns {
  int first, last;
};

// One glyph row of a cell whose left pixel is x, across two bytes, each
// clipped to the columns: set bits in the foreground, clear bits in the
// background, each unless transparent.
void PutCellRow(platform::FrameBuffer& frame, const Columns& columns, int x, int y, uint8_t bits,
                int foreground, int background) {
  const int row = y * platform::kBytesPerRow;
  const int first_byte = x >> 3, shift = x & 7;
  const unsigned cell = 0xFF00u >> shift, set = static_cast<unsigned>(bits) << 8 >> shift;
  for (int b = 0; b < 2; ++b) {
    const int byte = first_byte + b;
    if (byte * 8 + 7 < columns.first || byte * 8 > columns.last) continue;
    const uint8_t clip =
        PixelMask(std::max(0, columns.first - byte * 8), std::min(7, columns.last - byte * 8));
    const uint8_t cell_mask = static_cast<uint8_t>((b == 0 ? cell >> 8 : cell) & clip);
    const uint8_t set_mask = static_cast<uint8_t>((b == 0 ? set >> 8 : set) & clip);
    if (foreground != kTransparent) CombineByte(frame, row + byte, set_mask, foreground, PixelOp::kReplace);
    if (background != kTransparent)
      CombineByte(frame, row + byte, static_cast<uint8_t>(cell_mask & ~set_mask), background,
                  PixelOp::kReplace);
  }
}

// A pixel coordinate beyond the 16-bit range lies off the screen either way.
int16_t Coordinate(int value) { return static_cast<int16_t>(std::clamp(value, -32768, 32767)); }

// Colour -1: the default text colours; otherwise foreground + 256 x background.
void SplitTextColour(const Kernel& k, int32_t colour, int& foreground, int& background) {
  if (colour == -1) {
    foreground = k.settings.TextForecolr;
    background = k.settings.TextBackcolr;
  } else {
    foreground = colour & 0xFF;
    background = (colour >> 8) & 0xFF;
  }
}

// Draws the cells, only their pixels in `within` on the screen, then the
// hot-key underline; resets the hot-key index and TransparentText.
void DrawCells(Kernel& k, int x, int y, std::string_view text, int16_t& hot_key, int foreground,
               int background, Columns within = {0, platform::kScreenWidth - 1}) {
  if (k.graphics.TransparentText == -1) background = kTransparent;
  const ScreenArea area = VisibleArea(k);
  const Columns columns{std::max(0, within.first), std::min(area.max_x, within.last)};
  if ((foreground != kTransparent || background != kTransparent) && columns.first <= columns.last) {
    platform::FrameBuffer& frame = Frame(k);
    const uint8_t* glyphs = k.font.glyphs ? k.font.glyphs : kBuiltinFont8x16;
    const int height = k.font.glyphs ? k.font.height : 16;
    const int first_row = std::max(0, -y), last_row = std::min(height - 1, area.max_y - y);
    // Cells that lie wholly in the columns, and those that their edges clip.
    const int whole_from = x >= columns.first ? 0 : (columns.first - x + 7) / 8;
    const int whole_to =
        std::min<int>(text.size(), std::max(whole_from, (columns.last + 1 - x) / 8));  // one past
    const bool opaque = foreground != kTransparent && background != kTransparent;
    const bool aligned = x % 8 == 0 && opaque;
    if (aligned && whole_from < whole_to)
      PutAlignedCells(frame, x + whole_from * 8, y, text.substr(whole_from, whole_to - whole_from), glyphs,
                      height, first_row, last_row, foreground, background);
    for (size_t i = 0; i < text.size(); ++i) {
      const int cell_x = x + static_cast<int>(i) * 8;
      if (cell_x > columns.last) break;
      if (cell_x + 7 < columns.first ||
          (aligned && static_cast<int>(i) >= whole_from && static_cast<int>(i) < whole_to))
        continue;
      const uint8_t* glyph = glyphs + static_cast<uint8_t>(text[i]) * height;
      for (int r = first_row; r <= last_row; ++r)
        PutCellRow(frame, columns, cell_x, y + r, glyph[r], foreground, background);
    }
  }
  if (hot_key > 0 && foreground != kTransparent) {
    const int start = x + (hot_key - 1) * 8, row = y + k.settings.UnderlineRow;
    DrawLine(k, Coordinate(start), Coordinate(row), Coordinate(start + 7), Coordinate(row), foreground);
  }
  hot_key = 0;
  k.graphics.TransparentText = 0;
}

}  // namespace

int16_t DrawTextInCells(Kernel& k, int16_t column, int16_t y, std::string_view text, int16_t& hot_key,
                        int32_t colour) {
  if (column < 1 || column + text.size() > 80) return kTextDoesNotFit;
  int foreground, background;
  SplitTextColour(k, colour, foreground, background);
  PointerHidden pointer(k);
  DrawCells(k, (column - 1) * 8, y, text, hot_key, foreground, background);
  return 0;
}

int16_t DrawTextAt(Kernel& k, int16_t x, int16_t y, std::string_view text, int16_t& hot_key, int32_t colour) {
  int foreground, background;
  SplitTextColour(k, colour, foreground, background);
  PointerHidden pointer(k);
  DrawCells(k, x, y, text, hot_key, foreground, background);
  return 0;
}

void DrawTextBetween(Kernel& k, int16_t x, int16_t y, std::string_view text, int32_t colour, int16_t first_x,
                     int16_t last_x) {
  int foreground, background;
  SplitTextColour(k, colour, foreground, background);
  PointerHidden pointer(k);
  int16_t no_hot_key = 0;
  DrawCells(k, x, y, text, no_hot_key, foreground, background, {first_x, last_x});
}

}  // namespace vexo
