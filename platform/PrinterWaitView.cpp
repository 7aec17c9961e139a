/*
 * Keeps the state of one printer wait and derives the window's title and pointer from it. Waited,
 * Reports and Done change that state and tell the caller when to refresh; Title, FailedTitle and
 * Pointer only read it. EscTyped stands apart and empties a keystroke queue.
 */
#include "platform/PrinterWaitView.h"

#include "platform/Keys.h"
#include "platform/WaitPointer.h"

namespace platform {

namespace {

// How long the printer waits before the window says so.
constexpr int kShownAfterMs = 500;

}  // namespace

bool PrinterWaitView::Waited(int waited_ms) {
  if (shown_ || waited_ms < kShownAfterMs) return false;
  shown_ = true;
  return true;
}

bool PrinterWaitView::Reports(std::string_view what) {
  // Kept even before the wait is shown, so that the title has it once Waited returns true.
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
  return own_title_ + " - " + std::string(reason);
}

PointerView PrinterWaitView::Pointer(const PointerView& kernels) const {
  if (!shown_) return kernels;
  PointerView waiting = kernels;
  waiting.shape = HourglassPointer();
  waiting.visible = true;
  return waiting;
}

bool EscTyped(KeystrokeQueue& keys) {
  const Keystroke esc = KeystrokeOf(NamedKey::kEsc);
  bool typed = false;
  // The loop goes on after a match, since keystrokes typed behind Esc must be taken too.
  for (Keystroke key; keys.Take(key);)
    if (key.character == esc.character && key.scan == esc.scan) typed = true;
  return typed;
}

}  // namespace platform
