// The pointer device calls that only change the pointer as a mouse driver
// keeps it (PointerState): its reset, position, range, shape and visibility.
// A backend's machine derives from this instead of PointerDevice and adds
// what needs its host: Present and Read, and Height, the screen height of
// the mode set, which Reset centres the pointer in. A backend that also
// moves the host's pointer overrides Move.
#pragma once

#include "platform/Compose.h"
#include "platform/Platform.h"

namespace platform {

class PointerStateDevice : public PointerDevice {
 public:
  void Reset() override { pointer_.Reset(Height()); }
  void Move(int x, int y) override { pointer_.MoveTo(x, y); }
  void SetHorizontalRange(int left, int right) override { pointer_.SetHorizontalRange(left, right); }
  void SetVerticalRange(int top, int bottom) override { pointer_.SetVerticalRange(top, bottom); }
  void SetShape(const PointerShape& shape) override { pointer_.view.shape = shape; }
  void SetVisible(bool visible) override { pointer_.view.visible = visible; }

 protected:
  // Rows of the screen in the display mode set (350 or 480).
  virtual int Height() const = 0;

  PointerState pointer_;
};

}  // namespace platform
