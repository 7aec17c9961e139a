// WritePalettePng for the executable: forwards to the PNG module.
#include <stdexcept>

#include "platform/Modules.h"
#include "platform/Png.h"

namespace platform {

void WritePalettePng(const std::string& file, const IndexImage& image) {
  // Initialised once, at the first call; if the lambda throws, the static stays uninitialised and
  // the next call tries the module again.
  static const PalettePngEntry entry = [] {
    std::string failure;
    void* const module = OpenModule(kPngModule, failure);
    const auto found =
        module ? reinterpret_cast<PalettePngEntry>(ModuleFunction(module, kPalettePngEntry)) : nullptr;
    // With a null module the reason is in failure; otherwise only the entry is absent.
    if (!found)
      throw std::runtime_error("cannot write PNG files: " +
                               (module ? "no entry in " + std::string(kPngModule) : failure));
    return found;
  }();
  entry(file, image);
}

}  // namespace platform
