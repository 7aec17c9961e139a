/*
 * Supplies what the picture writers share, the 16-colour palette, and the step that puts finished
 * bytes on disk.
 */
#include <fstream>
#include <stdexcept>

#include "tools/writers/PictureWriters.h"

namespace picture_writers {

std::array<Rgb, 16> KernelPalette() {
  // The kernel's DAC values (6 bits), widened as the display widens them.
  constexpr uint8_t kDac[16][3] = {
      {0, 0, 0},    {31, 0, 0}, {0, 31, 0}, {31, 31, 0}, {0, 0, 31}, {31, 0, 31}, {0, 31, 31}, {47, 47, 47},
      {31, 31, 31}, {63, 0, 0}, {0, 63, 0}, {63, 63, 0}, {0, 0, 63}, {63, 0, 63}, {0, 63, 63}, {63, 63, 63}};
  // Repeating the top two bits at the bottom spans the full range: 31 gives 125, 47 gives 190 and
  // 63 gives 255.
  auto widen = [](uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); };
  std::array<Rgb, 16> palette{};
  for (int i = 0; i < 16; ++i) palette[i] = {widen(kDac[i][0]), widen(kDac[i][1]), widen(kDac[i][2])};
  return palette;
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open shows up here too, since writing to a failed stream leaves it failed.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace picture_writers
