// The display and pointer device as every machine keeps them: the mode set,
// the palette registers, the frame buffer and the screen the user saw last,
// over PointerStateDevice's pointer. A machine derives from this and adds
// what needs its host: ProbeFlags, Present and Read, and what happens as
// graphics begin and end (a window shown and hidden, a canvas sized).
#pragma once

#include <array>
#include <optional>

#include "platform/Compose.h"
#include "platform/Platform.h"
#include "platform/PointerStateDevice.h"

namespace platform {

class ScreenStateDevice : public Display, public PointerStateDevice {
 public:
  // A mode set restores the standard palette and leaves the frame buffer
  // as it is; leaving graphics keeps the screen as it was shown.
  void SetMode(int mode) final;
  int Mode() const final { return mode_; }
  void SetPaletteRegister(int attribute, Rgb6 colour) final { palette_[attribute & 15] = colour; }
  Rgb6 PaletteRegister(int attribute) const final { return palette_[attribute & 15]; }
  FrameBuffer& Frame() final { return frame_; }

  // The screen the user saw last: as it was just before the display
  // returned to text mode, or the screen now while a graphics mode is set;
  // nullopt when no graphics mode was ever set.
  std::optional<IndexImage> LastFrame() const;
  // Rows of the screen in the mode set (350 or 480).
  int Height() const final { return mode_ == 9 ? 350 : 480; }

 protected:
  // The pointer as composed over the screen: the kernel's unless the
  // machine shows another.
  virtual PointerView ShownPointer() const { return pointer_.view; }
  // A graphics mode is now set (the mode and palette are in place).
  virtual void GraphicsBegun() {}
  // The display goes back to text mode from graphics.
  virtual void GraphicsEnding() {}

  int mode_ = 0;
  FrameBuffer frame_;
  std::array<Rgb6, 16> palette_ = StandardPalette();

 private:
  std::optional<IndexImage> last_graphics_;
};

}  // namespace platform
