#include "platform/ArgbRows.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define DMPSETUP_ARGB_AVX2 1
#endif

namespace platform {

namespace {

// For each plane byte, its four pixel pairs (bits 7 and 6, 5 and 4 ...) as
// pair indices of that plane alone, pair q in byte q: (left << 4) | right.
// The four planes' entries, each shifted to its plane's bit, OR to the
// pixel pairs' colour pairs.
constexpr std::array<uint32_t, 256> MakePairBits() {
  std::array<uint32_t, 256> table{};
  for (int value = 0; value < 256; ++value) {
    uint32_t pairs = 0;
    for (int q = 0; q < 4; ++q) {
      const uint32_t left = (value >> (7 - 2 * q)) & 1, right = (value >> (6 - 2 * q)) & 1;
      pairs |= ((left << 4) | right) << (8 * q);
    }
    table[value] = pairs;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kPairBits = MakePairBits();

void ConvertPairs(const FrameBuffer& frame, int y, const std::array<uint64_t, 256>& pairs, uint32_t* out) {
  const int start = y * kBytesPerRow;
  const uint8_t* p0 = &frame.planes[0][start];
  const uint8_t* p1 = &frame.planes[1][start];
  const uint8_t* p2 = &frame.planes[2][start];
  const uint8_t* p3 = &frame.planes[3][start];
  for (int byte = 0; byte < kBytesPerRow; ++byte, out += 8) {
    const uint32_t four = kPairBits[p0[byte]] | (kPairBits[p1[byte]] << 1) | (kPairBits[p2[byte]] << 2) |
                          (kPairBits[p3[byte]] << 3);
    const uint64_t eight[4] = {pairs[four & 0xFF], pairs[(four >> 8) & 0xFF], pairs[(four >> 16) & 0xFF],
                               pairs[four >> 24]};
    std::memcpy(out, eight, sizeof eight);
  }
}

#ifdef DMPSETUP_ARGB_AVX2
// 32 pixels a step: each plane's four bytes spread to one byte a pixel
// (compare with the pixel's bit), the planes ORed to colour indices, and
// each channel of the colours looked up by index with a byte shuffle.
__attribute__((target("avx2"))) void ConvertAvx2(const FrameBuffer& frame, int y,
                                                 const std::array<std::array<uint8_t, 16>, 4>& channels,
                                                 uint32_t* out) {
  const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2,
                                          2, 3, 3, 3, 3, 3, 3, 3, 3);
  // Bit 7 (the leftmost pixel) first.
  const __m256i bits = _mm256_set1_epi64x(static_cast<long long>(0x0102040810204080ull));
  __m256i table[4];
  for (int c = 0; c < 4; ++c)
    table[c] =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(channels[c].data())));
  const int start = y * kBytesPerRow;
  for (int byte = 0; byte < kBytesPerRow; byte += 4, out += 32) {
    __m256i index = _mm256_setzero_si256();
    for (int plane = 0; plane < 4; ++plane) {
      int32_t four;
      std::memcpy(&four, &frame.planes[plane][start + byte], 4);
      const __m256i pixels = _mm256_shuffle_epi8(_mm256_set1_epi32(four), spread);
      const __m256i set = _mm256_cmpeq_epi8(_mm256_and_si256(pixels, bits), bits);
      index = _mm256_or_si256(index, _mm256_and_si256(set, _mm256_set1_epi8(static_cast<char>(1 << plane))));
    }
    const __m256i c0 = _mm256_shuffle_epi8(table[0], index), c1 = _mm256_shuffle_epi8(table[1], index);
    const __m256i c2 = _mm256_shuffle_epi8(table[2], index), c3 = _mm256_shuffle_epi8(table[3], index);
    // Each 128-bit lane holds 16 pixels: the low lane pixels 0 to 15, the
    // high lane 16 to 31; the interleaves work within lanes.
    const __m256i low01 = _mm256_unpacklo_epi8(c0, c1), high01 = _mm256_unpackhi_epi8(c0, c1);
    const __m256i low23 = _mm256_unpacklo_epi8(c2, c3), high23 = _mm256_unpackhi_epi8(c2, c3);
    const __m256i q0 = _mm256_unpacklo_epi16(low01, low23);    // pixels 0-3, 16-19
    const __m256i q1 = _mm256_unpackhi_epi16(low01, low23);    // 4-7, 20-23
    const __m256i q2 = _mm256_unpacklo_epi16(high01, high23);  // 8-11, 24-27
    const __m256i q3 = _mm256_unpackhi_epi16(high01, high23);  // 12-15, 28-31
    auto* o = reinterpret_cast<__m256i*>(out);
    _mm256_storeu_si256(o, _mm256_permute2x128_si256(q0, q1, 0x20));
    _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(q2, q3, 0x20));
    _mm256_storeu_si256(o + 2, _mm256_permute2x128_si256(q0, q1, 0x31));
    _mm256_storeu_si256(o + 3, _mm256_permute2x128_si256(q2, q3, 0x31));
  }
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

}  // namespace

uint32_t PixelColour(Rgb6 colour, const PixelLayout& layout) {
  return layout.opaque | (uint32_t{DacTo8(colour.r)} << layout.red_shift) |
         (uint32_t{DacTo8(colour.g)} << layout.green_shift) |
         (uint32_t{DacTo8(colour.b)} << layout.blue_shift);
}

ArgbRows::ArgbRows(const std::array<Rgb6, 16>& palette, const PixelLayout& layout) {
  for (int i = 0; i < 16; ++i) {
    colours_[i] = PixelColour(palette[i], layout);
    uint8_t bytes[4];
    std::memcpy(bytes, &colours_[i], 4);
    for (int c = 0; c < 4; ++c) channels_[c][i] = bytes[c];
  }
  for (int pair = 0; pair < 256; ++pair) {
    const uint32_t two[2] = {colours_[pair >> 4], colours_[pair & 15]};
    std::memcpy(&pairs_[pair], two, sizeof two);
  }
}

void ArgbRows::Convert(const FrameBuffer& frame, int y, uint32_t* out) const {
#ifdef DMPSETUP_ARGB_AVX2
  if (HasAvx2()) return ConvertAvx2(frame, y, channels_, out);
#endif
  ConvertPortable(frame, y, out);
}

void ArgbRows::ConvertPortable(const FrameBuffer& frame, int y, uint32_t* out) const {
  ConvertPairs(frame, y, pairs_, out);
}

}  // namespace platform
