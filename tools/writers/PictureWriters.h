// Writers of the picture formats the kernel reads: PCX (bit planes, run-length
// coded), Windows icons, BMP (1 and 4 bits, stored or run-length coded) and
// GIF (LZW). The build's data generator, the tests and the benchmarks make
// their pictures with them.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace picture_writers {

using Bytes = std::vector<uint8_t>;

// Colour indices, top row first.
struct IndexedImage {
  IndexedImage() = default;
  IndexedImage(int w, int h, uint8_t fill = 0)
      : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
  uint8_t& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  uint8_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};
// The kernel palette at 8 bits an intensity: what the files carry as their
// colour tables, so that other viewers show the colours the screen shows.
std::array<Rgb, 16> KernelPalette();

struct PcxOptions {
  int planes = 4;
  int bytes_per_line = 0;  // 0: the picture's width in bytes, made even
};
Bytes EncodePcx(const IndexedImage& image, const PcxOptions& options = {});

struct BmpOptions {
  int bits = 4;  // 1 or 4
  bool run_length = false;
  bool top_down = false;
};
Bytes EncodeBmp(const IndexedImage& image, const BmpOptions& options = {});

struct GifOptions {
  bool interlaced = false;
  int table_bits = 3;  // the global table holds 2 << table_bits colours
  bool transparency_extension = false;
  uint8_t transparent_index = 0;
  int image_left = 0, image_top = 0;
  int code_bits = 4;  // LZW minimum code size
};
Bytes EncodeGif(const IndexedImage& image, const GifOptions& options = {});

// A 16-colour icon in screen colours; transparent[i] marks pixel i (row by
// row) as see-through. The file holds mid and light grey exchanged, as the
// kernel's icon reader expects.
Bytes EncodeIcon(const IndexedImage& image, const std::vector<bool>& transparent);
// The colour value an icon file stores for a screen colour, and back.
uint8_t IconFileColour(uint8_t screen_colour);

void WriteFile(const std::filesystem::path& path, const Bytes& bytes);

}  // namespace picture_writers
