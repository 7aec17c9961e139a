// The SDL2 backend: a real window with the 16-colour screen, the host mouse
// and keyboard as the PC's, the clock, and the speaker through SDL audio.
//
// Sections: options; the parts the machine is made of (frame tracker, key
// translator, tick clock, speaker, window); the machine.
//
// The machine never spins. Every input or clock read pumps the event queue
// and presents the screen when it changed (at most about 60 times a second);
// after a few reads in a row that found nothing new, a read waits on the
// event queue until an event arrives, a frame held back by the rate limit is
// due, or (while the program reads the clock) the next clock tick is due.
// The first wait after news is short and each quiet one doubles, up to half
// a second: a program busy between an input and its drawing is not held up.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ArgbRows.h"
#include "platform/Compose.h"
#include "platform/Platform.h"

namespace platform::sdl {

struct Options {
  int scale = 0;  // window pixels a screen pixel; 0: 2 when that fits the desktop, else 1
  bool fullscreen = false;
};

// ---------------------------------------------------------------------------
// Frame tracker: which rows of the screen changed since they were last shown,
// and their pixels. Knows nothing of SDL, so it is tested on its own.
// ---------------------------------------------------------------------------

class FrameTracker {
 public:
  FrameTracker();
  // Every row counts as changed at the next Update (a new mode, a lost texture).
  void Invalidate() { all_changed_ = true; }
  // Compares the visible page, the palette and the pointer with what was last
  // converted, converts the changed rows to ARGB pixels and returns them as
  // runs of consecutive rows.
  std::vector<RowSpan> Update(const FrameBuffer& frame, int height, const std::array<Rgb6, 16>& palette,
                              const PointerView& pointer);
  // 640 x 480 pixels, 0xAARRGGBB, row after row.
  const std::vector<uint32_t>& Pixels() const { return pixels_; }

 private:
  std::array<std::array<uint8_t, kBytesPerRow * 480>, 4> shown_planes_{};
  std::array<Rgb6, 16> shown_palette_{};
  PointerView shown_pointer_;
  int shown_height_ = 0;
  bool all_changed_ = true;
  std::optional<ArgbRows> colours_;  // for the palette shown
  std::vector<uint32_t> pixels_;
};

// ---------------------------------------------------------------------------
// Key translator: SDL key and text events to PC keystrokes.
// ---------------------------------------------------------------------------

class KeyTranslator {
 public:
  // A key went down. Keys that stand for themselves (Tab, Enter, the cursor
  // block, F1 to F10, Alt or Ctrl with a letter) give their keystroke here,
  // and the text event that may follow them is dropped; keys that type a
  // character give nothing here and their keystroke comes with the text.
  std::optional<Keystroke> KeyDown(SDL_Keycode key, uint16_t modifiers);
  // Text typed: one keystroke a character, in code page 437; characters the
  // code page lacks are dropped.
  std::vector<Keystroke> Text(std::string_view utf8);

 private:
  bool drop_text_ = false;
};

// ---------------------------------------------------------------------------
// Tick clock: PC clock ticks since local midnight, from a monotonic source.
// ---------------------------------------------------------------------------

class TickClock {
 public:
  TickClock();
  uint32_t Ticks() const;
  // Milliseconds until the tick count next rises (at least 1).
  int MillisecondsToNextTick() const;
  // The tick count at a time of day.
  static uint32_t TicksAt(int64_t milliseconds_since_midnight);

 private:
  int64_t MillisecondsSinceMidnight() const;
  std::chrono::steady_clock::time_point start_;
  int64_t start_since_midnight_ms_ = 0;
};

// ---------------------------------------------------------------------------
// Speaker: square-wave tones through SDL audio. The audio device opens for a
// tone and closes once it has been quiet a while, so a waiting program has no
// audio thread running; without an audio device tones are silent.
// ---------------------------------------------------------------------------

class SquareWaveSpeaker {
 public:
  SquareWaveSpeaker() = default;
  ~SquareWaveSpeaker();
  SquareWaveSpeaker(const SquareWaveSpeaker&) = delete;
  SquareWaveSpeaker& operator=(const SquareWaveSpeaker&) = delete;
  // Plays the tone and returns when its time has passed.
  void Tone(double hz, int milliseconds);
  // Closes the device when it has played everything and has been quiet for
  // a while.
  void CloseWhenQuiet();

 private:
  bool Open();
  bool audio_failed_ = false;
  bool subsystem_ = false;
  SDL_AudioDeviceID device_ = 0;
  int rate_ = 0;
  double phase_ = 0;
  uint64_t last_tone_end_ms_ = 0;
};

// ---------------------------------------------------------------------------
// Window: the SDL window, renderer and texture. The screen fills a 640 x 480
// area (the 640 x 350 mode is stretched to it, so both show at 4:3), scaled
// by whole numbers and letterboxed in the window.
// ---------------------------------------------------------------------------

class Window {
 public:
  Window() = default;
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Opens SDL video and a hidden window; false when no display can be opened.
  bool Open(const Options& options);
  bool IsOpen() const { return window_ != nullptr; }
  void Show(int screen_height);
  void Hide();
  // Copies the runs of rows of the 640 x 480 pixels into the texture.
  void Upload(const std::vector<uint32_t>& pixels, const std::vector<RowSpan>& runs);
  void Present();
  void ToggleFullscreen();
  // The texture after the renderer lost it.
  void RecreateTexture();
  // Screen pixel from the renderer's logical coordinates, and back to window
  // coordinates for moving the host pointer.
  void LogicalToScreen(int logical_x, int logical_y, int& x, int& y) const;
  void WarpTo(int x, int y);
  bool HasMouseFocus() const;
  int Scale() const { return scale_; }
  uint32_t Id() const { return window_ ? SDL_GetWindowID(window_) : 0; }

 private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool video_ = false;
  int scale_ = 1;
  int screen_height_ = 480;
};

// ---------------------------------------------------------------------------
// The machine.
// ---------------------------------------------------------------------------

class Machine final : public Display,
                      public PointerDevice,
                      public KeyboardDevice,
                      public Clock,
                      public Speaker,
                      public TextScreen,
                      public PrinterWaiter {
 public:
  // A press and its release that arrive together are reported apart, the
  // press for this many reads: a click that moves the focus must still find
  // the button held when the newly current control looks, as it would with
  // a hand on the mouse.
  static constexpr int kReadsPerButtonState = 8;
  explicit Machine(Options options = {});

  // Display: a display answers 32 when SDL can open a window, 0 otherwise.
  uint16_t ProbeFlags() override;
  // Why no window could be opened, with a hint; empty when it opened (or
  // was never tried).
  std::string DisplayFailure() const { return display_failure_; }
  void SetMode(int mode) override;
  int Mode() const override { return mode_; }
  void SetPaletteRegister(int attribute, Rgb6 colour) override { palette_[attribute & 15] = colour; }
  Rgb6 PaletteRegister(int attribute) const override { return palette_[attribute & 15]; }
  FrameBuffer& Frame() override { return frame_; }

  // Pointer device: the host mouse over the window.
  bool Present() override { return true; }
  void Reset() override;
  void Read(int& x, int& y, int& buttons) override;
  void Move(int x, int y) override;
  void SetHorizontalRange(int left, int right) override { pointer_.SetHorizontalRange(left, right); }
  void SetVerticalRange(int top, int bottom) override { pointer_.SetVerticalRange(top, bottom); }
  void SetShape(const PointerShape& shape) override { pointer_.view.shape = shape; }
  void SetVisible(bool visible) override { pointer_.view.visible = visible; }

  // Keyboard device.
  bool NextKeystroke(Keystroke& key) override;
  bool AltHeld() override;

  // Clock.
  uint32_t Ticks() override;

  // Speaker.
  void Tone(double hz, int milliseconds) override { speaker_.Tone(hz, milliseconds); }

  // Text screen: standard output.
  void Write(std::string_view bytes) override;
  void Clear() override {}

  // While the printer waits: the window is repainted and its close button
  // heard; after half a second the title says that the program waits.
  // Input meanwhile is not for the program and is dropped.
  bool ServeWhilePrinting(int waited_ms) override;
  void PrintingDone() override;

  // The screen the user saw last: as it was just before the display
  // returned to text mode, or the screen now while a graphics mode is set;
  // nullopt when no graphics mode was ever set.
  std::optional<IndexImage> LastFrame() const;
  int Height() const { return mode_ == 9 ? 350 : 480; }
  // Frames presented so far, and the pixels of the last one.
  int Presents() const { return presents_; }
  const std::vector<uint32_t>& PresentedPixels() const { return tracker_.Pixels(); }
  int Scale() const { return window_.Scale(); }
  uint32_t WindowId() const { return window_.Id(); }

 private:
  // One input or clock read: pump events, present, and wait when the reads
  // have found nothing new for a while. news: this read delivers something.
  void Service(bool news);
  bool Pump();
  bool Handle(const SDL_Event& event);
  void PointerMoved(int logical_x, int logical_y);
  void ButtonChanged(int logical_x, int logical_y, int bit, bool down);
  void PresentIfDue(bool before_wait);
  void WaitForEvent();

  Options options_;
  Window window_;
  FrameTracker tracker_;
  KeyTranslator keys_in_;
  TickClock clock_;
  SquareWaveSpeaker speaker_;

  std::optional<bool> display_;
  std::string display_failure_;
  std::string title_before_wait_;  // empty: the title is the window's own
  int mode_ = 0;
  FrameBuffer frame_;
  std::array<Rgb6, 16> palette_ = StandardPalette();
  std::optional<IndexImage> last_graphics_;

  bool quit_ = false;
  bool exposed_ = false;
  int idle_reads_ = 0;
  int quiet_wait_ms_ = 1;        // the longest the next wait may take (kFirstWaitMs after news)
  bool watching_clock_ = false;  // the clock was read since the last wait
  uint64_t last_look_ms_ = 0, last_present_ms_ = 0;
  int presents_ = 0;

  PointerState pointer_;
  // Button states not yet reported, each with the position it happened at:
  // every press and release reaches the program even when both arrive
  // between two reads.
  struct ButtonState {
    int x, y, buttons;
  };
  std::deque<ButtonState> button_changes_;
  int buttons_ = 0;                            // state after every change reported
  int reads_of_state_ = kReadsPerButtonState;  // reads that reported buttons_ so far
  int latest_buttons_ = 0;                     // state after every change received

  std::deque<Keystroke> keys_;
};

}  // namespace platform::sdl
