// The toplevel window: its surface and xdg roles, the configure sequence,
// its size and scale for the outputs it is on, the two shared-memory
// buffers with the screen in them, and the title bar of our own where the
// compositor draws none.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "fractional-scale-v1-client-protocol.h"
#include "platform/wayland/Wayland.h"
#include "viewporter-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace platform::wayland {

namespace {

// Height kept free on the output for a title bar and the desktop's panels
// when the window's scale is chosen, in surface coordinates.
constexpr int kReservedHeight = 64;
// Our own title bar, in surface coordinates, and its colours.
constexpr int kTitleBarHeight = 24;
// These are written as they stand into WL_SHM_FORMAT_XRGB8888 buffers, a format that ignores the
// top byte.
constexpr uint32_t kTitleBarColour = 0xFF2A3B5C, kCloseBoxColour = 0xFFB03A2E, kCrossColour = 0xFFFFFFFF;
// How long the first configure may take.
constexpr int kConfigureWaitMs = 2000;
// wp_fractional_scale_v1 states a scale in 120ths.
constexpr double kFractionalDenominator = 120;

}  // namespace

// The C callbacks of the window's protocol objects. Each gets the Surface as the data given when
// the listener was added. The tables are static because libwayland keeps a pointer to them, not a
// copy.
struct Surface::Listeners {
  static void Entered(void* data, wl_output* output, bool entered) {
    Surface& surface = Listened<Surface>(data);
    // Erasing first keeps an output in the list at most once, even if it is entered twice; leaving
    // is then the same path without the push.
    std::erase(surface.entered_, output);
    if (entered) surface.entered_.push_back(output);
    surface.OutputsChanged();
  }

  static constexpr wl_surface_listener kSurface{
      [](void* data, wl_surface*, wl_output* output) { Entered(data, output, true); },
      [](void* data, wl_surface*, wl_output* output) { Entered(data, output, false); },
  };

  static constexpr xdg_surface_listener kXdgSurface{
      [](void* data, xdg_surface*, uint32_t serial) { Listened<Surface>(data).Configured(serial); },
  };

  // Full screen, maximized and tiled are sizes the window must take.
  static constexpr xdg_toplevel_listener kToplevel{
      [](void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array* states) {
        Configure& pending = Listened<Surface>(data).pending_;
        // The whole record is replaced, so a state missing from the new list is off again. A size
        // of 0, or a negative one clamped to it, leaves the choice to ServedSize. Nothing takes
        // effect until Configured copies this to current_.
        pending = {std::max(0, width), std::max(0, height), false, false};
        const auto* state = static_cast<const uint32_t*>(states->data);
        // wl_array counts its size in bytes, so it is divided by the size of an entry to get the
        // number of states.
        for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i) {
          if (state[i] == XDG_TOPLEVEL_STATE_FULLSCREEN) pending.fullscreen = true;
          if (state[i] == XDG_TOPLEVEL_STATE_FULLSCREEN || state[i] == XDG_TOPLEVEL_STATE_MAXIMIZED ||
              state[i] == XDG_TOPLEVEL_STATE_TILED_LEFT || state[i] == XDG_TOPLEVEL_STATE_TILED_RIGHT ||
              state[i] == XDG_TOPLEVEL_STATE_TILED_TOP || state[i] == XDG_TOPLEVEL_STATE_TILED_BOTTOM)
            pending.constrained = true;
        }
      },
      [](void* data, xdg_toplevel*) { Listened<Surface>(data).close_asked_ = true; },
      [](void*, xdg_toplevel*, int32_t, int32_t) {},
      [](void*, xdg_toplevel*, wl_array*) {},
  };

  static constexpr zxdg_toplevel_decoration_v1_listener kDecoration{
      [](void* data, zxdg_toplevel_decoration_v1*, uint32_t mode) {
        // Any mode but server-side means drawing the bar here. The buffers are not touched now:
        // the next Present sees that the bar's height no longer matches picture_top_ and makes
        // them again.
        Listened<Surface>(data).own_title_bar_ = mode != ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE;
      },
  };

  static constexpr wl_buffer_listener kBuffer{
      [](void* data, wl_buffer* released) {
        // Release is what lets Present write into a buffer again. A pointer that matches neither
        // buffer changes nothing.
        for (Buffer& buffer : Listened<Surface>(data).buffers_)
          if (buffer.buffer == released) buffer.busy = false;
      },
  };

  static constexpr wp_fractional_scale_v1_listener kFractional{
      [](void* data, wp_fractional_scale_v1*, uint32_t scale) {
        Surface& surface = Listened<Surface>(data);
        // The limit is applied while the value is still unsigned, so a huge one cannot turn
        // negative in the cast.
        surface.preferred_120_ = static_cast<int>(std::min<uint32_t>(scale, kMaxScale * 120));
        surface.OutputsChanged();
      },
  };
};

// The protocol fixes the order here: surface, xdg roles, a commit without a buffer, then a wait
// for the configure. Present draws nothing until configured_ is set.
bool Surface::Show(const Options& options, int screen_height) {
  screen_height_ = screen_height;
  title_ = options.title;
  requested_scale_ = options.scale;
  if (surface_) return true;
  close_asked_ = false;
  surface_ = wl_compositor_create_surface(connection_.Compositor());
  wl_surface_add_listener(surface_, &Listeners::kSurface, this);
  // Where the compositor says how finely it shows the window, the buffer is
  // in device pixels at that scale and the viewport gives its size.
  if (connection_.Viewporter() && connection_.FractionalScales()) {
    // From here on Fractional() is true, since it tests this pointer; DeviceScale, FitBuffer's
    // rounding and MakeBuffers all follow it.
    viewport_ = wp_viewporter_get_viewport(connection_.Viewporter(), surface_);
    fractional_ =
        wp_fractional_scale_manager_v1_get_fractional_scale(connection_.FractionalScales(), surface_);
    wp_fractional_scale_v1_add_listener(fractional_, &Listeners::kFractional, this);
  }
  // The surface has entered no output yet, so this goes by the first one known. Only this call may
  // report a lowered scale; the later ones from OutputsChanged stay silent.
  ChooseWindowedSize(true);

  xdg_surface_ = xdg_wm_base_get_xdg_surface(connection_.WmBase(), surface_);
  xdg_surface_add_listener(xdg_surface_, &Listeners::kXdgSurface, this);
  toplevel_ = xdg_surface_get_toplevel(xdg_surface_);
  xdg_toplevel_add_listener(toplevel_, &Listeners::kToplevel, this);
  xdg_toplevel_set_title(toplevel_, title_.c_str());
  xdg_toplevel_set_app_id(toplevel_, "dmpsetup");
  // Without a decoration manager no event comes to change this, so the bar is ours until the
  // compositor says that it draws one.
  own_title_bar_ = true;
  if (connection_.Decorations()) {
    decoration_ = zxdg_decoration_manager_v1_get_toplevel_decoration(connection_.Decorations(), toplevel_);
    zxdg_toplevel_decoration_v1_add_listener(decoration_, &Listeners::kDecoration, this);
    zxdg_toplevel_decoration_v1_set_mode(decoration_, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
  }
  if (options.fullscreen) xdg_toplevel_set_fullscreen(toplevel_, nullptr);
  // This commit must carry no buffer: xdg-shell answers it with the first configure, and attaching
  // a buffer before that configure is acknowledged is a protocol error.
  wl_surface_commit(surface_);
  const uint64_t start = NowMs();
  // Dispatch can return for events other than the configure, so each round waits only for what is
  // left: after 300 ms, at most 1700 more. A close request or a lost connection ends the wait
  // early, and the result is then false unless the configure came too.
  while (!configured_ && !close_asked_ && connection_.Current() == Connection::State::kOpen) {
    const uint64_t waited = NowMs() - start;
    if (waited >= kConfigureWaitMs) {
      connection_.Fail("the Wayland compositor did not show the window within " +
                       std::to_string(kConfigureWaitMs / 1000) + " s");
      break;
    }
    connection_.Dispatch(static_cast<int>(kConfigureWaitMs - waited), -1);
  }
  return configured_;
}

// Outputs the connection does not know are skipped. The result is empty only when it knows none at
// all, so callers must cope with that. The fallback points into the connection's own vector and is
// meant for use at once, not for keeping.
std::vector<const Output*> Surface::HomeOutputs() const {
  std::vector<const Output*> homes;
  for (wl_output* output : entered_)
    if (const Output* known = connection_.Find(output)) homes.push_back(known);
  if (homes.empty() && !connection_.Outputs().empty()) homes.push_back(&connection_.Outputs().front());
  return homes;
}

// The compositor's preferred fractional scale where it tells one; else,
// with a viewport, the first output's device pixels a logical one; else
// the largest buffer scale of the outputs the window is on, so that each
// screen pixel covers whole device pixels wherever it is shown.
double Surface::DeviceScale() const {
  // A preferred value of 180 gives 180 / 120 = 1.5.
  if (Fractional() && preferred_120_ > 0) return preferred_120_ / kFractionalDenominator;
  const std::vector<const Output*> homes = HomeOutputs();
  // A mode 2880 pixels wide shown as 1920 logical ones gives 1.5. The tests for zero cover an
  // output that has not told its mode yet.
  if (Fractional() && !homes.empty() && homes[0]->width > 0 && homes[0]->LogicalWidth() > 0)
    return std::clamp(static_cast<double>(homes[0]->width) / homes[0]->LogicalWidth(), 1.0, 1.0 * kMaxScale);
  int scale = 1;
  for (const Output* output : homes) scale = std::max(scale, output->scale);
  return scale;
}

int Surface::WholeScale() const {
  // Rounded up, so a scale of 1.25 gives 2.
  return std::clamp(static_cast<int>(std::ceil(DeviceScale())), 1, kMaxScale);
}

// The window's own size: the largest picture of whole blocks of device
// pixels that the output it is on holds with room for a title bar.
void Surface::ChooseWindowedSize(bool tell_lowered) {
  int width = 0, height = 0, device_width = 0, device_height = 0;
  for (const Output* output : HomeOutputs()) {
    width = std::max(width, output->LogicalWidth());
    height = std::max(height, output->LogicalHeight());
    device_width = std::max(device_width, output->width);
    device_height = std::max(device_height, output->height);
  }
  // The fit is worked out from the logical sizes and the device scale; the device sizes collected
  // above serve only the message.
  const WindowFit fit = FitWindow(width, height, DeviceScale(), kReservedHeight, requested_scale_);
  if (tell_lowered && fit.lowered)
    std::fprintf(stderr, "dmpsetup: --scale %d does not fit the screen (%d x %d); using %d\n", requested_scale_,
                 device_width, device_height, fit.picture_scale);
  windowed_w_ = fit.width;
  windowed_h_ = fit.height;
}

// May be called with no window shown, when there is nothing to choose for. Only the wanted size
// changes here; the next Present compares it with the buffers and replaces them if needed.
void Surface::OutputsChanged() {
  if (!surface_) return;
  ChooseWindowedSize(false);
  news_ = true;
}

void Surface::Configured(uint32_t serial) {
  // The acknowledgement has to go out before the commit that answers this configure, which is the
  // next one Present makes.
  xdg_surface_ack_configure(xdg_surface_, serial);
  // The toplevel's size and states arrive before this event, which closes the sequence, so they
  // are taken over together and never half updated.
  current_ = pending_;
  fullscreen_ = current_.fullscreen;
  configured_ = true;
  news_ = true;
}

void Surface::ServedSize(int& width, int& height) const {
  // A size that comes without a constraining state is only a suggestion and is passed over for our
  // own. A constrained size already includes the title bar, while our own is the picture's and has
  // the bar added below.
  if (current_.constrained && current_.width > 0 && current_.height > 0) {
    width = current_.width;
    height = current_.height;
    for (const Output* output : HomeOutputs()) {
      if (output->LogicalWidth() > 0) width = std::min(width, output->LogicalWidth());
      if (output->LogicalHeight() > 0) height = std::min(height, output->LogicalHeight());
    }
  } else {
    width = windowed_w_;
    height = windowed_h_ + TitleBarHeight();
  }
}

int Surface::TitleBarHeight() const { return own_title_bar_ && !fullscreen_ ? kTitleBarHeight : 0; }

void Surface::SetTitle(const std::string& title) {
  title_ = title;
  if (toplevel_) xdg_toplevel_set_title(toplevel_, title_.c_str());
}

void Surface::ToggleFullscreen() {
  if (!toplevel_) return;
  // This only asks. fullscreen_ changes in Configured, when the compositor has answered, so two
  // calls before that send the same request twice.
  if (fullscreen_)
    xdg_toplevel_unset_fullscreen(toplevel_);
  else
    xdg_toplevel_set_fullscreen(toplevel_, nullptr);
}

void Surface::Move(wl_seat* seat, uint32_t serial) {
  // The serial must be that of the button press that starts the move, or the compositor may ignore
  // the request.
  if (toplevel_) xdg_toplevel_move(toplevel_, seat, serial);
}

SurfacePart Surface::PartAt(double x, double y, int& screen_x, int& screen_y) const {
  const int bar = TitleBarHeight();
  // The close box is a square as wide as the bar is high: in a window 640 wide with a bar of 24 it
  // begins at x = 616. On the bar screen_x and screen_y are left unset.
  if (y < bar) return x >= buffer_.width - bar ? SurfacePart::kCloseBox : SurfacePart::kTitleBar;
  // From surface to device pixels, then off with the margin. At buffer scale 1.5, no margin and
  // picture scale 3, x = 100 becomes 150 and then screen column 50.
  const double device_x = x * buffer_.scale - layout_.left;
  const double device_y = y * buffer_.scale - picture_top_ - layout_.top;
  // Floor, not truncation, so a point just left of the picture gives -1 and not column 0. The
  // results are not clamped: points in the margins lie outside the screen's range.
  screen_x = static_cast<int>(std::floor(device_x / layout_.scale));
  // The picture's area has kAreaHeight rows whatever the screen's mode, so the row is scaled to
  // the mode's height, multiplying before dividing to keep precision.
  screen_y = static_cast<int>(std::floor(device_y / layout_.scale)) * screen_height_ / kAreaHeight;
  return SurfacePart::kPicture;
}

// Children go before what they were made from: decoration, toplevel, xdg_surface, then the
// surface, as the protocols demand. The pointers are cleared, so a second call, as from the
// destructor, finds nothing to destroy, and Show can start again.
void Surface::Destroy() {
  DestroyBuffers();
  if (fractional_) wp_fractional_scale_v1_destroy(fractional_);
  if (viewport_) wp_viewport_destroy(viewport_);
  if (decoration_) zxdg_toplevel_decoration_v1_destroy(decoration_);
  if (toplevel_) xdg_toplevel_destroy(toplevel_);
  if (xdg_surface_) xdg_surface_destroy(xdg_surface_);
  if (surface_) wl_surface_destroy(surface_);
  fractional_ = nullptr;
  viewport_ = nullptr;
  decoration_ = nullptr;
  toplevel_ = nullptr;
  xdg_surface_ = nullptr;
  surface_ = nullptr;
  configured_ = false;
  entered_.clear();
  preferred_120_ = 0;
  pending_ = current_ = {};
}

// --- Buffers -----------------------------------------------------------------

bool Surface::MakeBuffers(const BufferFit& fit) {
  const std::optional<size_t> one = PoolBytes(fit.device_width, fit.device_height, 1);
  const std::optional<size_t> both = PoolBytes(fit.device_width, fit.device_height, 2);
  const std::string size = std::to_string(fit.device_width) + " x " + std::to_string(fit.device_height);
  if (!one || !both) {
    connection_.Fail("the window's buffers of " + size + " pixels are too large");
    return false;
  }
  const auto fail = [&](int fd) {
    // The message is made before close, which could overwrite errno.
    connection_.Fail("cannot make the window's buffers (" + size + "): " + std::strerror(errno));
    if (fd >= 0) close(fd);
    return false;
  };
  const int fd = memfd_create("dmpsetup-window", MFD_CLOEXEC);
  if (fd < 0) return fail(fd);
  if (ftruncate(fd, static_cast<off_t>(*both)) != 0) return fail(fd);
  void* memory = mmap(nullptr, *both, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) return fail(fd);
  // Stored only after the mapping has succeeded, so DestroyBuffers never unmaps a failed one.
  // buffer_ and picture_top_ must likewise be set before DrawTitleBar reads them below.
  memory_ = memory;
  memory_size_ = *both;
  buffer_ = fit;
  wl_shm_pool* pool = wl_shm_create_pool(connection_.Shm(), fd, static_cast<int32_t>(*both));
  // The mapping and the duplicate that libwayland makes for the request keep the memory alive
  // without this descriptor.
  close(fd);
  // A bar of 24 at scale 1.5 takes 36 device rows; the picture is laid out in the rows left below
  // it.
  picture_top_ = static_cast<int>(std::lround(TitleBarHeight() * fit.scale));
  layout_ = FitPicture(fit.device_width, fit.device_height - picture_top_);
  // Both buffers share one pool, the second starting where the first ends: at 1280 x 1024 that is
  // byte 5242880, or pixel 1310720.
  const size_t pixels = *one / 4;
  for (size_t i = 0; i < buffers_.size(); ++i) {
    Buffer& buffer = buffers_[i];
    buffer.buffer =
        wl_shm_pool_create_buffer(pool, static_cast<int32_t>(i * *one), fit.device_width, fit.device_height,
                                  fit.device_width * 4, WL_SHM_FORMAT_XRGB8888);
    wl_buffer_add_listener(buffer.buffer, &Listeners::kBuffer, this);
    buffer.pixels = static_cast<uint32_t*>(memory_) + i * pixels;
    // Black for the margins around the picture. They and the title bar are drawn only here, which
    // is why any change to the bar's height needs new buffers.
    std::fill_n(buffer.pixels, pixels, 0xFF000000u);
    DrawTitleBar(buffer.pixels);
    buffer.busy = false;
    buffer.whole_damage = true;
    // The tracker outlives the pixels it described, so it must forget them, or rows of the new
    // memory could pass for already drawn.
    buffer.tracker.Invalidate();
  }
  // The buffers made from the pool keep its memory in use, so the pool itself can go.
  wl_shm_pool_destroy(pool);
  if (viewport_) {
    // With a viewport the destination alone gives the window's size, so the buffer scale stays 1.
    // Without one the scale was fitted as a whole number, and the cast below loses nothing.
    wl_surface_set_buffer_scale(surface_, 1);
    wp_viewport_set_destination(viewport_, fit.width, fit.height);
  } else {
    wl_surface_set_buffer_scale(surface_, static_cast<int>(fit.scale));
  }
  committed_ = -1;
  return true;
}

// The busy flags and trackers are left as they are, since MakeBuffers resets them. A null memory_
// is what tells Present to make buffers again.
void Surface::DestroyBuffers() {
  for (Buffer& buffer : buffers_) {
    if (buffer.buffer) wl_buffer_destroy(buffer.buffer);
    buffer.buffer = nullptr;
    buffer.pixels = nullptr;
  }
  if (memory_) munmap(memory_, memory_size_);
  memory_ = nullptr;
  buffer_ = {};
  committed_ = -1;
}

// A plain bar with a close box at its right end, a white cross in it.
void Surface::DrawTitleBar(uint32_t* pixels) const {
  const int bar = picture_top_, width = buffer_.device_width;
  if (bar == 0) return;
  for (int y = 0; y < bar; ++y) {
    uint32_t* row = pixels + static_cast<size_t>(y) * width;
    std::fill_n(row, width, kTitleBarColour);
    std::fill(row + std::max(0, width - bar), row + width, kCloseBoxColour);
  }
  const int box = std::max(0, width - bar),
            thickness = std::max(1, static_cast<int>(std::lround(buffer_.scale)));
  // Each step draws one point of both diagonals, leaving a quarter of the box free at either end:
  // with a bar of 36, i runs from 9 to 26. The thickness is added downwards, 2 rows at scale 1.5.
  for (int i = bar / 4; i < bar - bar / 4; ++i)
    for (int t = 0; t < thickness; ++t) {
      const int y = std::min(i + t, bar - 1);
      if (box + i < width) pixels[static_cast<size_t>(y) * width + box + i] = kCrossColour;
      if (box + bar - 1 - i >= 0) pixels[static_cast<size_t>(y) * width + box + bar - 1 - i] = kCrossColour;
    }
}

// Rows are in device pixels of the buffer, not surface coordinates, and always span the full
// width, as changes are tracked by row.
void Surface::Damage(int y, int height) {
  wl_surface_damage_buffer(surface_, 0, y, buffer_.device_width, height);
}

bool Surface::Present(const FrameBuffer& frame, int height, const std::array<Rgb6, 16>& palette,
                      const PointerView& pointer) {
  if (!configured_ || !surface_ || connection_.Current() != Connection::State::kOpen) return false;
  int width = 0, window_height = 0;
  ServedSize(width, window_height);
  const std::optional<BufferFit> fit =
      FitBuffer(width, window_height, TitleBarHeight(), DeviceScale(), !Fractional());
  if (!fit) {
    connection_.Fail("the window's size cannot be served (" + std::to_string(width) + " x " +
                     std::to_string(window_height) + ")");
    return false;
  }
  // The bar's height is compared as well, because full screen or a new decoration mode can move
  // the picture while the size and scale stay the same.
  if (!memory_ || fit->width != buffer_.width || fit->height != buffer_.height ||
      fit->scale != buffer_.scale || std::lround(TitleBarHeight() * fit->scale) != picture_top_) {
    DestroyBuffers();
    if (!MakeBuffers(*fit)) return false;
  }
  // The layout's top is relative to the area under the title bar, so the bar's rows are added to
  // get a row of the buffer.
  const auto target = [&](const Buffer& buffer) {
    return PixelTarget{buffer.pixels,
                       buffer_.device_width,
                       layout_.scale,
                       layout_.left,
                       layout_.top + picture_top_,
                       kAreaHeight,
                       {}};
  };
  // The damage: what differs from the buffer committed last, which is what
  // the compositor shows. The buffer written next holds an older screen, so
  // the rows it rewrites are not that (a change undone in two frames is
  // nothing to it).
  std::vector<RowSpan> damage;
  // With nothing committed from these buffers there is nothing to compare with, so the screen is
  // sent even if it has not changed.
  if (committed_ >= 0) {
    damage = buffers_[committed_].tracker.ChangedRows(frame, height, palette, pointer,
                                                      target(buffers_[committed_]));
    if (damage.empty()) return false;
  }
  // With both buffers held nothing is written: the change stays for the
  // next free one.
  int chosen = committed_ == 0 ? 1 : 0;
  if (buffers_[chosen].busy) chosen = 1 - chosen;
  if (buffers_[chosen].busy) return false;
  Buffer& buffer = buffers_[chosen];
  // This brings the chosen buffer up to date from whatever screen it held, which may take more
  // rows than the damage lists. Neither tracker is updated on the early returns above, so a change
  // put off is found again at the next call.
  buffer.tracker.Update(frame, height, palette, pointer, target(buffer));
  // A buffer's first commit must cover the margins and the title bar, which the row spans leave
  // out. A span's last row is exclusive: 40 to 48 damages 8 rows.
  if (committed_ < 0 || buffer.whole_damage)
    Damage(0, buffer_.device_height);
  else
    for (const RowSpan& run : damage) Damage(run.first, run.last - run.first);
  buffer.whole_damage = false;
  wl_surface_attach(surface_, buffer.buffer, 0, 0);
  wl_surface_commit(surface_);
  // Requests are only queued until flushed; without this the frame would wait for the next
  // Dispatch.
  wl_display_flush(connection_.Display());
  // Held from the commit until the release event clears it.
  buffer.busy = true;
  committed_ = chosen;
  return true;
}

}  // namespace platform::wayland
