// SDL video's system libraries (D-Bus, X11 and its extensions, loaded and
// unloaded at run time) keep a few blocks to the end of the process: the
// leak checker leaves what is allocated while a window test runs alone.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace platform_tests {

class LeakCheckPause {
 public:
#if defined(__SANITIZE_ADDRESS__)
  LeakCheckPause() { __lsan_disable(); }
  ~LeakCheckPause() { __lsan_enable(); }
#endif
};

}  // namespace platform_tests
