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

}  // namespace vexo
