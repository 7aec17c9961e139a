// Screens as palette PNG files: 16 palette entries, the palette in force with
// each 6-bit DAC value v shown as (v << 2) | (v >> 4), one colour index a
// pixel. A test reads the attribute of every pixel; a viewer shows the true
// colours. Icons are written as RGBA files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Compose.h"

namespace platform {

// Writes the image to the file (replacing it). Throws std::runtime_error
// naming the file and the cause when it cannot be written.
void WritePalettePng(const std::string& file, const IndexImage& image);

// Writes 8-bit RGBA pixels given as 0xAARRGGBB, row after row (icons).
void WriteArgbPng(const std::string& file, int width, int height, const std::vector<uint32_t>& argb);

}  // namespace platform
