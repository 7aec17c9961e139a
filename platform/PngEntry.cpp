// The PNG module's entry. The module's own Png.cpp is built with hidden
// symbols, so this call reaches it and not the executable's forwarder of
// the same name.
#include "platform/Png.h"

extern "C" __attribute__((visibility("default"))) void dmpsetup_write_palette_png(
    const std::string& file, const platform::IndexImage& image) {
  platform::WritePalettePng(file, image);
}
