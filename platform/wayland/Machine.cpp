#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "platform/Signals.h"
#include "platform/wayland/Wayland.h"

namespace platform::wayland {

namespace {

// The shortest time between two presented frames (about 60 a second).
constexpr uint64_t kFrameMs = 16;

}  // namespace

Machine::Machine(Options options) : options_(std::move(options)) {}

bool Machine::Connect() {
  if (!display_) display_ = window_.Connect();
  return *display_;
}

uint16_t Machine::ProbeFlags() { return Connect() ? 32 : 0; }

void Machine::SetMode(int mode) {
  if (mode != 0 && !ProbeFlags()) throw std::logic_error("graphics mode set without a display");
  if (mode == 0 && mode_ != 0) {
    last_graphics_ = CaptureScreen(frame_, Height(), palette_, ShownPointer());
    window_.Hide();
  }
  mode_ = mode;
  palette_ = StandardPalette();
  if (mode != 0) {
    window_.Show(options_, Height());
    ThrowIfEnded();
  }
}

std::optional<IndexImage> Machine::LastFrame() const {
  if (mode_ != 0) return CaptureScreen(frame_, Height(), palette_, ShownPointer());
  return last_graphics_;
}

void Machine::Write(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

void Machine::Read(int& x, int& y, int& buttons) {
  Service(pointer_events_.Pending());
  buttons = pointer_events_.Read(pointer_);
  x = pointer_.view.x;
  y = pointer_.view.y;
}

bool Machine::NextKeystroke(Keystroke& key) {
  Service(!keys_.Empty());
  return keys_.Take(key);
}

bool Machine::AltHeld() {
  Service(false);
  return window_.AltHeld();
}

uint32_t Machine::Ticks() {
  waits_.ClockRead();
  Service(false);
  return clock_.Ticks();
}

void Machine::ThrowIfEnded() {
  ThrowIfInterrupted();
  if (window_.Failed()) throw DisplayFailed{};
  if (window_.QuitAsked()) throw QuitRequested{};
}

void Machine::Service(bool news) {
  ThrowIfEnded();
  news = window_.Dispatch(0) || news;
  pointer_events_.Follow(pointer_);
  ThrowIfEnded();
  PresentIfDue(false);
  if (!waits_.ShouldWait(news || !keys_.Empty() || pointer_events_.Pending())) return;
  PresentIfDue(true);
  speaker_.CloseWhenQuiet();
  // Wake for the next clock tick when the program watches the clock, and
  // for a frame the rate limit held back.
  int timeout = waits_.Timeout(clock_.MillisecondsToNextTick());
  const uint64_t now = NowMs();
  if (mode_ != 0 && now - last_present_ms_ < kFrameMs)
    timeout = std::min(timeout, static_cast<int>(last_present_ms_ + kFrameMs - now));
  waits_.Waited(window_.Dispatch(std::max(timeout, 1)));
  pointer_events_.Follow(pointer_);
  PresentIfDue(false);
  ThrowIfEnded();
}

void Machine::PresentIfDue(bool before_wait) {
  if (mode_ == 0) return;
  const uint64_t now = NowMs();
  if (!before_wait && now - last_look_ms_ < kFrameMs) return;
  if (now - last_present_ms_ < kFrameMs) return;
  last_look_ms_ = now;
  if (!window_.Present(frame_, Height(), palette_, ShownPointer())) return;
  last_present_ms_ = now;
  ++presents_;
}

bool Machine::ServeWhilePrinting(int waited_ms) {
  window_.Dispatch(0);
  // Esc gives up on the printer as closing the window does.
  const bool esc = EscTyped(keys_);
  pointer_events_.Drop(pointer_);
  if (esc || window_.QuitAsked()) return false;
  if (wait_view_.Waited(waited_ms)) window_.SetTitle(wait_view_.Title());
  PresentIfDue(false);
  return true;
}

void Machine::PrinterReports(std::string_view what) {
  if (wait_view_.Reports(what)) window_.SetTitle(wait_view_.Title());
}

void Machine::PrintingDone() {
  if (!wait_view_.Done()) return;
  window_.SetTitle(wait_view_.Title());
  // The kernel's pointer comes back.
  PresentIfDue(true);
}

void Machine::PrintingFailed(std::string_view reason) { window_.SetTitle(wait_view_.FailedTitle(reason)); }

}  // namespace platform::wayland
