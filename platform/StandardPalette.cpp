#include "platform/Platform.h"

namespace platform {

Rgb6 StandardPaletteColour(int attribute) {
  // The EGA/VGA default: black, blue, green, cyan, red, magenta, brown,
  // light grey, dark grey, then the bright eight.
  static constexpr Rgb6 kColours[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                        {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                        {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  return kColours[attribute & 15];
}

std::array<Rgb6, 16> StandardPalette() {
  std::array<Rgb6, 16> palette;
  for (int i = 0; i < 16; ++i) palette[i] = StandardPaletteColour(i);
  return palette;
}

}  // namespace platform
