// What the GIF and BMP readers share with the picture control: their result
// codes and their working memory. The picture control takes each work area
// from the machine's conventional memory at its fixed size; a direct call of
// a reader takes one from the heap.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "kernel/graphics/PictureFile.h"

namespace vexo {

struct Kernel;
struct PixelClip;

// Reader results besides 0; a refused open or read gives 100 + the DOS error.
enum ReaderResult : int16_t {
  kReaderFileEnded = -1,
  kReaderBadCode = -2,
  kReaderBadSignature = -3,
  kReaderBadSize = -4,
  kReaderRefused = -5,
  kReaderRunPastRow = -6,
  kReaderDosErrorBase = 100,
};

// The result for a file that could not be read on: it ended, or DOS refused.
inline int16_t ReadFailure(const PictureFile& file) {
  return static_cast<int16_t>(file.Error() ? kReaderDosErrorBase + file.Error() : kReaderFileEnded);
}

constexpr long kGifWorkAreaBytes = 31536;
constexpr long kBmpWorkAreaBytes = 10192;

// GIF images are at most this wide (left position plus width).
constexpr int kGifMaxRight = 1536;
// BMP images are at most this wide.
constexpr int kBmpMaxWidth = 1200;

struct GifWorkArea {
  std::array<uint16_t, 4096> prefix;  // LZW table: code of the string's head
  std::array<uint8_t, 4096> suffix;   // its last pixel
  std::array<uint8_t, 4096> first;    // its first pixel
  std::array<uint8_t, 4096> stack;    // one string, last pixel first
  std::array<uint8_t, kGifMaxRight + 8> row;
  std::array<uint8_t, 8192> input;
};
static_assert(sizeof(GifWorkArea) <= kGifWorkAreaBytes);

struct BmpWorkArea {
  // A decoded row, with room for a run that reaches 16 pixels past its end
  // and for the last byte of eight.
  std::array<uint8_t, kBmpMaxWidth + 32> row;
  std::array<uint8_t, (kBmpMaxWidth * 4 + 31) / 32 * 4> raw;  // one stored row
  std::array<uint8_t, 8192> input;
};
static_assert(sizeof(BmpWorkArea) <= kBmpWorkAreaBytes);

int16_t DecodeGifFile(Kernel& k, std::string_view name, const PixelClip& clip, int origin_x, int origin_y,
                      GifWorkArea& work);
int16_t DecodeBmpFile(Kernel& k, std::string_view name, const PixelClip& clip, int origin_x, int origin_y,
                      BmpWorkArea& work);

}  // namespace vexo
