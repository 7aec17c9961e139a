/*
 * Keeps whether a wait is being shown and builds the title and pointer to match. The bool results
 * tell the caller when the title needs setting again, and Done readies the object for the next
 * wait.
 */
#include "platform/PrinterWaitView.h"

#include "platform/WaitPointer.h"

namespace platform {

namespace {

// How long the printer waits before the window says so.
constexpr int kShownAfterMs = 500;
constexpr const char* kProgramName = "dmpsetup";

}  // namespace

bool PrinterWaitView::Waited(int waited_ms) {
  // True once per wait, at the first call with 500 ms or more.
  if (shown_ || waited_ms < kShownAfterMs) return false;
  shown_ = true;
  return true;
}

bool PrinterWaitView::Reports(std::string_view what) {
  // Kept even before the wait is shown, so the first title already carries it.
  report_ = what;
  return shown_;
}

bool PrinterWaitView::Done() {
  report_.clear();
  if (!shown_) return false;
  shown_ = false;
  return true;
}

std::string PrinterWaitView::Title() const {
  if (!shown_) return own_title_;
  return own_title_ + " (waiting for the printer" + (report_.empty() ? "" : ": " + report_) + ")";
}

std::string PrinterWaitView::FailedTitle(std::string_view reason) const {
  return std::string(reason) + " - " + kProgramName;
}

PointerView PrinterWaitView::Pointer(const PointerView& kernels) const {
  if (!shown_) return kernels;
  PointerView waiting = kernels;
  waiting.shape = HourglassPointer();
  waiting.visible = true;
  return waiting;
}

}  // namespace platform
