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

// The program writes its PNG files through a module of its own
// (dmpsetup-png.so, see Modules.h), opened at the first file written, so a
// run that writes none maps neither libpng nor zlib (PngModule.cpp); the
// tests and tools link Png.cpp itself. The module's entry:
inline constexpr const char* kPngModule = "dmpsetup-png.so";
inline constexpr const char* kPalettePngEntry = "dmpsetup_write_palette_png";
using PalettePngEntry = void (*)(const std::string& file, const IndexImage& image);

}  // namespace platform
