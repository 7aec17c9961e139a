// The picture control: a picture file of any of the kernel's kinds, told
// apart by its first bytes, drawn in a rectangle of a window.
#include <algorithm>
#include <cstring>
#include <new>

#include "kernel/Kernel.h"
#include "kernel/graphics/PictureReaders.h"
#include "kernel/graphics/PixelRows.h"
#include "kernel/graphics/Raster.h"

namespace vexo {

namespace {

enum class PictureKind { kBlockImage, kIcon, kGif, kBmp, kPcx };

PictureKind KindOf(const std::array<uint8_t, 6>& first) {
  if (std::memcmp(first.data(), "qxIH", 4) == 0) return PictureKind::kBlockImage;
  if (Le32(first.data()) == 65536) return PictureKind::kIcon;
  if (std::memcmp(first.data(), "GIF", 3) == 0) return PictureKind::kGif;
  if (std::memcmp(first.data(), "BM", 2) == 0) return PictureKind::kBmp;
  return PictureKind::kPcx;
}

// Runs a reader in a work area taken from conventional memory.
template <typename WorkArea, typename Reader>
int16_t WithWorkArea(Kernel& k, long bytes, Reader reader) {
  constexpr int16_t kConventionalMemory = 2;
  const int16_t block = AllocBlock(k, bytes, kConventionalMemory);
  if (block == 0) return kOutOfMemory;
  const int16_t result = reader(*new (MapBlock(k, block)) WorkArea);
  FreeBlock(k, block);
  return result;
}

int16_t ClampedExtent(int extent) { return static_cast<int16_t>(std::clamp(extent, -1, 32767)); }

}  // namespace

int16_t ShowPicture(Kernel& k, std::string& name, int16_t left, int16_t top, int16_t right, int16_t bottom,
                    int16_t frame, int32_t frame_colour) {
  name = TrimText(name);
  std::array<uint8_t, 6> first{};
  {
    std::array<uint8_t, 64> buffer;
    PictureFile file(k.platform.files, buffer);
    if (name.empty() || file.Open(name) != 0) return kFileNotFound;
    file.Read(first);
  }
  PointerHidden hidden(k);
  const PictureKind kind = KindOf(first);

  // A PCX picture sits on a byte boundary: the byte column nearest to the
  // left x, halves to the even column.
  const int16_t byte_column = static_cast<int16_t>(RoundHalfEven(left / 8.0 + 1));
  if (frame == -1)
    OutlineBox(k, static_cast<int16_t>((byte_column - 1) * 8 - 1), static_cast<int16_t>(top - 1),
               static_cast<int16_t>(right + 1), static_cast<int16_t>(bottom + 1), frame_colour);

  const PixelClip clip = ScreenClip(k, left, top, right, bottom);
  switch (kind) {
    case PictureKind::kBlockImage:
    case PictureKind::kIcon: {
      int16_t action = 0;
      return DrawImageFile(k, name, left, top, action);
    }
    case PictureKind::kGif:
      return WithWorkArea<GifWorkArea>(k, kGifWorkAreaBytes, [&](GifWorkArea& work) {
        return DecodeGifFile(k, name, clip, left, top, work);
      });
    case PictureKind::kBmp:
      return WithWorkArea<BmpWorkArea>(k, kBmpWorkAreaBytes, [&](BmpWorkArea& work) {
        return DecodeBmpFile(k, name, clip, left, top, work);
      });
    case PictureKind::kPcx:
      break;
  }
  std::string header(kPcxHeaderBufferBytes, '\0');
  if (ReadPcxHeader(k, name, header) != -1) return kBadFileMode;
  const PcxReader& pcx = k.graphics.pcx;
  // A picture moved right to its byte column loses what would pass the
  // rectangle's right edge.
  const int picture_x = (byte_column - 1) * 8;
  DecodePcx(k, top, byte_column,
            ClampedExtent(std::min({pcx.xmax - pcx.xmin, right - left, right - picture_x})),
            ClampedExtent(std::min(pcx.ymax - pcx.ymin, bottom - top)), 0);
  return 0;
}

void ReportUnshownPicture(Kernel& k, std::string_view name, int16_t result, std::string_view consequence) {
  if (result == kFileNotFound || result == kBadFileMode || result == kNotAnImageFile)
    k.platform.files.ReportUnreadable(name, consequence);
}

}  // namespace vexo
