#include "kernel/Kernel.h"

namespace vexo {

uint32_t ReadTicks(Kernel& k) { return k.platform.clock.Ticks(); }

uint32_t ElapsedTicks(uint32_t since, uint32_t now) {
  // The count returns to 0 at midnight.
  return now >= since ? now - since : now + platform::kTicksPerDay - since;
}

}  // namespace vexo
