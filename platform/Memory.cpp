#include "platform/Memory.h"

#include <algorithm>
#include <cstring>

namespace platform {

// On x86-64 each copy is built for the vector registers of AVX-512, of AVX2
// and of the base instruction set, and the widest the processor has is
// chosen when the program starts, as the library's own memcpy is.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__EMSCRIPTEN__)
#define WIDEST_VECTORS __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define WIDEST_VECTORS
#endif

namespace {

bool Overlap(const uint8_t* a, std::size_t a_bytes, const uint8_t* b, std::size_t b_bytes) {
  return a < b + b_bytes && b < a + a_bytes;
}

}  // namespace

WIDEST_VECTORS void CopyBytes(uint8_t* destination, const uint8_t* source, long length) {
  if (length <= 0) return;
  const auto bytes = static_cast<std::size_t>(length);
  if (Overlap(destination, bytes, source, bytes)) {
    std::memmove(destination, source, bytes);
    return;
  }
  constexpr std::size_t kPiece = 64;
  std::size_t done = 0;
  for (; done + kPiece <= bytes; done += kPiece) std::memcpy(destination + done, source + done, kPiece);
  std::memcpy(destination + done, source + done, bytes - done);
}

WIDEST_VECTORS void CopyRows(uint8_t* destination, long destination_stride, const uint8_t* source,
                             long source_stride, long count, long rows) {
  if (count <= 0 || rows <= 0) return;
  const auto bytes = static_cast<std::size_t>(count);
  const auto Span = [&](long stride) { return static_cast<std::size_t>((rows - 1) * stride) + bytes; };
  // A row of 32 bytes or more goes in pieces of 32, the last piece
  // overlapping the one before; shorter rows and rows of blocks that overlap
  // go through the library.
  constexpr std::size_t kPiece = 32;
  if (bytes < kPiece || destination_stride < 0 || source_stride < 0 ||
      Overlap(destination, Span(destination_stride), source, Span(source_stride))) {
    for (long r = 0; r < rows; ++r)
      std::memmove(destination + r * destination_stride, source + r * source_stride, bytes);
    return;
  }
  for (long r = 0; r < rows; ++r, destination += destination_stride, source += source_stride) {
    for (std::size_t i = 0; i + kPiece < bytes; i += kPiece) std::memcpy(destination + i, source + i, kPiece);
    std::memcpy(destination + bytes - kPiece, source + bytes - kPiece, kPiece);
  }
}

}  // namespace platform
