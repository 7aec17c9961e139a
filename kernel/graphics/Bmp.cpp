// Windows BMP pictures of 1 or 4 bits a pixel, stored or 4-bit run-length
// coded, drawn as colour indices into the frame buffer. Rows are stored
// bottom row first, or top row first when the height is negative.
#include <algorithm>
#include <memory>

#include "kernel/Kernel.h"
#include "kernel/graphics/PictureReaders.h"
#include "kernel/graphics/PixelRows.h"

namespace vexo {

namespace {

constexpr int kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kStored = 0;
constexpr uint32_t kRunLength4 = 2;
// A run may reach this many pixels past the row's end; they are not drawn.
constexpr int kRunSlack = 16;

struct BmpLayout {
  int width = 0;
  long height = 0;  // rows, counted positive
  bool top_down = false;
  int bits = 0;
  int origin_x = 0, origin_y = 0;
  // Screen row of stored row k.
  int RowY(long k) const {
    const long row = top_down ? k : height - 1 - k;
    return static_cast<int>(std::clamp(origin_y + row, -1L, 65536L));
  }
};

void ExpandRow(const uint8_t* stored, int bits, int width, uint8_t* indices) {
  if (bits == 4) {
    for (int i = 0; i < (width + 1) / 2; ++i) {
      indices[2 * i] = stored[i] >> 4;
      indices[2 * i + 1] = stored[i] & 15;
    }
    return;
  }
  for (int i = 0; i < width; ++i) indices[i] = (stored[i / 8] >> (7 - i % 8)) & 1;
}

int16_t DrawStoredRows(platform::FrameBuffer& frame, PictureFile& file, const PixelClip& clip,
                       const BmpLayout& layout, BmpWorkArea& work) {
  const long row_bytes = (static_cast<long>(layout.width) * layout.bits + 31) / 32 * 4;
  const std::span<uint8_t> stored = std::span(work.raw).first(static_cast<std::size_t>(row_bytes));
  for (long k = 0; k < layout.height; ++k) {
    const int y = layout.RowY(k);
    if (!clip.HasRow(y)) {
      if (!file.Skip(row_bytes)) return ReadFailure(file);
      continue;
    }
    if (!file.Read(stored)) return ReadFailure(file);
    ExpandRow(stored.data(), layout.bits, layout.width, work.row.data());
    WriteIndexRow(frame, clip, layout.origin_x, y, work.row.data(), layout.width);
  }
  return 0;
}

// Count bytes of two colours each, or literal pixels in bytes padded to an
// even number; the escapes 0 (end of row), 1 (end of picture) and 2 (move
// right and down by the next two bytes).
int16_t DrawRunLengthRows(platform::FrameBuffer& frame, PictureFile& file, const PixelClip& clip,
                          const BmpLayout& layout, BmpWorkArea& work) {
  uint8_t* const pixels = work.row.data();
  long k = 0;
  int x = 0;
  auto put = [&](int count) {
    const int drawn = std::min(count, layout.width - x);
    if (drawn > 0) WriteIndexRow(frame, clip, layout.origin_x + x, layout.RowY(k), pixels, drawn);
    x += count;
  };
  while (k < layout.height) {
    std::array<uint8_t, 2> pair{};
    if (!file.Read(pair)) return ReadFailure(file);
    const int count = pair[0];
    if (count > 0) {
      if (x + count > layout.width + kRunSlack) return kReaderRunPastRow;
      for (int i = 0; i < count; ++i) pixels[i] = i % 2 ? pair[1] & 15 : pair[1] >> 4;
      put(count);
      continue;
    }
    switch (pair[1]) {
      case 0:
        ++k;
        x = 0;
        break;
      case 1:
        return 0;
      case 2: {
        std::array<uint8_t, 2> jump{};
        if (!file.Read(jump)) return ReadFailure(file);
        // Past the row's end and its slack any run is refused; x need grow no further.
        x = std::min(x + jump[0], layout.width + kRunSlack + 1);
        k += jump[1];
        break;
      }
      default: {
        const int literal = pair[1];
        if (x + literal > layout.width + kRunSlack) return kReaderRunPastRow;
        const int bytes = ((literal + 1) / 2 + 1) & ~1;
        if (!file.Read(std::span(work.raw).first(static_cast<std::size_t>(bytes)))) return ReadFailure(file);
        ExpandRow(work.raw.data(), 4, literal, pixels);
        put(literal);
      }
    }
  }
  return 0;
}

}  // namespace

int16_t DecodeBmpFile(Kernel& k, std::string_view name, const PixelClip& clip, int origin_x, int origin_y,
                      BmpWorkArea& work) {
  if (clip.Empty()) return 0;
  PictureFile file(k.platform.files, work.input);
  if (const int error = file.Open(name)) return static_cast<int16_t>(kReaderDosErrorBase + error);

  std::array<uint8_t, kFileHeaderBytes + kInfoHeaderBytes> head{};
  if (!file.Read(std::span(head).first(2))) return ReadFailure(file);
  if (head[0] != 'B' || head[1] != 'M') return kReaderBadSignature;
  if (!file.Read(std::span(head).subspan(2, kFileHeaderBytes + 4 - 2))) return ReadFailure(file);
  const uint32_t data_offset = Le32(&head[10]);
  const uint32_t info_bytes = Le32(&head[14]);
  if (info_bytes < kInfoHeaderBytes) return kReaderRefused;
  if (!file.Read(std::span(head).subspan(kFileHeaderBytes + 4))) return ReadFailure(file);

  BmpLayout layout;
  const int32_t width = static_cast<int32_t>(Le32(&head[18]));
  const int32_t height = static_cast<int32_t>(Le32(&head[22]));
  if (width < 1 || width > kBmpMaxWidth || height == 0) return kReaderBadSize;
  layout.bits = Le16(&head[28]);
  const uint32_t compression = Le32(&head[30]);
  if ((layout.bits != 1 && layout.bits != 4) || (compression != kStored && compression != kRunLength4))
    return kReaderRefused;
  layout.width = width;
  layout.height = height < 0 ? -static_cast<long>(height) : height;
  layout.top_down = height < 0;
  layout.origin_x = origin_x;
  layout.origin_y = origin_y;

  // The colour table between the headers and the pixel data is not applied:
  // the pixels are colour indices of the screen's own palette.
  if (!file.SeekTo(data_offset)) return ReadFailure(file);
  platform::FrameBuffer& frame = Frame(k);
  return compression == kStored ? DrawStoredRows(frame, file, clip, layout, work)
                                : DrawRunLengthRows(frame, file, clip, layout, work);
}

int16_t DrawBmpFile(Kernel& k, std::string_view name, int16_t left, int16_t top, int16_t right,
                    int16_t bottom, int16_t origin_x, int16_t origin_y) {
  const auto work = std::make_unique<BmpWorkArea>();
  return DecodeBmpFile(k, name, ScreenClip(k, left, top, right, bottom), origin_x, origin_y, *work);
}

}  // namespace vexo
