/*
 * Checks an image's size against its pixel data, converts the pixels to the byte rows libpng takes
 * and writes them as a palette or RGBA PNG. WritePalettePng and WriteArgbPng own the pixel buffers
 * and row pointers, which must outlive their call to WriteFile. WriteFile opens and closes the
 * file and turns failures into exceptions, while WriteRows makes the libpng calls and reports back
 * through a WriteFailure, so that no C++ exception has to pass through libpng.
 */
#include "platform/Png.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/QuotedName.h"
#include "platform/Signals.h"

namespace platform {

namespace {

struct WriteFailure {
  std::jmp_buf jump;
  char message[256] = "";
};

// libpng requires that an error handler does not return, hence the jump; a message longer than 255
// characters is cut.
void OnPngError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<WriteFailure*>(png_get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", message);
  std::longjmp(failure->jump, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// The image's header: a 4-bit palette of 16 entries, or 8-bit RGBA.
struct Layout {
  int width, height;
  const png_color* palette;  // null: RGBA
};

// libpng reports errors by a long jump, so this function holds nothing that
// needs destroying: the rows and the palette are prepared by the caller.
bool WriteRows(std::FILE* out, const Layout& layout, png_bytep* rows, WriteFailure& failure) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnPngError, OnPngWarning);
  if (!png) {
    std::snprintf(failure.message, sizeof failure.message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // A later libpng error comes back here with a nonzero value, so both failures share one cleanup.
  // Neither png nor info is changed between the setjmp and such a jump, which keeps their values
  // defined after it.
  if (!info || setjmp(failure.jump)) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width), static_cast<png_uint_32>(layout.height),
               layout.palette ? 4 : 8, layout.palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (layout.palette) png_set_PLTE(png, info, layout.palette, 16);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

void WriteFile(const std::string& file, const Layout& layout, png_bytep* rows) {
  // A FIFO's open and writes wait for its reader; a termination signal that
  // ends the wait ends the run, not just the file.
  const auto fail = [&](const char* why) {
    ThrowIfInterrupted();
    throw std::runtime_error("cannot write " + Quoted(file) + ": " + why);
  };
  ThrowIfInterrupted();
  std::FILE* out;
  while (!(out = std::fopen(file.c_str(), "wb")))
    if (!InterruptedCall(errno)) fail(std::strerror(errno));
  WriteFailure failure;
  const bool written = WriteRows(out, layout, rows, failure);
  // Closed before either result is looked at, so a failed write leaves no open stream. Buffered
  // bytes may reach the file only now, so closing can fail after every row was written.
  const bool closed = std::fclose(out) == 0;
  if (!written) fail(failure.message);
  if (!closed) fail(std::strerror(errno));
}

}  // namespace

void WritePalettePng(const std::string& file, const IndexImage& image) {
  const int height = image.height;
  // The sign is tested first because a negative height would turn into a huge size_t in the
  // product.
  if (height <= 0 || image.indices.size() != static_cast<size_t>(kScreenWidth) * height)
    throw std::invalid_argument("WritePalettePng: image size does not match its height");

  png_color palette[16];
  for (int i = 0; i < 16; ++i)
    palette[i] = {DacTo8(image.palette[i].r), DacTo8(image.palette[i].g), DacTo8(image.palette[i].b)};

  // Two pixels a byte, the left one in the high nibble.
  constexpr int kRowBytes = kScreenWidth / 2;
  std::vector<png_byte> packed(static_cast<size_t>(kRowBytes) * height);
  std::vector<png_bytep> rows(height);
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = &image.indices[static_cast<size_t>(y) * kScreenWidth];
    png_byte* dst = &packed[static_cast<size_t>(y) * kRowBytes];
    // Indices 3 and 10 become the byte 3Ah; the mask keeps a value above 15 out of its neighbour's
    // nibble.
    for (int x = 0; x < kRowBytes; ++x)
      dst[x] = static_cast<png_byte>(((src[2 * x] & 15) << 4) | (src[2 * x + 1] & 15));
    rows[y] = dst;
  }
  WriteFile(file, {kScreenWidth, height, palette}, rows.data());
}

void WriteArgbPng(const std::string& file, int width, int height, const std::vector<uint32_t>& argb) {
  if (width <= 0 || height <= 0 || argb.size() != static_cast<size_t>(width) * height)
    throw std::invalid_argument("WriteArgbPng: the pixels do not match the size");
  std::vector<png_byte> bytes(argb.size() * 4);
  // PNG wants red, green, blue, alpha in that byte order: 0xFF102030 becomes 10 20 30 FF.
  for (size_t i = 0; i < argb.size(); ++i) {
    const uint32_t p = argb[i];
    bytes[4 * i] = static_cast<png_byte>(p >> 16);
    bytes[4 * i + 1] = static_cast<png_byte>(p >> 8);
    bytes[4 * i + 2] = static_cast<png_byte>(p);
    bytes[4 * i + 3] = static_cast<png_byte>(p >> 24);
  }
  std::vector<png_bytep> rows(height);
  for (int y = 0; y < height; ++y) rows[y] = &bytes[static_cast<size_t>(y) * width * 4];
  WriteFile(file, {width, height, nullptr}, rows.data());
}

}  // namespace platform
