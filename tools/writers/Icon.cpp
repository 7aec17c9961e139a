/*
 * Builds a one-image icon file in memory: a directory, a bitmap header, a palette, then colour
 * rows and mask rows, both bottom row first. Pixels and palette go through the same grey exchange,
 * so a viewer using the palette shows the screen's colours.
 */
#include <stdexcept>

#include "tools/writers/ByteOutput.h"
#include "tools/writers/PictureWriters.h"

namespace picture_writers {

// Exchanging 7 and 8 is its own inverse, so one function serves both directions.
uint8_t IconFileColour(uint8_t screen_colour) {
  return screen_colour == 7 ? 8 : screen_colour == 8 ? 7 : screen_colour;
}

Bytes EncodeIcon(const IndexedImage& image, const std::vector<bool>& transparent) {
  // Sizes must fit the directory's one-byte fields, and a width divisible by 8 keeps mask bytes
  // whole.
  if (image.width % 8 || image.width > 255 || image.height > 255 || transparent.size() != image.pixels.size())
    throw std::invalid_argument("icon size");
  // Both kinds of row are padded to 4 bytes: 32 pixels take 16 and 4, so 32 rows make 40 + 64 +
  // 640 = 744 bytes.
  const int colour_row = (image.width / 2 + 3) / 4 * 4, mask_row = (image.width / 8 + 3) / 4 * 4;
  const uint32_t image_bytes = 40 + 64 + static_cast<uint32_t>((colour_row + mask_row) * image.height);
  Bytes out;
  Put16(out, 0);
  Put16(out, 1);  // an icon
  Put16(out, 1);  // one image
  Put8(out, image.width);
  Put8(out, image.height);
  Put8(out, 16);
  Put8(out, 0);
  Put16(out, 1);
  Put16(out, 4);
  Put32(out, image_bytes);
  Put32(out, 22);

  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(image.width));
  Put32(out, static_cast<uint32_t>(image.height * 2));  // colour rows and mask rows
  Put16(out, 1);
  Put16(out, 4);
  for (int i = 0; i < 6; ++i) Put32(out, 0);
  // Entry v is the colour a file value v shows on the screen.
  const auto palette = KernelPalette();
  for (int v = 0; v < 16; ++v) {
    const Rgb c = palette[IconFileColour(static_cast<uint8_t>(v))];
    Put8(out, c.b);
    Put8(out, c.g);
    Put8(out, c.r);
    Put8(out, 0);
  }
  for (int y = image.height - 1; y >= 0; --y) {
    Bytes row(static_cast<std::size_t>(colour_row), 0);
    // See-through pixels stay 0, so XORing them onto the masked background leaves it unchanged.
    for (int x = 0; x < image.width; ++x)
      if (!transparent[static_cast<std::size_t>(y) * image.width + x])
        row[x / 2] |= static_cast<uint8_t>(IconFileColour(image.At(x, y)) << (x % 2 ? 0 : 4));
    out.insert(out.end(), row.begin(), row.end());
  }
  for (int y = image.height - 1; y >= 0; --y) {
    Bytes row(static_cast<std::size_t>(mask_row), 0);
    for (int x = 0; x < image.width; ++x)
      if (transparent[static_cast<std::size_t>(y) * image.width + x]) row[x / 8] |= 0x80 >> (x % 8);
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

}  // namespace picture_writers
