#include "kernel/Kernel.h"

namespace vexo {

void ResetWindowTable(Kernel& k) {
  WindowTable& table = k.windows.table;
  table = WindowTable{};
  // The desk-top has no frame, no title bar and no close box, and cannot be
  // dragged.
  table.WinFixedFlags[0] = -1;
  table.WinNoCloseBoxFlags[0] = -1;
  table.WinNoTitleBarFlags[0] = -1;
  table.WinBorderStyles[0] = -1;
}

int16_t FrameInset(const Kernel& k, int16_t n) {
  return k.windows.table.WinBorderStyles[n] == 0 ? k.settings.Borderwid : 0;
}

}  // namespace vexo
