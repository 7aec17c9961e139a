/*
 * Keeps the kernel's mouse state in step with the platform pointer and offers the same services
 * through a numbered call that passes its values in registers. ResetMouse has to find a pointer
 * first, because the other services test the MousePresent flag it sets. Visibility is a counter
 * shared by HideMouse and ShowMouse, so nested hides need as many shows.
 */
#include "kernel/Kernel.h"

namespace vexo {

namespace {

// The number of buttons the driver's reset reports.
constexpr int16_t kButtonCount = 3;

enum MouseFunction : int16_t {
  kResetDriver = 0,
  kShowPointer = 1,
  kHidePointer = 2,
  kReadPosition = 3,
  kSetPosition = 4,
  kHorizontalRange = 7,
  kVerticalRange = 8,
  kGraphicsShape = 9,
};

}  // namespace

int16_t ResetMouse(Kernel& k, int16_t& present) {
  MouseState& m = k.mouse;
  present = 0;
  if (k.platform.pointer.Present()) {
    k.platform.pointer.Reset();
    m.show_level = -1;
    present = -1;
  }
  // The -1 for present is stored as 255, which still tests as true.
  m.MousePresent = static_cast<uint8_t>(present);
  return present;
}

void ReadMouse(Kernel& k, int16_t& x, int16_t& y, int16_t& buttons) {
  MouseState& m = k.mouse;
  // Without a mouse these zeros become the reported and remembered position and buttons.
  int px = 0, py = 0, pb = 0;
  if (m.MousePresent) k.platform.pointer.Read(px, py, pb);
  x = m.last_x = static_cast<int16_t>(px);
  y = m.last_y = static_cast<int16_t>(py);
  buttons = m.last_buttons = static_cast<int16_t>(pb & (kLeftButton | kRightButton | kMiddleButton));
}

void MoveMouse(Kernel& k, int16_t x, int16_t y) {
  if (k.mouse.MousePresent) k.platform.pointer.Move(x, y);
}

void HideMouse(Kernel& k) {
  MouseState& m = k.mouse;
  if (!m.MousePresent) return;
  // Only the step from 0 to -1 reaches the device; deeper hides just count.
  if (--m.show_level == -1) k.platform.pointer.SetVisible(false);
}

void ShowMouse(Kernel& k) {
  MouseState& m = k.mouse;
  // The level stops at 0, so surplus shows can't cancel a later hide.
  if (!m.MousePresent || m.show_level >= 0) return;
  if (++m.show_level == 0) k.platform.pointer.SetVisible(true);
}

void SetMouseRange(Kernel& k, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  if (!k.mouse.MousePresent) return;
  k.platform.pointer.SetHorizontalRange(left, right);
  k.platform.pointer.SetVerticalRange(top, bottom);
}

void MouseCall(Kernel& k, int16_t& function, int16_t& b, int16_t& c, int16_t& d) {
  if (!k.mouse.MousePresent) {
    function = b = c = d = 0;
    return;
  }
  switch (function) {
    case kResetDriver:
      // The function register doubles as the result and comes back as -1 when a pointer is found.
      ResetMouse(k, function);
      b = kButtonCount;
      break;
    case kShowPointer:
      ShowMouse(k);
      break;
    case kHidePointer:
      HideMouse(k);
      break;
    case kReadPosition:
      // Buttons return in b, x in c and y in d.
      ReadMouse(k, c, d, b);
      break;
    case kSetPosition:
      MoveMouse(k, c, d);
      break;
    case kHorizontalRange:
      k.platform.pointer.SetHorizontalRange(c, d);
      break;
    case kVerticalRange:
      k.platform.pointer.SetVerticalRange(c, d);
      break;
    case kGraphicsShape: {
      // The masks stay those installed last; only the hot spot can be
      // passed in a register.
      platform::PointerShape& shape = k.mouse.shape;
      shape.hot_x = b;
      shape.hot_y = c;
      k.platform.pointer.SetShape(shape);
      break;
    }
    default:
      // The driver leaves the registers of a function it does not serve.
      break;
  }
}

}  // namespace vexo
