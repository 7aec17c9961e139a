/*
 * Paces a window's frames and keeps the window served while the printer waits. Each serve handles
 * the window's events first, then looks whether the user gave up, and only then brings title and
 * picture up to date. The frame methods share the time of the last present, which FramePresented
 * records and the other two measure from.
 */
#include "platform/WindowDevices.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace platform {

namespace {

// The shortest time between two presented frames (about 60 a second).
constexpr uint64_t kFrameMs = 16;

}  // namespace

void WindowDevices::Write(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

bool WindowDevices::FrameDue(uint64_t now_ms, bool before_wait) {
  if (mode_ == 0) return false;
  if (!before_wait && now_ms - last_look_ms_ < kFrameMs) return false;
  if (now_ms - last_present_ms_ < kFrameMs) return false;
  // A look counts even if it finds nothing changed, so the next one is held back too.
  last_look_ms_ = now_ms;
  return true;
}

void WindowDevices::FramePresented(uint64_t now_ms) {
  last_present_ms_ = now_ms;
  ++presents_;
}

int WindowDevices::WaitTimeout(uint64_t now_ms) const {
  int timeout = waits_.Timeout(clock_.MillisecondsToNextTick());
  // With a frame presented at 1000 and now_ms 1010, the wait is cut to 1016 - 1010 = 6 ms.
  if (mode_ != 0 && now_ms - last_present_ms_ < kFrameMs)
    timeout = std::min(timeout, static_cast<int>(last_present_ms_ + kFrameMs - now_ms));
  return std::max(timeout, 1);
}

bool WindowDevices::ServeWhilePrinting(int waited_ms) {
  if (!waiting_) give_up_.Begin();
  waiting_ = true;
  // A retry: the failure before it is no longer the news.
  if (failed_) ShowTitle(wait_view_.Title());
  failed_ = false;
  if (!PumpWhilePrinting()) {
    give_up_.WindowEnded(LostDisplay() ? WaitEnd::kDisplayLost : WaitEnd::kClosed);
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
  // Cleared before the early return; a failure still in the title forces the title to be shown
  // again.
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
