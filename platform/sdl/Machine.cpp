#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "platform/Signals.h"
#include "platform/sdl/Sdl.h"
#include "platform/sdl/XErrors.h"

namespace platform::sdl {

// The termination signals are the program's own (they unwind the run);
// SDL would turn them into a quiet quit request.
Machine::Machine(Options options) : WindowDevices(options.title), options_(std::move(options)) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

uint16_t Machine::ProbeFlags() {
  // The outcome is kept even when it is false, so a failed Open is not tried again.
  if (!display_) display_ = window_.Open(options_);
  return *display_ ? 32 : 0;
}

void Machine::GraphicsBegun() {
  if (!ProbeFlags()) throw std::logic_error("graphics mode set without a display");
  tracker_.Invalidate();
  window_.Show(Height());
}

// --- Pointer device --------------------------------------------------------

void Machine::Move(int x, int y) {
  pointer_.MoveTo(x, y);
  // Keep the host pointer under the program's one while it is over the window.
  if (mode_ != 0 && window_.HasMouseFocus()) window_.WarpTo(pointer_.view.x, pointer_.view.y);
}

// --- Keyboard --------------------------------------------------------------

bool Machine::AltHeld() {
  Service(false);
  return (SDL_GetModState() & KMOD_ALT) != 0;
}

// --- Events, presentation and waiting --------------------------------------

void Machine::Service(bool news) {
  ThrowIfInterrupted();
  ThrowIfQuit();
  news = Pump() || news;
  ThrowIfQuit();
  PresentIfDue(false);
  if (!waits_.ShouldWait(news || !keys_.Empty() || pointer_events_.Pending())) return;
  WaitForEvent();
  ThrowIfInterrupted();
  ThrowIfQuit();
}

void Machine::ThrowIfQuit() const {
  if (XDisplayLost()) throw DisplayLost{};
  if (quit_) throw QuitRequested{};
}

bool Machine::Pump() {
  bool news = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) news = Handle(event) || news;
  // A lost display gives up a printer's wait as a close does.
  if (WindowLost() || XDisplayLost()) quit_ = true;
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
  const uint64_t now = SDL_GetTicks64();
  if (!FrameDue(now, before_wait)) return;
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
  FramePresented(now);
}

void Machine::WaitForEvent() {
  PresentIfDue(true);
  speaker_.CloseWhenQuiet();
  SDL_WaitEventTimeout(nullptr, WaitTimeout(SDL_GetTicks64()));
  waits_.Waited(Pump());
  PresentIfDue(false);
}

// --- While the printer waits -----------------------------------------------

bool Machine::PumpWhilePrinting() {
  Pump();
  return !quit_;
}

bool Machine::LostDisplay() const { return XDisplayLost(); }

}  // namespace platform::sdl
