/*
 * Blocks the caller, polling the mouse until no button is held.
 */
#include "kernel/Kernel.h"

namespace vexo {

int16_t WaitMouseRelease(Kernel& k) {
  int16_t x, y, buttons;
  do {
    ReadMouse(k, x, y, buttons);
  } while (buttons != 0);
  return 0;
}

}  // namespace vexo
