// The SDL2 backend: a real window with the 16-colour screen, the host mouse
// and keyboard as the PC's, the clock, and the speaker through SDL audio.
//
// Sections: options; the parts the machine is made of (key translator,
// window); the machine. The speaker is the window backends' own
// (platform/sound/Sound.h). The frame tracker and the tick clock are
// the platform's own (FrameTracker.h, TickClock.h).
//
// The machine never spins. Every input or clock read pumps the event queue
// and presents the screen when it changed (at most about 60 times a second);
// after a few reads in a row that found nothing new (IdleWaits), a read
// waits on the event queue until an event arrives, a frame held back by the
// rate limit is due, or (while the program reads the clock) the next clock
// tick is due.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ArgbRows.h"
#include "platform/Compose.h"
#include "platform/FrameTracker.h"
#include "platform/PictureArea.h"
#include "platform/Platform.h"
#include "platform/WindowDevices.h"
#include "platform/sound/Sound.h"

namespace platform::sdl {

struct Options {
  int scale = 0;  // window pixels a screen pixel; 0: the largest that fits the display
  bool fullscreen = false;
  std::string title = "dmpsetup";
  // The window's icon for task bars and window switchers: icon_size square,
  // 0xAARRGGBB row after row; none when empty.
  int icon_size = 0;
  std::vector<uint32_t> icon;
};

// ---------------------------------------------------------------------------
// Window placement: the largest whole scale at which the window, with the
// frame the window manager puts round it, fits the display's usable area
// (the desktop without its panels), and where it is then wholly visible.
// Where the desktop scales windows, SDL gives the area in its scaled units,
// so the scale is chosen in those.
// ---------------------------------------------------------------------------

struct WindowFrame {
  int top = 0, left = 0, bottom = 0, right = 0;
};
// The frame assumed until the window manager tells: a title bar.
constexpr WindowFrame kAssumedFrame{48, 0, 0, 0};

struct WindowPlacement {
  int scale = 1;
  int x = 0, y = 0;      // the window's inside, without the frame
  bool lowered = false;  // the scale asked for did not fit
};

// requested 0 is the largest scale that fits; a larger scale than fits is
// lowered to it. Where not even scale 1 fits, the window starts at the usable
// area's left or top edge, on the side where it is too large.
WindowPlacement PlaceWindow(const SDL_Rect& usable, const WindowFrame& frame, int requested);

// Whether the window, with its frame round it, lies wholly in the usable area.
bool FrameFits(const SDL_Rect& usable, const WindowFrame& frame, const SDL_Rect& window);

// The frame of a shown window, as the window manager reports it through SDL.
std::optional<WindowFrame> ReportedFrame(SDL_Window* window);
// The usable area of the display the window is on (or of the first display,
// for null); the whole display when SDL gives no usable area.
SDL_Rect UsableArea(SDL_Window* window);
// Sets the window's icon from the options; nothing when they hold none.
void SetIcon(SDL_Window* window, const Options& options);

// The X window manager (false, and nothing to wait for, with other video
// drivers). HasWindowManager: one that follows the desktop conventions
// runs. RequestFrame asks it for the frame it will put round the window, so
// that the frame is known before the window is shown; false where it does
// not answer such a request. AwaitWindowManager pumps SDL's events and
// sleeps on the X connection between, until `done` or after `timeout_ms`;
// it returns whether `done` came true.
bool HasWindowManager(SDL_Window* window);
bool RequestFrame(SDL_Window* window);
bool AwaitWindowManager(SDL_Window* window, int timeout_ms, const std::function<bool()>& done);
// Puts a window not yet shown where its inside is to come: at (x, y) of the
// screen.
void MoveBeforeShown(SDL_Window* window, int x, int y);
// Asks the window manager to put the corner of the window's frame at (x, y)
// of the screen, the window's inside `width` x `height`.
void MoveFrame(SDL_Window* window, int x, int y, int width, int height);
// The states the window manager has given the window (_NET_WM_STATE), and
// a request to maximize it in the directions `states` names (none: nothing
// is asked).
struct ManagedStates {
  bool fullscreen = false;
  bool maximized_vertically = false, maximized_horizontally = false;
  bool operator==(const ManagedStates&) const = default;
};
ManagedStates StatesOf(SDL_Window* window);
void Maximize(SDL_Window* window, const ManagedStates& states);
// Where the window's inside is on the screen and its size, as the X server
// has them now (as SDL last heard, with other video drivers).
SDL_Rect WindowArea(SDL_Window* window);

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
// Window: the SDL window and its surface. The screen fills a 640 x 480 area
// (the 640 x 350 mode is stretched to it, so both show at 4:3), scaled by
// whole numbers and letterboxed in the window. The pixels go straight into
// the window's own surface, which the video driver shows without OpenGL
// where it can (X11); where it cannot, SDL shows the surface through a
// renderer of its own.
// ---------------------------------------------------------------------------

class Window {
 public:
  Window() = default;
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Opens SDL video and a hidden window; false when no display can be opened.
  bool Open(const Options& options);
  // Why Open failed, one phrase for the user; empty when the window opened.
  const std::string& Failure() const { return failure_; }
  bool IsOpen() const { return window_ != nullptr; }
  void Show(int screen_height);
  void Hide();
  void SetTitle(const std::string& title);
  // The window changed size: the surface is fetched again for the next frame.
  void Resized() { surface_ = nullptr; }
  // Where the screen's pixels go. After a size change this fetches the
  // surface again, draws the letterbox's black bars and sets `fresh`: every
  // row must be written again. nullopt while no surface can be had.
  std::optional<PixelTarget> Target(bool& fresh);
  // Shows the runs of target rows written, or the whole window.
  void Present(const std::vector<RowSpan>& rows, bool whole_window);
  void ToggleFullscreen();
  // Screen pixel from window coordinates, and back to window coordinates for
  // moving the host pointer.
  void WindowToScreen(int window_x, int window_y, int& x, int& y) const;
  void WarpTo(int x, int y);
  bool HasMouseFocus() const;
  int Scale() const { return scale_; }
  uint32_t Id() const { return window_ ? SDL_GetWindowID(window_) : 0; }
  // The colour the window shows at screen pixel (x, y), 0xFFRRGGBB.
  uint32_t ShownColour(int x, int y) const;

 private:
  bool Fail();
  void KeepFrameInside();
  void MoveTo(const SDL_Rect& inside, const WindowFrame& frame);
  void LeaveManagedFullscreen();

  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // the window's; SDL owns it
  // Where the pixels are written first when the window surface cannot take
  // them as they are (not 32 bits a pixel, or smaller than the area).
  SDL_Surface* staging_ = nullptr;
  bool video_ = false;
  std::string failure_;
  int scale_ = 1;
  int left_ = 0, top_ = 0;  // of the area in the window
  int screen_height_ = 480;
  // A window manager runs; the window has been placed with its frame.
  bool managed_ = false;
  bool placed_ = false;
  int windowed_scale_ = 1;  // the scale the window was placed at
  // Without a window manager: the window's place and size out of full screen.
  SDL_Rect windowed_{};
};

// ---------------------------------------------------------------------------
// The machine.
// ---------------------------------------------------------------------------

class Machine final : public WindowDevices, public Speaker {
 public:
  explicit Machine(Options options = {});

  // Display: a display answers 32 when SDL can open a window, 0 otherwise.
  uint16_t ProbeFlags() override;

  // Pointer device: the host mouse over the window, its moves and button
  // changes reported in order (PointerEvents); the rest is
  // PointerStateDevice's.
  void Move(int x, int y) override;

  // Keyboard device.
  bool AltHeld() override;

  // Speaker.
  void Tone(double hz, int milliseconds) override { speaker_.Tone(hz, milliseconds); }

  // Empty when the window opened; otherwise why it did not, for the user.
  std::string DisplayFailure() const { return window_.Failure(); }
  // The colour (0xFFRRGGBB) the window shows at a screen pixel.
  uint32_t ShownColour(int x, int y) const { return window_.ShownColour(x, y); }
  int Scale() const { return window_.Scale(); }
  uint32_t WindowId() const { return window_.Id(); }

 private:
  void GraphicsBegun() override;
  void GraphicsEnding() override { window_.Hide(); }
  void Service(bool news) override;
  bool Pump();
  // Ends the run at a read when the window was closed or the display lost.
  void ThrowIfQuit() const;
  bool Handle(const SDL_Event& event);
  void PresentIfDue(bool before_wait);
  void WaitForEvent();
  bool PumpWhilePrinting() override;
  bool LostDisplay() const override;
  void ShowTitle(const std::string& title) override { window_.SetTitle(title); }
  void PresentWhilePrinting(bool now) override { PresentIfDue(now); }

  Options options_;
  Window window_;
  FrameTracker tracker_;
  KeyTranslator keys_in_;
  sound::SquareWaveSpeaker speaker_;

  std::optional<bool> display_;

  bool quit_ = false;
  bool exposed_ = false;
};

}  // namespace platform::sdl
