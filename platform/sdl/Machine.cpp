#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "platform/Signals.h"
#include "platform/sdl/Sdl.h"
#include "platform/sdl/XErrors.h"

namespace platform::sdl {

namespace {

// The shortest time between two presented frames (about 60 a second).
constexpr uint64_t kFrameMs = 16;

}  // namespace

// The termination signals are the program's own (they unwind the run);
// SDL would turn them into a quiet quit request.
Machine::Machine(Options options) : options_(std::move(options)) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

uint16_t Machine::ProbeFlags() {
  if (!display_) display_ = window_.Open(options_);
  return *display_ ? 32 : 0;
}

void Machine::SetMode(int mode) {
  if (mode != 0 && !ProbeFlags()) throw std::logic_error("graphics mode set without a display");
  if (mode == 0 && mode_ != 0) {
    last_graphics_ = CaptureScreen(frame_, Height(), palette_, ShownPointer());
    window_.Hide();
  }
  mode_ = mode;
  palette_ = StandardPalette();
  if (mode != 0) {
    tracker_.Invalidate();
    window_.Show(Height());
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

// --- Pointer device --------------------------------------------------------

void Machine::Read(int& x, int& y, int& buttons) {
  Service(pointer_events_.Pending());
  buttons = pointer_events_.Read(pointer_);
  x = pointer_.view.x;
  y = pointer_.view.y;
}

void Machine::Move(int x, int y) {
  pointer_.MoveTo(x, y);
  // Keep the host pointer under the program's one while it is over the window.
  if (mode_ != 0 && window_.HasMouseFocus()) window_.WarpTo(pointer_.view.x, pointer_.view.y);
}

// --- Keyboard and clock ----------------------------------------------------

bool Machine::NextKeystroke(Keystroke& key) {
  Service(!keys_.Empty());
  return keys_.Take(key);
}

bool Machine::AltHeld() {
  Service(false);
  return (SDL_GetModState() & KMOD_ALT) != 0;
}

uint32_t Machine::Ticks() {
  waits_.ClockRead();
  Service(false);
  return clock_.Ticks();
}

// --- Events, presentation and waiting --------------------------------------

void Machine::Service(bool news) {
  ThrowIfInterrupted();
  if (quit_) throw QuitRequested{};
  news = Pump() || news;
  if (quit_) throw QuitRequested{};
  PresentIfDue(false);
  if (!waits_.ShouldWait(news || !keys_.Empty() || pointer_events_.Pending())) return;
  WaitForEvent();
  ThrowIfInterrupted();
  if (quit_) throw QuitRequested{};
}

bool Machine::Pump() {
  bool news = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) news = Handle(event) || news;
  if (WindowLost()) quit_ = true;
  pointer_events_.Follow(pointer_);
  return news;
}

bool Machine::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      quit_ = true;
      return true;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) window_.Resized();
      exposed_ = true;
      return false;
    case SDL_MOUSEMOTION: {
      int x = 0, y = 0;
      window_.WindowToScreen(event.motion.x, event.motion.y, x, y);
      pointer_events_.Move(x, y);
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int x = 0, y = 0;
      window_.WindowToScreen(event.button.x, event.button.y, x, y);
      pointer_events_.Change(
          x, y, ButtonBit(event.button.button, SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE),
          event.type == SDL_MOUSEBUTTONDOWN);
      return true;
    }
    case SDL_KEYDOWN:
      if (event.key.keysym.sym == SDLK_F11) {
        window_.ToggleFullscreen();
        return true;
      }
      if (const auto stroke = keys_in_.KeyDown(event.key.keysym.sym, event.key.keysym.mod))
        keys_.Push(*stroke);
      return true;
    case SDL_KEYUP:
      return true;
    case SDL_TEXTINPUT:
      for (const Keystroke& stroke : keys_in_.Text(event.text.text)) keys_.Push(stroke);
      return true;
  }
  return false;
}

void Machine::PresentIfDue(bool before_wait) {
  if (mode_ == 0) return;
  const uint64_t now = SDL_GetTicks64();
  if (!before_wait && now - last_look_ms_ < kFrameMs) return;
  if (now - last_present_ms_ < kFrameMs) return;
  last_look_ms_ = now;
  bool fresh = false;
  const std::optional<PixelTarget> target = window_.Target(fresh);
  if (!target) return;
  if (fresh) {
    tracker_.Invalidate();
    exposed_ = true;
  }
  const std::vector<RowSpan> runs = tracker_.Update(frame_, Height(), palette_, ShownPointer(), *target);
  if (runs.empty() && !exposed_) return;
  window_.Present(runs, exposed_);
  exposed_ = false;
  last_present_ms_ = now;
  ++presents_;
}

void Machine::WaitForEvent() {
  PresentIfDue(true);
  speaker_.CloseWhenQuiet();
  // Wake for the next clock tick when the program watches the clock, and
  // for a frame the rate limit held back.
  int timeout = waits_.Timeout(clock_.MillisecondsToNextTick());
  const uint64_t now = SDL_GetTicks64();
  if (mode_ != 0 && now - last_present_ms_ < kFrameMs)
    timeout = std::min(timeout, static_cast<int>(last_present_ms_ + kFrameMs - now));
  SDL_WaitEventTimeout(nullptr, std::max(timeout, 1));
  waits_.Waited(Pump());
  PresentIfDue(false);
}

// --- While the printer waits -----------------------------------------------

bool Machine::ServeWhilePrinting(int waited_ms) {
  Pump();
  // Esc gives up on the printer as closing the window does.
  if (EscTyped(keys_)) quit_ = true;
  pointer_events_.Drop(pointer_);
  if (quit_) return false;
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

}  // namespace platform::sdl
