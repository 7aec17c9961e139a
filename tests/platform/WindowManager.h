// A window manager of the test's own on the X display DISPLAY names (an
// Xvfb of the test's): openbox, fluxbox, or mutter or kwin_x11 with a D-Bus
// session bus of their own. All run as the test's user, root included.
#pragma once

#include <string>

#include "tests/support/HelperProcess.h"
#include "tests/support/TestKernel.h"

namespace platform_tests {

class WindowManager {
 public:
  // "openbox", "fluxbox", "mutter" or "kwin_x11"; returns once the manager has taken the display
  // (it names its check window on the root), or has failed to.
  explicit WindowManager(const std::string& name);
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  // Whether the manager's program is installed at all.
  bool Installed() const { return installed_; }
  // Empty once it manages the display; otherwise why not, with its log.
  const std::string& Failure() const { return failure_; }

 private:
  testing_support::TempDir dir_;
  testing_support::HelperProcess bus_, shortcuts_, manager_;
  bool installed_ = false;
  bool killed_to_stop_ = false;
  std::string failure_;
};

}  // namespace platform_tests
