/*
 * Handles mode changes and keeps the last graphics screen.
 */
#include "platform/ScreenStateDevice.h"

namespace platform {

void ScreenStateDevice::SetMode(int mode) {
  if (mode == 0 && mode_ != 0) {
    // Captured before mode_ and palette_ change, because Height and the colours depend on them.
    last_graphics_ = CaptureScreen(frame_, Height(), palette_, ShownPointer());
    GraphicsEnding();
  }
  mode_ = mode;
  palette_ = StandardPalette();
  if (mode != 0) GraphicsBegun();
}

std::optional<IndexImage> ScreenStateDevice::LastFrame() const {
  if (mode_ != 0) return CaptureScreen(frame_, Height(), palette_, ShownPointer());
  return last_graphics_;
}

}  // namespace platform
