// ZSoft PCX pictures: the header reader and the run-length decoder that
// writes plane rows straight into the frame buffer's bit planes.
#include <algorithm>

#include "kernel/Kernel.h"
#include "kernel/graphics/PictureFile.h"

namespace vexo {

namespace {

constexpr int kPcxHeaderBytes = 128;
constexpr int kHeaderCopyBytes = 68;
constexpr int kPaletteBytes = 768;
static_assert(kPcxHeaderBufferBytes == kHeaderCopyBytes + kPaletteBytes);
constexpr std::size_t kReadBufferBytes = 8192;

// Drops a file left open by a header read that no DecodePcx followed; the -1 makes a repeated call
// do nothing.
void ClosePcx(Kernel& k) {
  if (k.graphics.pcx.handle >= 0) k.platform.files.Close(k.graphics.pcx.handle);
  k.graphics.pcx.handle = -1;
}

}  // namespace

// Returns -1 with the file left open in k.graphics.pcx for DecodePcx, or 0 with no file held
// there, as the local PictureFile closes it on each early return. The other pcx fields may already
// be overwritten when 0 comes back.
int16_t ReadPcxHeader(Kernel& k, std::string name, std::string& header) {
  ClosePcx(k);
  std::array<uint8_t, kReadBufferBytes> buffer;
  PictureFile file(k.platform.files, buffer);
  std::array<uint8_t, kPcxHeaderBytes> head{};
  if (name.empty() || file.Open(name) != 0 || !file.Read(head)) return 0;
  if (head[2] != 1) return 0;

  PcxReader& pcx = k.graphics.pcx;
  pcx.bits_per_pixel = head[3];
  pcx.xmin = static_cast<int16_t>(Le16(&head[4]));
  pcx.ymin = static_cast<int16_t>(Le16(&head[6]));
  pcx.xmax = static_cast<int16_t>(Le16(&head[8]));
  pcx.ymax = static_cast<int16_t>(Le16(&head[10]));
  pcx.planes = head[65];
  pcx.bytes_per_line = Le16(&head[66]);

  if (header.size() < kPcxHeaderBufferBytes) return 0;
  std::copy_n(head.begin(), kHeaderCopyBytes, header.begin());
  if (pcx.bits_per_pixel == 8) {
    // The palette is the last 768 bytes of the file, so reading must then go back to offset 128,
    // where DecodePcx takes the handle to stand.
    const long size = file.Size();
    std::array<uint8_t, kPaletteBytes> palette{};
    if (size < kPaletteBytes || !file.SeekTo(size - kPaletteBytes) || !file.Read(palette) ||
        !file.SeekTo(kPcxHeaderBytes))
      return 0;
    std::copy(palette.begin(), palette.end(), header.begin() + kHeaderCopyBytes);
  }
  pcx.handle = file.Release();
  return -1;
}

void DecodePcx(Kernel& k, int16_t top, int16_t byte_column, int16_t width_less_1, int16_t height_less_1,
               int16_t page) {
  PcxReader& pcx = k.graphics.pcx;
  if (pcx.handle < 0) return;
  std::array<uint8_t, kReadBufferBytes> buffer;
  PictureFile file(k.platform.files, buffer, pcx.handle, kPcxHeaderBytes);
  // The local file now owns the handle and closes it on every return, so a second call without a
  // new ReadPcxHeader draws nothing.
  pcx.handle = -1;

  const int width = width_less_1 + 1;
  const int height = height_less_1 + 1;
  const int bytes_per_line = pcx.bytes_per_line;
  const int planes = pcx.planes;
  const int screen_rows = k.settings.ScreenMaxY + 1;
  const long page_start = static_cast<long>(page) * platform::kBytesPerRow * screen_rows;

  // Of each plane row only the bytes that hold pixels 0 ... width - 1 are
  // written, and of the last of them only the bits of those pixels.
  const int kept_bytes = width <= 0 ? 0 : std::min(bytes_per_line, (width + 7) / 8);
  const int pixels_in_last = width - (kept_bytes - 1) * 8;
  // Width 13 keeps 2 bytes with 5 pixels in the last: 0xFF00 >> 5 is 0x7F8, cut to 0xF8. When the
  // stored row is shorter than the width, its last byte is used whole.
  const uint8_t last_mask =
      pixels_in_last >= 8 ? 0xFF : static_cast<uint8_t>(0xFF00 >> std::max(pixels_in_last, 0));
  const int first_column = byte_column - 1;

  platform::FrameBuffer& frame = Frame(k);
  // Both live outside the loops, so a run may carry on from one plane row or scan line into the
  // next.
  int run = 0;
  uint8_t value = 0;
  for (int r = 0; r < height; ++r) {
    const int y = top + r;
    if (y >= screen_rows) break;
    const long row_start = page_start + static_cast<long>(y) * platform::kBytesPerRow;
    const bool row_visible =
        y >= 0 && page >= 0 && row_start + platform::kBytesPerRow <= platform::kPlaneBytes;
    for (int p = 0; p < planes; ++p) {
      // Rows off the plane and planes past the fourth get a null pointer but are still decoded,
      // which keeps the stream in step for what follows.
      uint8_t* plane = p < 4 && row_visible ? frame.planes[p].data() + row_start : nullptr;
      for (int j = 0; j < bytes_per_line; ++j) {
        if (run == 0) {
          if (!file.ReadByte(value)) return;
          run = 1;
          // 197 means that the next byte is repeated 5 times; a value up to 192 stands for itself.
          if (value > 192) {
            run = value - 192;
            if (!file.ReadByte(value)) return;
          }
        }
        --run;
        const int column = first_column + j;
        if (!plane || j >= kept_bytes || column < 0 || column >= platform::kBytesPerRow) continue;
        const uint8_t mask = j == kept_bytes - 1 ? last_mask : 0xFF;
        plane[column] = static_cast<uint8_t>((plane[column] & ~mask) | (value & mask));
      }
    }
  }
}

}  // namespace vexo
