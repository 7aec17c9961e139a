// The Wayland backend: a window of libwayland-client and xdg-shell with the
// 16-colour screen in wl_shm buffers at the output's buffer scale, the
// seat's pointer and keyboard (libxkbcommon) as the PC's, the clock, and the
// speaker of platform/sound (SDL audio, opened at the first tone).
//
// Sections: options and the picture's layout; key translation; the window
// (connection, surface, buffers, decorations, input); the machine.
//
// The machine never spins: every input or clock read dispatches what the
// compositor sent and presents the screen when it changed (at most about 60
// times a second, changed rows only); after a few reads without news
// (IdleWaits), a read waits in poll on the display's socket.
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

struct wl_display;
struct wl_registry;
struct wl_compositor;
struct wl_shm;
struct wl_seat;
struct wl_pointer;
struct wl_keyboard;
struct wl_output;
struct wl_surface;
struct wl_buffer;
struct xdg_wm_base;
struct xdg_surface;
struct xdg_toplevel;
struct zxdg_decoration_manager_v1;
struct zxdg_toplevel_decoration_v1;

namespace platform::wayland {

struct Options {
  int scale = 0;  // device pixels a screen pixel; 0: the largest that fits the output
  bool fullscreen = false;
  std::string title = "dmpsetup";
};

// Milliseconds of the steady clock, the one the backend's waits count in.
uint64_t NowMs();

// ---------------------------------------------------------------------------
// The picture's layout: the 640 x 480 area at the largest whole scale that
// fits a buffer, centred between black bars.
// ---------------------------------------------------------------------------

constexpr int kMaxScale = 8;

struct PictureLayout {
  int scale = 1;
  int left = 0, top = 0;  // of the area in the buffer; negative where it does not fit
};
PictureLayout FitPicture(int width, int height);

// The scale of a new window on an output of width x height device pixels,
// with `reserved` device pixels of height kept free for a title bar and
// panels: `requested` where it fits, else the largest that fits, at least 1.
// lowered: the requested scale did not fit.
int WindowScale(int width, int height, int reserved, int requested, bool& lowered);

// ---------------------------------------------------------------------------
// Key translation: an xkb key press to PC keystrokes. Keys that stand for
// themselves (Tab, Enter, the cursor block, F1 to F10, Alt or Ctrl with a
// letter) give their keystroke; others give the keystrokes of their text.
// ---------------------------------------------------------------------------

struct KeyModifiers {
  bool shift = false, alt = false, ctrl = false;
};
std::vector<Keystroke> KeystrokesOfKey(xkb_keysym_t keysym, std::string_view text, KeyModifiers modifiers);

// ---------------------------------------------------------------------------
// Window: the connection to the compositor and the one toplevel window.
// Input goes into the machine's pointer events and keystroke queue; F11
// toggles full screen; the close box (the compositor's or our own) asks to
// quit. Decorations are the compositor's where it offers xdg-decoration,
// otherwise a title bar with a close box drawn into the buffer.
// ---------------------------------------------------------------------------

class Window {
 public:
  Window(PointerEvents& pointer, KeystrokeQueue& keys) : pointer_(pointer), keys_(keys) {}
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Connects to the compositor WAYLAND_DISPLAY names and takes its globals;
  // false, with Failure() saying why, where it has no shell, no shared
  // memory or no input seat.
  bool Connect();
  const std::string& Failure() const { return failure_; }
  // Maps the toplevel window and waits (bounded) for its first configure.
  bool Show(const Options& options, int screen_height);
  void Hide();
  void SetTitle(const std::string& title);
  void ToggleFullscreen();

  // Sends what is queued, waits up to timeout_ms (0: not at all) for the
  // compositor or a termination signal, and dispatches what arrived. True
  // when input arrived.
  bool Dispatch(int timeout_ms);
  // The window was closed, or the compositor went away.
  bool QuitAsked() const { return quit_; }
  bool AltHeld() const { return alt_; }

  // Commits the screen into a free buffer where it differs from what was
  // committed last: the changed rows, damaged as such. False when nothing
  // was committed.
  bool Present(const FrameBuffer& frame, int height, const std::array<Rgb6, 16>& palette,
               const PointerView& pointer);
  // Device pixels a screen pixel, the buffer scale, and the buffer's size.
  int Scale() const { return layout_.scale; }
  int BufferScale() const { return buffer_scale_; }
  int BufferWidth() const { return buffer_w_; }
  int BufferHeight() const { return buffer_h_; }
  bool Fullscreen() const { return fullscreen_; }
  bool OwnDecorations() const { return own_title_bar_; }

  // Listener entry points (the protocol's events); not for other callers.
  struct Output {
    wl_output* output = nullptr;
    uint32_t name = 0;
    int scale = 1, width = 0, height = 0;
    bool entered = false;
  };
  void Global(wl_registry* registry, uint32_t name, std::string_view interface, uint32_t version);
  void GlobalRemoved(uint32_t name);
  Output* OutputOf(wl_output* output);
  void OutputsChanged();
  void Configured(uint32_t serial);
  void ToplevelConfigure(int width, int height, bool fullscreen);
  void DecorationMode(bool server_side);
  void Closed() { quit_ = true; }
  void BufferReleased(wl_buffer* buffer);
  void SeatCapabilities(uint32_t capabilities);
  void PointerEnter(uint32_t serial, double x, double y);
  void PointerMotion(double x, double y);
  void PointerButton(uint32_t serial, uint32_t button, bool down);
  void Keymap(int fd, uint32_t size);
  void Key(uint32_t key, bool down);
  void Modifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);
  void KeyboardLeft();
  void RepeatInfo(int rate, int delay_ms);

 private:
  struct Buffer {
    wl_buffer* buffer = nullptr;
    uint32_t* pixels = nullptr;
    bool busy = false;         // the compositor holds it
    bool whole_damage = true;  // its first commit since it was made
    FrameTracker tracker;      // what it holds
  };
  bool Fail(std::string why);
  // The connection failed: the run ends as a closed window's, said on
  // standard error. True, as news.
  bool Lost();
  void DestroySurface();
  bool MakeBuffers();
  void DestroyBuffers();
  void DrawTitleBar(uint32_t* pixels) const;
  void CopyCropped(uint32_t* pixels, int height) const;
  int TitleBarHeight() const;  // in surface coordinates; 0 without a title bar of our own
  bool ScreenPoint(double x, double y, int& screen_x, int& screen_y) const;
  // The keystrokes of a key pressed (or repeating) in the modifiers' state.
  void Typed(xkb_keycode_t code);
  // A wait's timeout, shortened to the held key's next repeat; the repeats
  // that are due.
  int MillisecondsToRepeat(int timeout_ms) const;
  void RepeatHeldKey();
  void ShowArrow(bool arrow);
  void MakeArrow();
  static constexpr int kArrowWidth = 12, kArrowHeight = 17;

  PointerEvents& pointer_;
  KeystrokeQueue& keys_;
  std::string failure_;

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  wl_shm* shm_ = nullptr;
  wl_seat* seat_ = nullptr;
  xdg_wm_base* wm_base_ = nullptr;
  zxdg_decoration_manager_v1* decorations_ = nullptr;
  std::vector<Output> outputs_;

  wl_pointer* wl_pointer_ = nullptr;
  wl_keyboard* wl_keyboard_ = nullptr;
  xkb_context* xkb_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* key_state_ = nullptr;
  bool alt_ = false;
  int repeat_rate_ = 0, repeat_delay_ms_ = 0;  // repeats a second; 0: none
  xkb_keycode_t repeating_ = 0;                // the key held, 0: none
  uint64_t next_repeat_ms_ = 0;

  wl_surface* surface_ = nullptr;
  xdg_surface* xdg_surface_ = nullptr;
  xdg_toplevel* toplevel_ = nullptr;
  zxdg_toplevel_decoration_v1* decoration_ = nullptr;
  bool own_title_bar_ = true;
  bool configured_ = false;
  bool fullscreen_ = false;
  int pending_w_ = 0, pending_h_ = 0;
  bool pending_fullscreen_ = false;
  int windowed_w_ = 640, windowed_h_ = 480;  // the size the window asks for, surface coordinates
  int width_ = 0, height_ = 0;               // configured, surface coordinates
  int screen_height_ = 480;
  std::string title_;
  bool quit_ = false;
  bool news_ = false;

  int buffer_scale_ = 1;
  int buffer_w_ = 0, buffer_h_ = 0;  // device pixels
  PictureLayout layout_;
  int picture_top_ = 0;  // device rows above the picture's area: the title bar
  void* memory_ = nullptr;
  size_t memory_size_ = 0;
  std::array<Buffer, 2> buffers_;
  int committed_ = -1;  // the buffer committed last
  // The screen unscaled, for a buffer too small for it at scale 1.
  FrameTracker cropped_;

  double pointer_x_ = 0, pointer_y_ = 0;  // surface coordinates
  uint32_t pointer_serial_ = 0;           // of the pointer's entry
  int cursor_ = -1;                       // since the entry: -1 none set, 0 hidden, 1 the arrow
  wl_surface* arrow_surface_ = nullptr;
  wl_buffer* arrow_buffer_ = nullptr;
  void* arrow_memory_ = nullptr;
  size_t arrow_size_ = 0;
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

  // Connects to the compositor; false where the display cannot serve a
  // window (DisplayFailure says why). ProbeFlags connects when this was not
  // called.
  bool Connect();

  uint16_t ProbeFlags() override;
  void SetMode(int mode) override;
  int Mode() const override { return mode_; }
  void SetPaletteRegister(int attribute, Rgb6 colour) override { palette_[attribute & 15] = colour; }
  Rgb6 PaletteRegister(int attribute) const override { return palette_[attribute & 15]; }
  FrameBuffer& Frame() override { return frame_; }

  // Pointer device: the seat's pointer over the window. The host pointer
  // cannot be moved on Wayland: Move moves the program's own.
  bool Present() override { return true; }
  void Read(int& x, int& y, int& buttons) override;

  bool NextKeystroke(Keystroke& key) override;
  bool AltHeld() override;
  uint32_t Ticks() override;
  void Tone(double hz, int milliseconds) override { speaker_.Tone(hz, milliseconds); }
  void Write(std::string_view bytes) override;
  void Clear() override {}

  // While the printer waits: the window is served and its close box and
  // Esc heard; after half a second the title says that the program waits,
  // and for what the printer reports, and the pointer is an hourglass.
  // Input meanwhile is not for the program and is dropped. A failure's
  // reason stays in the title while the report is shown.
  bool ServeWhilePrinting(int waited_ms) override;
  void PrinterReports(std::string_view what) override;
  void PrintingDone() override;
  void PrintingFailed(std::string_view reason) override;

  std::optional<IndexImage> LastFrame() const;
  int Height() const override { return mode_ == 9 ? 350 : 480; }
  std::string DisplayFailure() const { return window_.Failure(); }
  // Frames committed so far, and the window (its scales, buffer, state).
  int Presents() const { return presents_; }
  const Window& Shown() const { return window_; }

 private:
  void Service(bool news);
  void ThrowIfEnded();
  void PresentIfDue(bool before_wait);
  // The pointer as composed: the kernel's, or the hourglass while waiting.
  PointerView ShownPointer() const { return wait_view_.Pointer(pointer_.view); }

  Options options_;
  PointerEvents pointer_events_;
  KeystrokeQueue keys_;
  Window window_{pointer_events_, keys_};
  TickClock clock_;
  sound::SquareWaveSpeaker speaker_;

  std::optional<bool> display_;
  PrinterWaitView wait_view_{options_.title};
  int mode_ = 0;
  FrameBuffer frame_;
  std::array<Rgb6, 16> palette_ = StandardPalette();
  std::optional<IndexImage> last_graphics_;
  IdleWaits waits_;
  uint64_t last_look_ms_ = 0, last_present_ms_ = 0;
  int presents_ = 0;
};

}  // namespace platform::wayland
