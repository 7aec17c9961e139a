// Reads a palette PNG back with libpng: its size, palette and one colour
// index a pixel.
#pragma once

#include <png.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace platform_tests {

// The picture as read; the contents count only when ok is true.
struct PalettePng {
  bool ok = false;
  int width = 0, height = 0, colour_type = -1, palette_entries = 0;
  std::array<png_color, 256> palette{};
  std::vector<uint8_t> indices;
  // Rows lie one after another without padding, so in a 640 wide image (100, 50) is index 32100.
  // The point must be inside the image.
  uint8_t At(int x, int y) const { return indices[static_cast<size_t>(y) * width + x]; }
};

inline PalettePng ReadPalettePng(const std::string& file) {
  PalettePng image;
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) return image;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // A libpng error in any call below jumps back here, where both structs and the file are released
  // and the image is returned as not ok.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(in);
    image.ok = false;
    return image;
  }
  png_init_io(png, in);
  png_read_info(png, info);
  image.width = static_cast<int>(png_get_image_width(png, info));
  image.height = static_cast<int>(png_get_image_height(png, info));
  image.colour_type = png_get_color_type(png, info);
  png_colorp palette = nullptr;
  // The palette pointer belongs to libpng's structs, so the entries are copied before those are
  // destroyed.
  if (png_get_PLTE(png, info, &palette, &image.palette_entries) & PNG_INFO_PLTE)
    for (int i = 0; i < image.palette_entries; ++i) image.palette[i] = palette[i];
  // Spreads pixels of fewer than 8 bits to a byte each, as the row size below expects; it must be
  // set before the info is updated.
  png_set_packing(png);
  png_read_update_info(png, info);
  image.indices.resize(static_cast<size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y)
    png_read_row(png, &image.indices[static_cast<size_t>(y) * image.width], nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(in);
  image.ok = true;
  return image;
}

}  // namespace platform_tests
