#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/Signals.h"
#include "platform/sdl/Sdl.h"

namespace platform::sdl {

namespace {

// Reads in a row that find nothing new before a read waits on the queue.
constexpr int kIdleReadsBeforeWait = 4;
// The shortest time between two presented frames (about 60 a second).
constexpr uint64_t kFrameMs = 16;
// The longest wait when the program is not watching the clock.
constexpr int kLongestWaitMs = 500;
// Reads that find nothing are also what a program makes on its way from an
// input to what it draws for it, so the waits after news start at a
// millisecond and double from wait to wait.
constexpr int kFirstWaitMs = 1;
// Button changes kept for the program when it does not read the mouse.
constexpr size_t kMaxButtonChanges = 64;
// How long the printer waits before the title says so.
constexpr int kWaitingTitleAfterMs = 500;
constexpr const char* kWaitingTitle = "dmpsetup - waiting for the printer";
int ButtonBit(uint8_t sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT:
      return 1;
    case SDL_BUTTON_RIGHT:
      return 2;
    case SDL_BUTTON_MIDDLE:
      return 4;
  }
  return 0;
}

}  // namespace

// The termination signals are the program's own (they unwind the run);
// SDL would turn them into a quiet quit request.
Machine::Machine(Options options) : options_(options) { SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); }

uint16_t Machine::ProbeFlags() {
  if (!display_) display_ = window_.Open(options_);
  return *display_ ? 32 : 0;
}

void Machine::SetMode(int mode) {
  if (mode != 0 && !ProbeFlags()) throw std::logic_error("graphics mode set without a display");
  if (mode == 0 && mode_ != 0) {
    last_graphics_ = CaptureScreen(frame_, Height(), palette_, pointer_.view);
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
  if (mode_ != 0) return CaptureScreen(frame_, Height(), palette_, pointer_.view);
  return last_graphics_;
}

void Machine::Write(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

// --- Pointer device --------------------------------------------------------

void Machine::Reset() { pointer_.Reset(Height()); }

void Machine::Read(int& x, int& y, int& buttons) {
  Service(!button_changes_.empty());
  if (!button_changes_.empty() && reads_of_state_ >= kReadsPerButtonState) {
    const ButtonState change = button_changes_.front();
    button_changes_.pop_front();
    reads_of_state_ = 0;
    buttons_ = change.buttons;
    x = change.x;
    y = change.y;
    pointer_.Confine(x, y);
  } else {
    x = pointer_.view.x;
    y = pointer_.view.y;
  }
  buttons = buttons_;
  if (reads_of_state_ < kReadsPerButtonState) ++reads_of_state_;
}

void Machine::Move(int x, int y) {
  pointer_.MoveTo(x, y);
  // Keep the host pointer under the program's one while it is over the window.
  if (mode_ != 0 && window_.HasMouseFocus()) window_.WarpTo(pointer_.view.x, pointer_.view.y);
}

void Machine::PointerMoved(int window_x, int window_y) {
  int x = 0, y = 0;
  window_.WindowToScreen(window_x, window_y, x, y);
  pointer_.MoveTo(x, y);
}

void Machine::ButtonChanged(int window_x, int window_y, int bit, bool down) {
  if (!bit) return;
  PointerMoved(window_x, window_y);
  latest_buttons_ = down ? latest_buttons_ | bit : latest_buttons_ & ~bit;
  if (button_changes_.size() == kMaxButtonChanges) button_changes_.pop_front();
  button_changes_.push_back({pointer_.view.x, pointer_.view.y, latest_buttons_});
}

// --- Keyboard and clock ----------------------------------------------------

bool Machine::NextKeystroke(Keystroke& key) {
  Service(!keys_.empty());
  if (keys_.empty()) return false;
  key = keys_.front();
  keys_.pop_front();
  return true;
}

bool Machine::AltHeld() {
  Service(false);
  return (SDL_GetModState() & KMOD_ALT) != 0;
}

uint32_t Machine::Ticks() {
  watching_clock_ = true;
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
  if (news || !keys_.empty() || !button_changes_.empty()) {
    idle_reads_ = 0;
    quiet_wait_ms_ = kFirstWaitMs;
    return;
  }
  if (++idle_reads_ < kIdleReadsBeforeWait) return;
  idle_reads_ = 0;
  WaitForEvent();
  ThrowIfInterrupted();
  if (quit_) throw QuitRequested{};
}

bool Machine::Pump() {
  bool news = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) news = Handle(event) || news;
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
    case SDL_MOUSEMOTION:
      PointerMoved(event.motion.x, event.motion.y);
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      ButtonChanged(event.button.x, event.button.y, ButtonBit(event.button.button),
                    event.type == SDL_MOUSEBUTTONDOWN);
      return true;
    case SDL_KEYDOWN:
      if (event.key.keysym.sym == SDLK_F11) {
        window_.ToggleFullscreen();
        return true;
      }
      if (const auto stroke = keys_in_.KeyDown(event.key.keysym.sym, event.key.keysym.mod))
        keys_.push_back(*stroke);
      return true;
    case SDL_KEYUP:
      return true;
    case SDL_TEXTINPUT:
      for (const Keystroke& stroke : keys_in_.Text(event.text.text)) keys_.push_back(stroke);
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
  const std::vector<RowSpan> runs = tracker_.Update(frame_, Height(), palette_, pointer_.view, *target);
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
  int timeout = std::min(quiet_wait_ms_, watching_clock_ ? clock_.MillisecondsToNextTick() : kLongestWaitMs);
  watching_clock_ = false;
  const uint64_t now = SDL_GetTicks64();
  if (mode_ != 0 && now - last_present_ms_ < kFrameMs)
    timeout = std::min(timeout, static_cast<int>(last_present_ms_ + kFrameMs - now));
  SDL_WaitEventTimeout(nullptr, std::max(timeout, 1));
  quiet_wait_ms_ = Pump() ? kFirstWaitMs : std::min(2 * quiet_wait_ms_, kLongestWaitMs);
  PresentIfDue(false);
}

// --- While the printer waits -----------------------------------------------

bool Machine::ServeWhilePrinting(int waited_ms) {
  Pump();
  keys_.clear();
  button_changes_.clear();
  if (quit_) return false;
  SDL_Window* window = SDL_GetWindowFromID(window_.Id());
  if (window && waited_ms >= kWaitingTitleAfterMs && title_before_wait_.empty()) {
    title_before_wait_ = SDL_GetWindowTitle(window);
    SDL_SetWindowTitle(window, kWaitingTitle);
  }
  PresentIfDue(false);
  return true;
}

void Machine::PrintingDone() {
  if (title_before_wait_.empty()) return;
  if (SDL_Window* window = SDL_GetWindowFromID(window_.Id()))
    SDL_SetWindowTitle(window, title_before_wait_.c_str());
  title_before_wait_.clear();
}

}  // namespace platform::sdl
