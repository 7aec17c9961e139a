#include "kernel/Kernel.h"

namespace vexo {

const std::array<DacColour, 16> kKernelPalette = {{
    {0, 0, 0},     // black
    {31, 0, 0},    // dark red
    {0, 31, 0},    // dark green
    {31, 31, 0},   // dark yellow
    {0, 0, 31},    // dark blue
    {31, 0, 31},   // dark magenta
    {0, 31, 31},   // dark cyan
    {47, 47, 47},  // light grey
    {31, 31, 31},  // dark grey
    {63, 0, 0},    // red
    {0, 63, 0},    // green
    {63, 63, 0},   // yellow
    {0, 0, 63},    // blue
    {63, 0, 63},   // magenta
    {0, 63, 63},   // cyan
    {63, 63, 63},  // white
}};

int16_t SetKernelPalette(Kernel& k) {
  // EGA keeps its standard palette.
  if (k.settings.ScreenMode != 12) return 0;
  for (int attribute = 0; attribute < 16; ++attribute) {
    const DacColour& c = kKernelPalette[attribute];
    k.platform.display.SetPaletteRegister(attribute, {c.r, c.g, c.b});
  }
  Settings& s = k.settings;
  s.ColrBlack = 0;
  s.ColrDarkRed = 1;
  s.ColrDarkGreen = 2;
  s.ColrDarkYellow = 3;
  s.ColrDarkBlue = 4;
  s.ColrDarkMagenta = 5;
  s.ColrDarkCyan = 6;
  s.ColrLightGrey = 7;
  s.ColrDarkGrey = 8;
  s.ColrRed = 9;
  s.ColrGreen = 10;
  s.ColrYellow = 11;
  s.ColrBlue = 12;
  s.ColrMagenta = 13;
  s.ColrCyan = 14;
  s.ColrWhite = 15;
  return 0;
}

}  // namespace vexo
