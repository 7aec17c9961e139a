#include "platform/web/PageCalls.h"
#include "platform/web/Web.h"

namespace platform::web {

int PagePrinter::Write(std::span<const uint8_t> bytes) {
  // The screen as the user left it (GO pressed) stays while the page prints.
  machine_.ShowFrame();
  asked_ = true;
  return page::Print(bytes, timeout_seconds_ * 1000);
}

}  // namespace platform::web
