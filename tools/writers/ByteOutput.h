// Little-endian fields appended to a byte vector.
#pragma once

#include <cstdint>
#include <vector>

namespace picture_writers {

// Appends integers low byte first, each wider append built on the narrower one, and can overwrite
// a field already written.
inline void Put8(std::vector<uint8_t>& out, int value) { out.push_back(static_cast<uint8_t>(value)); }
inline void Put16(std::vector<uint8_t>& out, int value) {
  Put8(out, value);
  Put8(out, value >> 8);
}
inline void Put32(std::vector<uint8_t>& out, uint32_t value) {
  Put16(out, static_cast<int>(value & 0xFFFF));
  Put16(out, static_cast<int>(value >> 16));
}
// All four bytes must already exist, as nothing here grows the vector.
inline void Patch32(std::vector<uint8_t>& out, std::size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace picture_writers
