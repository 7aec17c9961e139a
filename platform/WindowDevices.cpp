#include "platform/WindowDevices.h"

#include <cstdio>
#include <utility>

namespace platform {

void WindowDevices::Write(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

bool WindowDevices::ServeWhilePrinting(int waited_ms) {
  if (!waiting_) give_up_.Begin();
  waiting_ = true;
  // A retry: the failure before it is no longer the news.
  if (failed_) ShowTitle(wait_view_.Title());
  failed_ = false;
  if (!PumpWhilePrinting()) {
    give_up_.Closed();
    return false;
  }
  if (give_up_.Watch(keys_, pointer_events_, pointer_)) return false;
  if (wait_view_.Waited(waited_ms)) ShowTitle(wait_view_.Title());
  PresentWhilePrinting(false);
  return true;
}

void WindowDevices::PrinterReports(std::string_view what) {
  if (wait_view_.Reports(what)) ShowTitle(wait_view_.Title());
}

void WindowDevices::PrintingDone() {
  waiting_ = false;
  const bool failed = std::exchange(failed_, false);
  if (!wait_view_.Done() && !failed) return;
  ShowTitle(wait_view_.Title());
  PresentWhilePrinting(true);
}

void WindowDevices::PrintingFailed(std::string_view reason) {
  failed_ = true;
  ShowTitle(wait_view_.FailedTitle(reason));
}

}  // namespace platform
