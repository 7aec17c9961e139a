// What a window shows while the printer waits, shared by the window
// machines: after half a second the window's own title says that the
// program waits (with what the printer reports) and the pointer is the
// platform's hourglass; when the wait is over both come back. A failure's
// title puts the reason first and the program's name last, where a short
// title bar still shows it.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/Compose.h"

namespace platform {

class PrinterWaitView {
 public:
  explicit PrinterWaitView(std::string own_title) : own_title_(std::move(own_title)) {}

  // waited_ms since the write began; true when the title is to change.
  bool Waited(int waited_ms);
  // What the printer reports now, empty for nothing; true when the title is
  // to change.
  bool Reports(std::string_view what);
  // The wait is over; true when the title and the pointer go back.
  bool Done();

  // The title to show now, and the one after a failure with that reason.
  std::string Title() const;
  std::string FailedTitle(std::string_view reason) const;
  // The pointer to compose over the screen, the kernel's one given.
  PointerView Pointer(const PointerView& kernels) const;

 private:
  std::string own_title_;
  bool shown_ = false;  // the title and pointer say the printer is waited for
  std::string report_;
};

}  // namespace platform
