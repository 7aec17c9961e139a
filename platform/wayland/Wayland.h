// The Wayland backend: a window of libwayland-client and xdg-shell with the
// 16-colour screen in wl_shm buffers at the output's buffer scale, the
// seat's pointer and keyboard (libxkbcommon) as the PC's, the clock, and the
// speaker of platform/sound (SDL audio, opened at the first tone).
//
// Sections: options; the window's size and scales; key translation; the
// window (connection, surface, seat); the machine.
//
// The machine never spins: every input or clock read dispatches what the
// compositor sent and presents the screen when it changed (at most about 60
// times a second, changed rows only); after a few reads without news
// (IdleWaits), a read waits in poll on the display's socket.
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Compose.h"
#include "platform/FrameTracker.h"
#include "platform/IdleWaits.h"
#include "platform/KeystrokeQueue.h"
#include "platform/PictureArea.h"
#include "platform/Platform.h"
#include "platform/PointerEvents.h"
#include "platform/TickClock.h"
#include "platform/WindowDevices.h"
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
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct wp_viewporter;
struct wp_viewport;
struct wp_fractional_scale_manager_v1;
struct wp_fractional_scale_v1;

namespace platform::wayland {

struct Options {
  int scale = 0;  // device pixels a screen pixel; 0: the largest that fits the output
  bool fullscreen = false;
  std::string title = "dmpsetup";
};

// Milliseconds of the steady clock, the one the backend's waits count in.
uint64_t NowMs();

// The part of the window a listener's data names.
template <class Part>
Part& Listened(void* data) {
  return *static_cast<Part*>(data);
}

// ---------------------------------------------------------------------------
// The window's size and scales: pure arithmetic, in surface coordinates
// (the compositor's logical pixels) and device pixels.
// ---------------------------------------------------------------------------

// The largest side of a buffer, in device pixels: a configured size beyond
// it is served at what fits.
constexpr int kMaxBufferSide = 8192;

// The window for an output: `scale` device pixels (the buffer's, which may
// be fractional) to a logical pixel; `picture_scale` device pixels a
// screen pixel; the picture's area in logical pixels, rounded up to a size
// that is a whole number of device pixels (even at 1.5), so that the
// compositor maps the buffer onto device pixels one to one.
struct WindowFit {
  int picture_scale = 1;
  int width = kAreaWidth, height = kAreaHeight;
  bool lowered = false;  // the requested picture scale did not fit
};
// On an output of logical_width x logical_height with `reserved` logical
// rows kept free for a title bar and panels: `requested` where it fits, else
// the largest that fits, at least 1.
WindowFit FitWindow(int logical_width, int logical_height, double scale, int reserved, int requested);

// The buffer for a window of width x height logical pixels with `bar`
// logical rows of title bar above the picture, at `scale` device pixels a
// logical pixel (whole: `whole_scale`, the output's buffer scale).
struct BufferFit {
  double scale = 1;           // device pixels a logical pixel: raised where the picture would not fit whole
  int width = 0, height = 0;  // logical, raised where even that does not hold the picture
  int device_width = 0, device_height = 0;
};
// Where the picture at `scale` would not fit the window whole, the scale is
// raised until it does (the compositor shrinks the buffer to the window):
// to a whole number for a whole `scale`, up to kMaxScale; the size is
// capped so that no buffer side exceeds kMaxBufferSide. nullopt where the
// sizes overflow.
std::optional<BufferFit> FitBuffer(int width, int height, int bar, double scale, bool whole_scale);

// Bytes of `count` buffers of width x height 32-bit pixels; nullopt where
// that overflows or exceeds what a wl_shm pool can state (int32).
std::optional<size_t> PoolBytes(int width, int height, int count);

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
// The window, in three parts: the connection (the compositor's globals and
// outputs, the one wait), the surface (the toplevel, its buffers and
// decorations) and the seat (pointer, keyboard, key repeat). Each part's
// listeners are its own (a nested Listeners, in its source file); the
// parts talk through the few calls below.
// ---------------------------------------------------------------------------

// An output, as wl_output and xdg-output tell of it.
struct Output {
  wl_output* output = nullptr;
  uint32_t name = 0;
  zxdg_output_v1* xdg_output = nullptr;
  int scale = 1;                              // wl_output's buffer scale
  int width = 0, height = 0;                  // its mode, device pixels
  int logical_width = 0, logical_height = 0;  // from xdg-output; 0: not told
  // The logical size: xdg-output's where told, else the mode by the scale.
  int LogicalWidth() const { return logical_width > 0 ? logical_width : width / scale; }
  int LogicalHeight() const { return logical_height > 0 ? logical_height : height / scale; }
};

class Connection {
 public:
  Connection() = default;
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Connects to the compositor WAYLAND_DISPLAY names and takes its globals;
  // false, with Failure() saying why, where it has no shell, no shared
  // memory, no input seat or a compositor older than damage in buffer
  // coordinates (wl_compositor 4).
  bool Connect();
  const std::string& Failure() const { return failure_; }
  // Connect's false, with the reason it gives.
  bool Refuse(std::string why);

  enum class State { kOpen, kLost };
  // Sends what is queued, waits up to timeout_ms (0: not at all) for the
  // compositor, a termination signal or `other` (a descriptor, -1 for
  // none) to be readable, and dispatches what arrived. A connection that
  // fails is lost, said once on standard error.
  State Dispatch(int timeout_ms, int other);
  State Current() const { return state_; }
  // A failure of the window's own (a buffer not made): said once, and the
  // connection counts as lost.
  void Fail(const std::string& why);

  wl_display* Display() const { return display_; }
  wl_compositor* Compositor() const { return compositor_; }
  wl_shm* Shm() const { return shm_; }
  wl_seat* Seat() const { return seat_; }
  xdg_wm_base* WmBase() const { return wm_base_; }
  zxdg_decoration_manager_v1* Decorations() const { return decorations_; }
  wp_viewporter* Viewporter() const { return viewporter_; }
  wp_fractional_scale_manager_v1* FractionalScales() const { return fractional_scales_; }

  const std::vector<Output>& Outputs() const { return outputs_; }
  const Output* Find(wl_output* output) const;
  // Called when an output comes, goes or has told all of a change.
  void OnOutputsChanged(std::function<void()> changed) { outputs_changed_ = std::move(changed); }
  // Called when the seat is bound, before it tells its capabilities.
  void OnSeat(std::function<void(wl_seat*)> bound) { seat_bound_ = std::move(bound); }

 private:
  struct Listeners;
  void Global(wl_registry* registry, uint32_t name, std::string_view interface, uint32_t version);
  void GlobalRemoved(uint32_t name);
  Output* Known(wl_output* output);
  void Watch(Output& output);
  void Changed() {
    if (outputs_changed_) outputs_changed_();
  }

  std::string failure_;
  State state_ = State::kOpen;
  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  uint32_t compositor_version_ = 0;
  wl_shm* shm_ = nullptr;
  wl_seat* seat_ = nullptr;
  xdg_wm_base* wm_base_ = nullptr;
  zxdg_decoration_manager_v1* decorations_ = nullptr;
  zxdg_output_manager_v1* xdg_outputs_ = nullptr;
  wp_viewporter* viewporter_ = nullptr;
  wp_fractional_scale_manager_v1* fractional_scales_ = nullptr;
  std::vector<Output> outputs_;
  std::function<void()> outputs_changed_;
  std::function<void(wl_seat*)> seat_bound_;
};

// Where a point of the surface lies.
enum class SurfacePart { kPicture, kTitleBar, kCloseBox };

class Surface {
 public:
  explicit Surface(Connection& connection) : connection_(connection) {}
  ~Surface() { Destroy(); }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  // Maps the toplevel window and waits (bounded) for its first configure.
  // False, said on standard error, where it does not come.
  bool Show(const Options& options, int screen_height);
  void Destroy();
  void SetTitle(const std::string& title);
  void ToggleFullscreen();
  bool CloseAsked() const { return close_asked_; }
  void AskToClose() { close_asked_ = true; }
  // The compositor sent a configure since the last call.
  bool TakeNews() { return std::exchange(news_, false); }

  // Commits the screen into a free buffer where it differs from what the
  // compositor shows: the changed rows, damaged as such. False when nothing
  // was committed: nothing changed, or both buffers are busy (the change
  // waits for the next free buffer), or the buffers could not be made (the
  // connection then fails).
  bool Present(const FrameBuffer& frame, int height, const std::array<Rgb6, 16>& palette,
               const PointerView& pointer);

  // The part of the window at (x, y) of the surface, and for the picture
  // the screen pixel there.
  SurfacePart PartAt(double x, double y, int& screen_x, int& screen_y) const;
  // An interactive move, for a press on the title bar.
  void Move(wl_seat* seat, uint32_t serial);
  // The whole device pixels a logical one (the arrow's scale).
  int WholeScale() const;
  // The outputs, or the outputs the window is on, changed: the window's
  // own size is chosen again for where it is.
  void OutputsChanged();

  int Scale() const { return layout_.scale; }
  double BufferScale() const { return buffer_.scale; }
  int BufferWidth() const { return buffer_.device_width; }
  int BufferHeight() const { return buffer_.device_height; }
  bool Fullscreen() const { return fullscreen_; }
  bool OwnDecorations() const { return own_title_bar_; }

 private:
  struct Listeners;
  struct Buffer {
    wl_buffer* buffer = nullptr;
    uint32_t* pixels = nullptr;
    bool busy = false;         // the compositor holds it
    bool whole_damage = true;  // its first commit since it was made
    FrameTracker tracker;      // what it holds
  };
  // The outputs the window is on, or before it is on any, the first.
  std::vector<const Output*> HomeOutputs() const;
  // The device pixels a logical pixel where the window is, and whether that
  // is the integer buffer scale.
  double DeviceScale() const;
  bool Fractional() const { return viewport_ != nullptr; }
  // The window's own size on the outputs it is on; `tell_lowered`: a
  // --scale that does not fit is said on standard error.
  void ChooseWindowedSize(bool tell_lowered);
  void Configured(uint32_t serial);
  int TitleBarHeight() const;  // in surface coordinates; 0 without a title bar of our own
  bool MakeBuffers(const BufferFit& fit);
  void DestroyBuffers();
  void DrawTitleBar(uint32_t* pixels) const;
  void Damage(int y, int height);
  // The size to serve: the compositor's where it is the window's to obey
  // (full screen, maximized, tiled), capped by the outputs; else our own.
  void ServedSize(int& width, int& height) const;

  Connection& connection_;
  wl_surface* surface_ = nullptr;
  xdg_surface* xdg_surface_ = nullptr;
  xdg_toplevel* toplevel_ = nullptr;
  zxdg_toplevel_decoration_v1* decoration_ = nullptr;
  wp_viewport* viewport_ = nullptr;
  wp_fractional_scale_v1* fractional_ = nullptr;
  std::vector<wl_output*> entered_;
  int preferred_120_ = 0;  // the compositor's preferred scale in 120ths; 0: not told

  int requested_scale_ = 0;
  bool own_title_bar_ = true;
  bool configured_ = false;
  bool fullscreen_ = false;
  bool close_asked_ = false;
  bool news_ = false;
  // The last configure: its size (0: the window's choice), and whether the
  // window must take that size.
  struct Configure {
    int width = 0, height = 0;
    bool fullscreen = false, constrained = false;
  } pending_, current_;
  int windowed_w_ = kAreaWidth, windowed_h_ = kAreaHeight;  // the size the window asks for
  int screen_height_ = 480;
  std::string title_;

  BufferFit buffer_;
  PictureLayout layout_;
  int picture_top_ = 0;  // device rows above the picture's area: the title bar
  void* memory_ = nullptr;
  size_t memory_size_ = 0;
  std::array<Buffer, 2> buffers_;
  int committed_ = -1;  // the buffer committed last
};

class Seat {
 public:
  Seat(Connection& connection, Surface& surface, PointerEvents& pointer, KeystrokeQueue& keys);
  ~Seat();
  Seat(const Seat&) = delete;
  Seat& operator=(const Seat&) = delete;

  // Listens to the seat the connection has bound.
  void Listen(wl_seat* seat);
  // False where keymaps cannot be read.
  bool Ready() const { return xkb_ != nullptr; }
  // The key repeat's timer, for the connection's wait.
  int RepeatDescriptor() const { return repeat_timer_; }
  // The held key's repeat when it is due: one keystroke however many were
  // missed, the rate kept from there. True when it was due.
  bool Repeat();
  bool AltHeld() const { return alt_; }
  // What arrived since the last call.
  bool TakeNews() { return std::exchange(news_, false); }

 private:
  struct Listeners;
  // The host's pointer over the window: not set since it entered, hidden
  // (over the picture, where the program draws its own), or our arrow.
  enum class Cursor { kUnset, kHidden, kArrow };
  void Capabilities(uint32_t capabilities);
  void PointerEnter(uint32_t serial, double x, double y);
  void PointerMotion(double x, double y);
  void PointerButton(uint32_t serial, uint32_t button, bool down);
  void Keymap(int fd, uint32_t size);
  void Key(uint32_t key, bool down);
  void Modifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);
  void KeyboardLeft();
  void RepeatInfo(int rate, int delay_ms);
  void StopRepeat();
  // The keystrokes of a key pressed (or repeating) in the modifiers' state.
  void Typed(xkb_keycode_t code);
  void ShowCursor(Cursor cursor);
  bool MakeArrow(int scale);
  void DestroyArrow();
  static constexpr int kArrowWidth = 12, kArrowHeight = 17;

  Connection& connection_;
  Surface& surface_;
  PointerEvents& pointer_;
  KeystrokeQueue& keys_;
  bool news_ = false;

  wl_pointer* wl_pointer_ = nullptr;
  wl_keyboard* wl_keyboard_ = nullptr;
  xkb_context* xkb_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* key_state_ = nullptr;
  bool alt_ = false;
  int repeat_rate_ = 0, repeat_delay_ms_ = 0;  // repeats a second; 0: none
  xkb_keycode_t repeating_ = 0;                // the key held, 0: none
  int repeat_timer_ = -1;                      // a timerfd

  double pointer_x_ = 0, pointer_y_ = 0;  // surface coordinates
  uint32_t pointer_serial_ = 0;           // of the pointer's entry
  Cursor cursor_ = Cursor::kUnset;
  wl_surface* arrow_surface_ = nullptr;
  wl_buffer* arrow_buffer_ = nullptr;
  void* arrow_memory_ = nullptr;
  size_t arrow_size_ = 0;
  int arrow_scale_ = 0;
};

// The three parts as one window, for the machine. Input goes into the
// machine's pointer events and keystroke queue; F11 toggles full screen;
// the close box (the compositor's or our own) asks to quit. Decorations
// are the compositor's where it offers xdg-decoration, otherwise a title
// bar with a close box drawn into the buffer.
class Window {
 public:
  Window(PointerEvents& pointer, KeystrokeQueue& keys) : seat_(connection_, surface_, pointer, keys) {}

  // Connects and takes the globals; false, with Failure() saying why.
  bool Connect();
  const std::string& Failure() const { return connection_.Failure(); }
  bool Show(const Options& options, int screen_height) { return surface_.Show(options, screen_height); }
  void Hide();
  void SetTitle(const std::string& title) { surface_.SetTitle(title); }

  // Waits up to timeout_ms (0: not at all) for the compositor, the key
  // repeat or a termination signal, and dispatches what arrived. True when
  // input arrived.
  bool Dispatch(int timeout_ms);
  // The run is to end: the window was closed, or the display failed.
  bool QuitAsked() const { return surface_.CloseAsked() || Failed(); }
  // The display went away or could not serve the window (said on standard
  // error).
  bool Failed() const { return connection_.Current() == Connection::State::kLost; }
  bool AltHeld() const { return seat_.AltHeld(); }

  bool Present(const FrameBuffer& frame, int height, const std::array<Rgb6, 16>& palette,
               const PointerView& pointer) {
    return surface_.Present(frame, height, palette, pointer);
  }
  // Device pixels a screen pixel, the buffer's scale, and its size.
  int Scale() const { return surface_.Scale(); }
  double BufferScale() const { return surface_.BufferScale(); }
  int BufferWidth() const { return surface_.BufferWidth(); }
  int BufferHeight() const { return surface_.BufferHeight(); }
  bool Fullscreen() const { return surface_.Fullscreen(); }
  bool OwnDecorations() const { return surface_.OwnDecorations(); }

 private:
  Connection connection_;
  Surface surface_{connection_};
  Seat seat_;
};

// ---------------------------------------------------------------------------
// The machine.
// ---------------------------------------------------------------------------

class Machine final : public WindowDevices, public Speaker {
 public:
  explicit Machine(Options options = {});

  // Connects to the compositor; false where the display cannot serve a
  // window (DisplayFailure says why). ProbeFlags connects when this was not
  // called.
  bool Connect();

  uint16_t ProbeFlags() override;

  // Pointer device: the seat's pointer over the window. The host pointer
  // cannot be moved on Wayland: Move moves the program's own.
  bool AltHeld() override;
  void Tone(double hz, int milliseconds) override { speaker_.Tone(hz, milliseconds); }

  std::string DisplayFailure() const { return window_.Failure(); }
  // The window (its scales, buffer, state).
  const Window& Shown() const { return window_; }

 private:
  void GraphicsBegun() override;
  void GraphicsEnding() override { window_.Hide(); }
  void Service(bool news) override;
  void ThrowIfEnded();
  void PresentIfDue(bool before_wait);
  bool PumpWhilePrinting() override;
  bool LostDisplay() const override { return window_.Failed(); }
  void ShowTitle(const std::string& title) override { window_.SetTitle(title); }
  void PresentWhilePrinting(bool now) override { PresentIfDue(now); }

  Options options_;
  Window window_{pointer_events_, keys_};
  sound::SquareWaveSpeaker speaker_;

  std::optional<bool> display_;
};

}  // namespace platform::wayland
