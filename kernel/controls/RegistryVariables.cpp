/*
 * Sets the registry's hot-spot command, index and rectangles to 0, and its tab-stop and enabled
 * fields to -1.
 */
#include "kernel/Kernel.h"

namespace vexo {

void ResetRegistryVariables(Kernel& k) {
  Registry& r = k.registry;
  r.HotSpotCommand = 0;
  r.HotSpotIndex = 0;
  r.HotSpotLeft = r.HotSpotTop = r.HotSpotRight = r.HotSpotBottom = 0;
  r.NewLeft = r.NewTop = r.NewRight = r.NewBottom = 0;
  r.HotSpotTabStop = -1;
  r.HotSpotEnabled = -1;
}

}  // namespace vexo
