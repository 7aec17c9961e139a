#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/Signals.h"
#include "platform/wayland/Wayland.h"

namespace platform::wayland {

namespace {

// The shortest time between two presented frames (about 60 a second).
constexpr uint64_t kFrameMs = 16;

}  // namespace

Machine::Machine(Options options) : WindowDevices(options.title), options_(std::move(options)) {}

bool Machine::Connect() {
  if (!display_) display_ = window_.Connect();
  return *display_;
}

uint16_t Machine::ProbeFlags() { return Connect() ? 32 : 0; }

void Machine::GraphicsBegun() {
  if (!ProbeFlags()) throw std::logic_error("graphics mode set without a display");
  window_.Show(options_, Height());
}

bool Machine::AltHeld() {
  Service(false);
  return window_.AltHeld();
}

void Machine::ThrowIfEnded() {
  ThrowIfInterrupted();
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

bool Machine::PumpWhilePrinting() {
  window_.Dispatch(0);
  return !window_.QuitAsked();
}

}  // namespace platform::wayland
