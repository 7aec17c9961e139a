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
#include "platform/IdleWaits.h"
#include "platform/KeystrokeQueue.h"
#include "platform/Platform.h"
#include "platform/PointerEvents.h"
#include "platform/PointerStateDevice.h"
#include "platform/PrinterWaitView.h"
#include "platform/TickClock.h"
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

constexpr int kMaxScale = 8;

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

// Where the screen's 640 x 480 area goes in a window of the size the window
// manager gave: the largest whole scale that fits, centred between black
// bars. A window smaller than the area shows its middle (left or top < 0).
struct AreaInWindow {
  int scale = 1;
  int left = 0, top = 0;
};
AreaInWindow PlaceArea(int width, int height);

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
// The window's X id; 0 where it is not an X11 window.
unsigned long XWindowOf(SDL_Window* window);
bool RequestFrame(SDL_Window* window);
bool AwaitWindowManager(SDL_Window* window, int timeout_ms, const std::function<bool()>& done);
// Puts a window not yet shown where its inside is to come: at (x, y) of the
// screen.
void MoveBeforeShown(SDL_Window* window, int x, int y);
// Asks the window manager to put the corner of the window's frame at (x, y)
// of the screen.
void MoveFrame(SDL_Window* window, int x, int y);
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
  void MoveTo(int x, int y, const WindowFrame& frame);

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

class Machine final : public Display,
                      public PointerStateDevice,
                      public KeyboardDevice,
                      public Clock,
                      public Speaker,
                      public TextScreen,
                      public PrinterWaiter {
 public:
  explicit Machine(Options options = {});

  // Display: a display answers 32 when SDL can open a window, 0 otherwise.
  uint16_t ProbeFlags() override;
  void SetMode(int mode) override;
  int Mode() const override { return mode_; }
  void SetPaletteRegister(int attribute, Rgb6 colour) override { palette_[attribute & 15] = colour; }
  Rgb6 PaletteRegister(int attribute) const override { return palette_[attribute & 15]; }
  FrameBuffer& Frame() override { return frame_; }

  // Pointer device: the host mouse over the window, its moves and button
  // changes reported in order (PointerEvents); the rest is
  // PointerStateDevice's.
  bool Present() override { return true; }
  void Read(int& x, int& y, int& buttons) override;
  void Move(int x, int y) override;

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
  // and Esc heard; after half a second the title says that the program
  // waits, and for what the printer reports, and the pointer is an
  // hourglass. Input meanwhile is not for the program and is dropped. A
  // failure's reason stays in the title while the report is shown.
  bool ServeWhilePrinting(int waited_ms) override;
  void PrinterReports(std::string_view what) override;
  void PrintingDone() override;
  void PrintingFailed(std::string_view reason) override;

  // The screen the user saw last: as it was just before the display
  // returned to text mode, or the screen now while a graphics mode is set;
  // nullopt when no graphics mode was ever set.
  std::optional<IndexImage> LastFrame() const;
  int Height() const override { return mode_ == 9 ? 350 : 480; }
  // Empty when the window opened; otherwise why it did not, for the user.
  std::string DisplayFailure() const { return window_.Failure(); }
  // Frames presented so far, and the colour (0xFFRRGGBB) the window shows
  // at a screen pixel.
  int Presents() const { return presents_; }
  uint32_t ShownColour(int x, int y) const { return window_.ShownColour(x, y); }
  int Scale() const { return window_.Scale(); }
  uint32_t WindowId() const { return window_.Id(); }

 private:
  // One input or clock read: pump events, present, and wait when the reads
  // have found nothing new for a while. news: this read delivers something.
  void Service(bool news);
  bool Pump();
  bool Handle(const SDL_Event& event);
  void PresentIfDue(bool before_wait);
  void WaitForEvent();
  // The pointer as composed: the kernel's, or the hourglass while waiting.
  PointerView ShownPointer() const { return wait_view_.Pointer(pointer_.view); }

  Options options_;
  Window window_;
  FrameTracker tracker_;
  KeyTranslator keys_in_;
  TickClock clock_;
  sound::SquareWaveSpeaker speaker_;

  std::optional<bool> display_;
  PrinterWaitView wait_view_{options_.title};
  int mode_ = 0;
  FrameBuffer frame_;
  std::array<Rgb6, 16> palette_ = StandardPalette();
  std::optional<IndexImage> last_graphics_;

  bool quit_ = false;
  bool exposed_ = false;
  IdleWaits waits_;
  uint64_t last_look_ms_ = 0, last_present_ms_ = 0;
  int presents_ = 0;

  PointerEvents pointer_events_;
  KeystrokeQueue keys_;
};

}  // namespace platform::sdl
