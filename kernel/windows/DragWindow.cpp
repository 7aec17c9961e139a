#include "kernel/Kernel.h"

namespace vexo {

namespace {

constexpr int32_t kOutlineColour = 11;
constexpr int16_t kXor = 3;
constexpr int16_t kEnterKey = 13;
constexpr int16_t kEscKey = 27;

// Drawing the XOR outline a second time at the same place erases it.
void ToggleOutline(Kernel& k, int16_t x, int16_t y, int16_t width, int16_t height) {
  k.graphics.RasterOp = kXor;
  OutlineBox(k, x, y, static_cast<int16_t>(x + width), static_cast<int16_t>(y + height), kOutlineColour);
}

// The waiting keystroke as a key code, taken from the queue; 0 when none.
int16_t TakeKey(Kernel& k) {
  const std::string key = ReadKeyString(k);
  if (key.empty()) return 0;
  if (key.size() == 1) return static_cast<uint8_t>(key[0]);
  return static_cast<int16_t>(-static_cast<uint8_t>(key[1]));
}

// A left edge on a multiple of 8; remainders 5 to 7 round up.
int16_t SnapLeftEdge(int16_t x) {
  int16_t snapped = static_cast<int16_t>(x / 8 * 8);
  if (x % 8 > 4) snapped = static_cast<int16_t>(snapped + 8);
  return snapped;
}

}  // namespace

int16_t DragWindow(Kernel& k, int16_t& left, int16_t& top, int16_t& right, int16_t& bottom, int32_t& colour) {
  const Settings& s = k.settings;
  const int16_t grab_x = static_cast<int16_t>(k.mouse.last_x - left);
  const int16_t grab_y = static_cast<int16_t>(k.mouse.last_y - top);
  const int16_t width = static_cast<int16_t>(right - left);
  const int16_t height = static_cast<int16_t>(bottom - top);
  // Confine the pointer so that the outline never leaves the screen.
  SetMouseRange(k, grab_x, grab_y, static_cast<int16_t>(s.ScreenMaxX + grab_x - width),
                static_cast<int16_t>(s.ScreenMaxY + grab_y - height));
  int16_t x = static_cast<int16_t>(k.mouse.last_x - grab_x);
  int16_t y = static_cast<int16_t>(k.mouse.last_y - grab_y);
  colour = kOutlineColour;

  // Any MoveSizeCheck but -1 drags while the button is held, so the drag
  // always has an end.
  const bool click_to_drop = s.MoveSizeCheck == -1;
  ToggleOutline(k, x, y, width, height);
  if (click_to_drop) WaitMouseRelease(k);
  bool dropped;
  for (;;) {
    const int16_t key = TakeKey(k);
    int16_t mouse_x, mouse_y, buttons;
    ReadMouse(k, mouse_x, mouse_y, buttons);
    const int16_t new_x = static_cast<int16_t>(mouse_x - grab_x);
    const int16_t new_y = static_cast<int16_t>(mouse_y - grab_y);
    if (new_x != x || new_y != y) {
      ToggleOutline(k, x, y, width, height);
      x = new_x;
      y = new_y;
      ToggleOutline(k, x, y, width, height);
    }
    if (!click_to_drop) {
      if (buttons == 0) {
        dropped = true;
        break;
      }
      continue;
    }
    if ((buttons & kRightButton) != 0 || key == kEscKey) {
      dropped = false;
    } else if ((buttons & kLeftButton) != 0 || key == kEnterKey) {
      dropped = true;
    } else {
      continue;
    }
    WaitMouseRelease(k);
    break;
  }

  SetMouseRange(k, 0, 0, s.ScreenMaxX, s.ScreenMaxY);
  ToggleOutline(k, x, y, width, height);
  if (!dropped) return 27;
  left = SnapLeftEdge(x);
  top = y;
  right = static_cast<int16_t>(left + width);
  bottom = static_cast<int16_t>(top + height);
  k.windows.WindowMoved = -1;
  return 13;
}

}  // namespace vexo
