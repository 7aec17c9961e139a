// Images drawn at a point: the kernel's own "qxIH" files, which hold one
// screen block, and 16-colour Windows icon files, drawn through their mask.
#include <algorithm>
#include <cstring>
#include <vector>

#include "kernel/Kernel.h"
#include "kernel/graphics/PictureFile.h"
#include "kernel/graphics/Raster.h"

namespace vexo {

namespace {

constexpr uint16_t kBlockImageVersion = 100;
constexpr uint32_t kIconSignature = 65536;  // reserved 0, type 1
constexpr int kBitmapInfoBytes = 40;
constexpr int kIconKind = 1;

// Fields of ImageHeader that GetLastImageInfo reports.
constexpr int kKindField = 6, kWidthField = 10, kHeightField = 12;

void PutField(ImageHeaderRecord& header, int offset, int value) {
  header.bytes[offset] = static_cast<uint8_t>(value);
  header.bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// Whether the screen block's own width and height fit the bytes it came in.
bool BlockFits(const ScreenBlock& block) {
  if (block.size() < 4) return false;
  const long width = Le16(&block[0]), height = Le16(&block[2]);
  return 4 + 4 * ((width + 7) / 8) * height <= static_cast<long>(block.size());
}

int16_t DrawBlockImage(Kernel& k, PictureFile& file, int16_t x, int16_t y, int16_t& action) {
  const ImageHeaderRecord& header = k.graphics.ImageHeader;
  if (Le16(&header.bytes[4]) != kBlockImageVersion) return kBadFileMode;
  const long bytes = 2L * Le16(&header.bytes[14]);
  if (k.platform.memory.LargestFreeBlock() < bytes) return kOutOfMemory;
  if (file.Remaining() < bytes) return kBadFileMode;
  ScreenBlock block(static_cast<std::size_t>(bytes));
  if (!file.Read(block) || !BlockFits(block)) return kBadFileMode;

  PointerHidden hidden(k);
  const int16_t drawn_action = action >= 0 && action <= 4 ? action : 0;
  PutScreenBlock(k, x, y, block, drawn_action);
  action = 0;
  return 0;
}

// Mid grey and light grey trade places between the icon palette and ours.
uint8_t IconColour(uint8_t value) { return value == 7 ? 8 : value == 8 ? 7 : value; }

int16_t DrawIcon(Kernel& k, PictureFile& file, int16_t x, int16_t y) {
  ImageHeaderRecord& header = k.graphics.ImageHeader;
  if (Le32(&header.bytes[0]) != kIconSignature) return kNotAnImageFile;
  const int width = header.bytes[6], height = header.bytes[7];
  std::array<uint8_t, kBitmapInfoBytes> info{};
  if (!file.SeekTo(Le32(&header.bytes[18])) || !file.Read(info)) return kNotAnImageFile;
  const int bits = Le16(&info[14]);
  if (bits < 1 || bits > 8) return kNotAnImageFile;

  // Rows at the lengths a 4-bit icon 32 pixels wide has; the colour table
  // is skipped, the pixels are indices of the screen's palette.
  const long colour_row = width / (8 / bits), mask_row = width / 8;
  if (!file.Skip(4L * bits * bits) || file.Remaining() < (colour_row + mask_row) * height)
    return kNotAnImageFile;
  std::vector<uint8_t> colour(static_cast<std::size_t>(colour_row * height));
  std::vector<uint8_t> mask(static_cast<std::size_t>(mask_row * height));
  if (!file.Read(colour) || !file.Read(mask)) return kNotAnImageFile;

  for (int row = 0; row < height; ++row) {
    const int16_t screen_y = static_cast<int16_t>(y + row);
    const long stored = height - 1 - row;  // the file holds the bottom row first
    const uint8_t* mask_bytes = mask.data() + stored * mask_row;
    for (int i = 0; i < std::min<long>(width, mask_row * 8); ++i)
      if (!(mask_bytes[i / 8] & (0x80 >> i % 8))) SetPixel(k, static_cast<int16_t>(x + i), screen_y, 0);
    const uint8_t* colour_bytes = colour.data() + stored * colour_row;
    for (int i = 0; i < std::min<long>(width, colour_row * 2); ++i) {
      const uint8_t value = i % 2 ? colour_bytes[i / 2] & 15 : colour_bytes[i / 2] >> 4;
      if (value != 0) SetPixel(k, static_cast<int16_t>(x + i), screen_y, IconColour(value));
    }
  }
  PutField(header, kWidthField, width);
  PutField(header, kHeightField, height);
  PutField(header, kKindField, kIconKind);
  return 0;
}

}  // namespace

int16_t DrawImageFile(Kernel& k, std::string& name, int16_t x, int16_t y, int16_t& action) {
  name = TrimText(name);
  if (name.empty()) return 0;
  std::array<uint8_t, 4096> buffer;
  PictureFile file(k.platform.files, buffer);
  if (file.Open(name) != 0) return kFileNotFound;
  auto& header = k.graphics.ImageHeader.bytes;
  header.fill(0);
  file.Read(header);
  if (std::memcmp(header.data(), "qxIH", 4) == 0) return DrawBlockImage(k, file, x, y, action);
  return DrawIcon(k, file, x, y);
}

void GetLastImageInfo(Kernel& k, int16_t& width, int16_t& height, int16_t& kind) {
  const auto& header = k.graphics.ImageHeader.bytes;
  width = static_cast<int16_t>(Le16(&header[kWidthField]));
  height = static_cast<int16_t>(Le16(&header[kHeightField]));
  kind = static_cast<int16_t>(Le16(&header[kKindField]));
}

}  // namespace vexo
