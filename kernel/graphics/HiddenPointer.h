// Keeps the mouse pointer hidden for a scope: hidden on entry, shown again
// on every way out (a run-time error included).
#pragma once

#include "kernel/input/Input.h"

namespace vexo {

class HiddenPointer {
 public:
  explicit HiddenPointer(Kernel& k) : k_(k) { HideMouse(k_); }
  ~HiddenPointer() { ShowMouse(k_); }
  HiddenPointer(const HiddenPointer&) = delete;
  HiddenPointer& operator=(const HiddenPointer&) = delete;

 private:
  Kernel& k_;
};

}  // namespace vexo
