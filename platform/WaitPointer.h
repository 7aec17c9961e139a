// The platform's own pointer while the program waits for the printer: an
// arrow with an hourglass below and to the right of it, composed in place of
// the kernel's shape until the wait ends.
#pragma once

#include "platform/Platform.h"

namespace platform {

const PointerShape& HourglassPointer();

}  // namespace platform
