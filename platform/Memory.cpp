#include "platform/Memory.h"

#include <cstring>

#include "platform/MemoryCopies.h"

namespace platform {

// On x86-64 each copy is built for the vector registers of AVX-512, of AVX2
// and of the base instruction set, and the widest the processor has is
// chosen at the first copy, as the library's own memcpy is chosen.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__EMSCRIPTEN__)
#define VECTOR_VARIANTS 1
#endif

namespace {

bool Overlap(const uint8_t* a, std::size_t a_bytes, const uint8_t* b, std::size_t b_bytes) {
  return a < b + b_bytes && b < a + a_bytes;
}

// Pieces of 64 bytes, which the compiler moves with the widest registers
// the function is built for.
[[gnu::always_inline]] inline void CopyInPieces(uint8_t* destination, const uint8_t* source,
                                                std::size_t bytes) {
  constexpr std::size_t kPiece = 64;
  std::size_t done = 0;
  for (; done + kPiece <= bytes; done += kPiece) std::memcpy(destination + done, source + done, kPiece);
  std::memcpy(destination + done, source + done, bytes - done);
}

// Rows of at least kPiece bytes, in pieces of kPiece, the last piece of a
// row overlapping the one before; the rows' blocks do not overlap.
template <std::size_t kPiece>
[[gnu::always_inline]] inline void CopyRowsInPieces(uint8_t* destination, long destination_stride,
                                                    const uint8_t* source, long source_stride,
                                                    std::size_t bytes, long rows) {
  for (long r = 0; r < rows; ++r, destination += destination_stride, source += source_stride) {
    for (std::size_t i = 0; i + kPiece < bytes; i += kPiece) std::memcpy(destination + i, source + i, kPiece);
    std::memcpy(destination + bytes - kPiece, source + bytes - kPiece, kPiece);
  }
}

// The same copies built for each instruction set, a row's piece as wide as
// its vector registers: rows of the screen store's areas are 40 to 80
// bytes, two or three pieces at most.
#ifdef VECTOR_VARIANTS
[[gnu::target("avx512f")]] void CopyBytesAvx512(uint8_t* destination, const uint8_t* source,
                                                std::size_t bytes) {
  CopyInPieces(destination, source, bytes);
}

[[gnu::target("avx512f")]] void CopyRowsAvx512(uint8_t* destination, long destination_stride,
                                               const uint8_t* source, long source_stride, std::size_t bytes,
                                               long rows) {
  if (bytes >= 64)
    return CopyRowsInPieces<64>(destination, destination_stride, source, source_stride, bytes, rows);
  CopyRowsInPieces<32>(destination, destination_stride, source, source_stride, bytes, rows);
}

[[gnu::target("avx2")]] void CopyBytesAvx2(uint8_t* destination, const uint8_t* source, std::size_t bytes) {
  CopyInPieces(destination, source, bytes);
}

[[gnu::target("avx2")]] void CopyRowsAvx2(uint8_t* destination, long destination_stride,
                                          const uint8_t* source, long source_stride, std::size_t bytes,
                                          long rows) {
  CopyRowsInPieces<32>(destination, destination_stride, source, source_stride, bytes, rows);
}

bool HasAvx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f");
}

bool HasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
#endif

void CopyBytesBase(uint8_t* destination, const uint8_t* source, std::size_t bytes) {
  CopyInPieces(destination, source, bytes);
}

void CopyRowsBase(uint8_t* destination, long destination_stride, const uint8_t* source, long source_stride,
                  std::size_t bytes, long rows) {
  CopyRowsInPieces<16>(destination, destination_stride, source, source_stride, bytes, rows);
}

const MemoryCopies& WidestCopies() {
  static const MemoryCopies widest = RunnableMemoryCopies().front();
  return widest;
}

}  // namespace

std::vector<MemoryCopies> RunnableMemoryCopies() {
  std::vector<MemoryCopies> runnable;
#ifdef VECTOR_VARIANTS
  if (HasAvx512()) runnable.push_back({"avx512f", CopyBytesAvx512, CopyRowsAvx512});
  if (HasAvx2()) runnable.push_back({"avx2", CopyBytesAvx2, CopyRowsAvx2});
#endif
  runnable.push_back({"base", CopyBytesBase, CopyRowsBase});
  return runnable;
}

void CopyBytes(uint8_t* destination, const uint8_t* source, long length) {
  if (length <= 0) return;
  const auto bytes = static_cast<std::size_t>(length);
  if (Overlap(destination, bytes, source, bytes)) {
    std::memmove(destination, source, bytes);
    return;
  }
  WidestCopies().bytes(destination, source, bytes);
}

void CopyRows(uint8_t* destination, long destination_stride, const uint8_t* source, long source_stride,
              long count, long rows) {
  if (count <= 0 || rows <= 0) return;
  const auto bytes = static_cast<std::size_t>(count);
  const auto Span = [&](long stride) { return static_cast<std::size_t>((rows - 1) * stride) + bytes; };
  // Rows shorter than the narrowest piece and rows of blocks that overlap go
  // through the library, one row after the other.
  if (bytes < kRowCopyLeast || destination_stride < 0 || source_stride < 0 ||
      Overlap(destination, Span(destination_stride), source, Span(source_stride))) {
    for (long r = 0; r < rows; ++r)
      std::memmove(destination + r * destination_stride, source + r * source_stride, bytes);
    return;
  }
  WidestCopies().rows(destination, destination_stride, source, source_stride, bytes, rows);
}

}  // namespace platform
