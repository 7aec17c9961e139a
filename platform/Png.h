// Screens as palette PNG files: 16 palette entries, the palette in force with
// each 6-bit DAC value v shown as (v << 2) | (v >> 4), one colour index a
// pixel. A test reads the attribute of every pixel; a viewer shows the true
// colours.
#pragma once

#include <string>

#include "platform/Compose.h"

namespace platform {

// Writes the image to the file (replacing it). Throws std::runtime_error
// naming the file and the cause when it cannot be written.
void WritePalettePng(const std::string& file, const IndexImage& image);

}  // namespace platform
