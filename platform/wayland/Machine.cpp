#include <stdexcept>
#include <utility>

#include "platform/Signals.h"
#include "platform/wayland/Wayland.h"

namespace platform::wayland {

Machine::Machine(Options options) : WindowDevices(options.title), options_(std::move(options)) {}

bool Machine::Connect() {
  // The result is kept, a failure too, so later probes do not try again.
  if (!display_) display_ = window_.Connect();
  return *display_;
}

uint16_t Machine::ProbeFlags() { return Connect() ? 32 : 0; }

void Machine::GraphicsBegun() {
  if (!ProbeFlags()) throw std::logic_error("graphics mode set without a display");
  window_.Show(options_, Height());
  ThrowIfEnded();
}

bool Machine::AltHeld() {
  Service(false);
  return window_.AltHeld();
}

void Machine::ThrowIfEnded() {
  ThrowIfInterrupted();
  if (window_.Failed()) throw DisplayLost{};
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
  waits_.Waited(window_.Dispatch(WaitTimeout(NowMs())));
  pointer_events_.Follow(pointer_);
  PresentIfDue(false);
  ThrowIfEnded();
}

void Machine::PresentIfDue(bool before_wait) {
  const uint64_t now = NowMs();
  if (!FrameDue(now, before_wait)) return;
  if (window_.Present(frame_, Height(), palette_, ShownPointer())) FramePresented(now);
}

bool Machine::PumpWhilePrinting() {
  window_.Dispatch(0);
  return !window_.QuitAsked();
}

}  // namespace platform::wayland
