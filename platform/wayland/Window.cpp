// The toplevel window: its surface and xdg roles, the configure sequence,
// the two shared-memory buffers with the screen in them, and the title bar
// of our own where the compositor draws none.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdio>

#include "platform/wayland/Wayland.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace platform::wayland {

namespace {

constexpr int kAreaWidth = kScreenWidth, kAreaHeight = 480;
// Height kept free on the output for a title bar and the desktop's panels
// when the window's scale is chosen, in surface coordinates.
constexpr int kReservedHeight = 64;
// Our own title bar, in surface coordinates, and its colours.
constexpr int kTitleBarHeight = 24;
constexpr uint32_t kTitleBarColour = 0xFF2A3B5C, kCloseBoxColour = 0xFFB03A2E, kCrossColour = 0xFFFFFFFF;
// How long the first configure may take.
constexpr int kConfigureWaitMs = 2000;

Window& Of(void* data) { return *static_cast<Window*>(data); }

const wl_surface_listener kSurfaceListener{
    [](void* data, wl_surface*, wl_output* output) {
      if (Window::Output* known = Of(data).OutputOf(output)) known->entered = true;
      Of(data).OutputsChanged();
    },
    [](void* data, wl_surface*, wl_output* output) {
      if (Window::Output* known = Of(data).OutputOf(output)) known->entered = false;
      Of(data).OutputsChanged();
    },
};

const xdg_surface_listener kXdgSurfaceListener{
    [](void* data, xdg_surface*, uint32_t serial) { Of(data).Configured(serial); },
};

const xdg_toplevel_listener kToplevelListener{
    [](void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array* states) {
      bool fullscreen = false;
      const auto* state = static_cast<const uint32_t*>(states->data);
      // The array's size is in bytes: 8 bytes hold two states. Fullscreen missing from the list
      // means the window is not in it.
      for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i)
        fullscreen = fullscreen || state[i] == XDG_TOPLEVEL_STATE_FULLSCREEN;
      Of(data).ToplevelConfigure(width, height, fullscreen);
    },
    [](void* data, xdg_toplevel*) { Of(data).Closed(); },
    [](void*, xdg_toplevel*, int32_t, int32_t) {},
    [](void*, xdg_toplevel*, wl_array*) {},
};

const zxdg_toplevel_decoration_v1_listener kDecorationListener{
    [](void* data, zxdg_toplevel_decoration_v1*, uint32_t mode) {
      Of(data).DecorationMode(mode == ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    },
};

const wl_buffer_listener kBufferListener{
    [](void* data, wl_buffer* buffer) { Of(data).BufferReleased(buffer); },
};

// Rounds up for positive b, so the window does not fall short of the picture: 1280 device pixels
// at buffer scale 3 give 427, and 427 * 3 = 1281 still holds scale 2, where 426 would give 1278.
int CeilDivide(int a, int b) { return (a + b - 1) / b; }

}  // namespace

bool Window::Show(const Options& options, int screen_height) {
  screen_height_ = screen_height;
  title_ = options.title;
  if (surface_) return true;
  // The new surface has entered no output yet, so the one with the most pixels stands in; unknown
  // sizes fall back to 640 x 480.
  const auto largest = std::max_element(
      outputs_.begin(), outputs_.end(),
      [](const Output& a, const Output& b) { return a.width * a.height < b.width * b.height; });
  const int output_w = largest != outputs_.end() && largest->width > 0 ? largest->width : kAreaWidth;
  const int output_h = largest != outputs_.end() && largest->height > 0 ? largest->height : kAreaHeight;
  bool lowered = false;
  // The reserve is multiplied because WindowScale counts device pixels. With no scale requested, a
  // 3840 x 2160 output at buffer scale 2 keeps 128 rows free, so scale 4 fits (2032 / 480) and the
  // window asks for 1280 x 960 in surface coordinates.
  const int scale = WindowScale(output_w, output_h, kReservedHeight * buffer_scale_, options.scale, lowered);
  if (lowered)
    std::fprintf(stderr, "dmpsetup: --scale %d does not fit the screen (%d x %d); using %d\n", options.scale,
                 output_w, output_h, scale);
  windowed_w_ = CeilDivide(kAreaWidth * scale, buffer_scale_);
  windowed_h_ = CeilDivide(kAreaHeight * scale, buffer_scale_);

  surface_ = wl_compositor_create_surface(compositor_);
  wl_surface_add_listener(surface_, &kSurfaceListener, this);
  xdg_surface_ = xdg_wm_base_get_xdg_surface(wm_base_, surface_);
  xdg_surface_add_listener(xdg_surface_, &kXdgSurfaceListener, this);
  toplevel_ = xdg_surface_get_toplevel(xdg_surface_);
  xdg_toplevel_add_listener(toplevel_, &kToplevelListener, this);
  xdg_toplevel_set_title(toplevel_, title_.c_str());
  xdg_toplevel_set_app_id(toplevel_, "dmpsetup");
  // Our own bar is assumed until DecorationMode says that the compositor draws one.
  own_title_bar_ = true;
  if (decorations_) {
    decoration_ = zxdg_decoration_manager_v1_get_toplevel_decoration(decorations_, toplevel_);
    zxdg_toplevel_decoration_v1_add_listener(decoration_, &kDecorationListener, this);
    zxdg_toplevel_decoration_v1_set_mode(decoration_, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
  }
  if (options.fullscreen) xdg_toplevel_set_fullscreen(toplevel_, nullptr);
  // xdg-shell wants this first commit without a buffer: it asks for the configure, and a buffer
  // attached before that is a protocol error.
  wl_surface_commit(surface_);
  const uint64_t start = NowMs();
  while (!configured_ && !quit_) {
    const uint64_t waited = NowMs() - start;
    if (waited >= kConfigureWaitMs) break;
    Dispatch(static_cast<int>(kConfigureWaitMs - waited));
  }
  return configured_;
}

void Window::ToplevelConfigure(int width, int height, bool fullscreen) {
  // Only noted here: the xdg_surface configure that follows closes the sequence, and Configured
  // applies the values.
  pending_w_ = width;
  pending_h_ = height;
  pending_fullscreen_ = fullscreen;
}

// The buffers stay as they are; Present sees that the bar's height changed and remakes them.
void Window::DecorationMode(bool server_side) { own_title_bar_ = !server_side; }

// A size of 0 leaves the size to the window: the one it chose for itself.
// Any other is the compositor's (a tile, full screen, the size it restores)
// and is taken as it is.
void Window::Configured(uint32_t serial) {
  // The acknowledgement must go out before the commit that answers this configure.
  xdg_surface_ack_configure(xdg_surface_, serial);
  // Set before the size, because TitleBarHeight below reads it.
  fullscreen_ = pending_fullscreen_;
  if (pending_w_ > 0 && pending_h_ > 0) {
    width_ = pending_w_;
    height_ = pending_h_;
  } else {
    width_ = windowed_w_;
    height_ = windowed_h_ + TitleBarHeight();
  }
  configured_ = true;
  news_ = true;
}

int Window::TitleBarHeight() const { return own_title_bar_ && !fullscreen_ ? kTitleBarHeight : 0; }

void Window::SetTitle(const std::string& title) {
  title_ = title;
  if (toplevel_) xdg_toplevel_set_title(toplevel_, title_.c_str());
}

void Window::ToggleFullscreen() {
  if (!toplevel_) return;
  // These are requests; fullscreen_ follows only when the compositor configures the window.
  if (fullscreen_)
    xdg_toplevel_unset_fullscreen(toplevel_);
  else
    xdg_toplevel_set_fullscreen(toplevel_, nullptr);
}

void Window::Hide() {
  DestroySurface();
  if (display_) wl_display_flush(display_);
}

void Window::DestroySurface() {
  DestroyBuffers();
  // Objects go before what they were made from: decoration, toplevel, xdg_surface, then the
  // surface, as the protocols demand.
  if (decoration_) zxdg_toplevel_decoration_v1_destroy(decoration_);
  if (toplevel_) xdg_toplevel_destroy(toplevel_);
  if (xdg_surface_) xdg_surface_destroy(xdg_surface_);
  if (surface_) wl_surface_destroy(surface_);
  decoration_ = nullptr;
  toplevel_ = nullptr;
  xdg_surface_ = nullptr;
  surface_ = nullptr;
  configured_ = false;
  // A destroyed surface gets no leave events, so the marks are cleared by hand.
  for (Output& output : outputs_) output.entered = false;
  OutputsChanged();
}

// --- Buffers -----------------------------------------------------------------

bool Window::MakeBuffers() {
  buffer_w_ = width_ * buffer_scale_;
  buffer_h_ = height_ * buffer_scale_;
  // Both buffers share one mapping, at four bytes a pixel: 1280 x 984 takes 5120 bytes a row and
  // 5038080 a buffer, which is also where the second one starts.
  const size_t stride = static_cast<size_t>(buffer_w_) * 4, one = stride * buffer_h_;
  const int fd = memfd_create("dmpsetup-window", MFD_CLOEXEC);
  if (fd < 0) return false;
  if (ftruncate(fd, static_cast<off_t>(2 * one)) != 0) {
    close(fd);
    return false;
  }
  void* memory = mmap(nullptr, 2 * one, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    close(fd);
    return false;
  }
  memory_ = memory;
  memory_size_ = 2 * one;
  wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<int32_t>(2 * one));
  // The mapping and the queued pool request keep the memory alive without this descriptor.
  close(fd);
  picture_top_ = TitleBarHeight() * buffer_scale_;
  layout_ = FitPicture(buffer_w_, buffer_h_ - picture_top_);
  for (size_t i = 0; i < buffers_.size(); ++i) {
    Buffer& buffer = buffers_[i];
    buffer.buffer = wl_shm_pool_create_buffer(pool, static_cast<int32_t>(i * one), buffer_w_, buffer_h_,
                                              static_cast<int32_t>(stride), WL_SHM_FORMAT_XRGB8888);
    wl_buffer_add_listener(buffer.buffer, &kBufferListener, this);
    buffer.pixels = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(memory_) + i * one);
    std::fill_n(buffer.pixels, one / 4, 0xFF000000u);
    DrawTitleBar(buffer.pixels);
    buffer.busy = false;
    buffer.whole_damage = true;
    // The tracker still describes the old memory; forgetting that makes the first update write the
    // whole picture.
    buffer.tracker.Invalidate();
  }
  cropped_.Invalidate();
  wl_shm_pool_destroy(pool);
  // Takes effect with the next commit, together with a buffer of the new size; both sides are
  // multiples of the scale, as the protocol requires.
  wl_surface_set_buffer_scale(surface_, buffer_scale_);
  committed_ = -1;
  return true;
}

void Window::DestroyBuffers() {
  for (Buffer& buffer : buffers_) {
    if (buffer.buffer) wl_buffer_destroy(buffer.buffer);
    buffer.buffer = nullptr;
    buffer.pixels = nullptr;
  }
  if (memory_) munmap(memory_, memory_size_);
  memory_ = nullptr;
  // Zero sizes make the next Present build new buffers.
  buffer_w_ = buffer_h_ = 0;
  committed_ = -1;
}

void Window::BufferReleased(wl_buffer* released) {
  for (Buffer& buffer : buffers_)
    if (buffer.buffer == released) buffer.busy = false;
}

// A plain bar with a close box at its right end, a white cross in it.
void Window::DrawTitleBar(uint32_t* pixels) const {
  const int bar = picture_top_;
  if (bar == 0) return;
  for (int y = 0; y < bar; ++y) {
    uint32_t* row = pixels + static_cast<size_t>(y) * buffer_w_;
    std::fill_n(row, buffer_w_, kTitleBarColour);
    // The box is as wide as the bar is high; max keeps it inside a buffer narrower than that.
    std::fill(row + std::max(0, buffer_w_ - bar), row + buffer_w_, kCloseBoxColour);
  }
  const int box = std::max(0, buffer_w_ - bar), thickness = buffer_scale_;
  // The strokes cover the middle half of the box: a 24-row bar gives i from 6 to 17, one stroke at
  // column i and the other at 23 - i. Each is buffer_scale_ rows thick.
  for (int i = bar / 4; i < bar - bar / 4; ++i)
    for (int t = 0; t < thickness; ++t) {
      const int y = std::min(i + t, bar - 1);
      if (box + i < buffer_w_) pixels[static_cast<size_t>(y) * buffer_w_ + box + i] = kCrossColour;
      if (box + bar - 1 - i >= 0)
        pixels[static_cast<size_t>(y) * buffer_w_ + box + bar - 1 - i] = kCrossColour;
    }
}

bool Window::Present(const FrameBuffer& frame, int height, const std::array<Rgb6, 16>& palette,
                     const PointerView& pointer) {
  if (!configured_ || !surface_) return false;
  // Sizes are compared here, not in the configure events, so several events cost one rebuild.
  // memory_ is tested as well because a failed MakeBuffers has already set the buffer's size.
  if (width_ * buffer_scale_ != buffer_w_ || height_ * buffer_scale_ != buffer_h_ ||
      TitleBarHeight() * buffer_scale_ != picture_top_ || !memory_) {
    DestroyBuffers();
    if (!MakeBuffers()) return false;
  }
  const bool fits = layout_.left >= 0 && layout_.top >= 0;
  const auto target = [&](const Buffer& buffer) {
    return PixelTarget{buffer.pixels, buffer_w_, layout_.scale, layout_.left, layout_.top + picture_top_,
                       kAreaHeight,   {}};
  };
  std::vector<RowSpan> cropped_runs;
  // The damage: what differs from the buffer committed last, which is what
  // the compositor shows. The buffer written next holds an older screen, so
  // the rows it rewrites are not that (a change undone in two frames is
  // nothing to it).
  std::vector<RowSpan> damage;
  if (fits) {
    if (committed_ >= 0) {
      // Done before a buffer is written: the chosen buffer may be the committed one, already
      // released, and updating it first would lose the comparison.
      damage = buffers_[committed_].tracker.ChangedRows(frame, height, palette, pointer,
                                                        target(buffers_[committed_]));
      if (damage.empty()) return false;
    }
  } else {
    // Smaller than the picture at scale 1: its middle, through the screen's
    // own pixels.
    cropped_runs = cropped_.Update(frame, height, palette, pointer);
    if (committed_ >= 0 && cropped_runs.empty()) return false;
  }
  // Alternates between the two and takes the other if the first is still held; writing into a held
  // buffer could show half-drawn rows.
  int chosen = committed_ == 0 ? 1 : 0;
  if (buffers_[chosen].busy) chosen = 1 - chosen;
  if (buffers_[chosen].busy) return false;
  Buffer& buffer = buffers_[chosen];
  if (fits) {
    // Brings this buffer from its own older screen to the current one. If row A changed last frame
    // and row B now, it rewrites both, while the damage names only B.
    buffer.tracker.Update(frame, height, palette, pointer, target(buffer));
    if (committed_ < 0) buffer.whole_damage = true;
    if (!buffer.whole_damage)
      for (const RowSpan& run : damage)
        wl_surface_damage_buffer(surface_, 0, run.first, buffer_w_, run.last - run.first);
  } else {
    CopyCropped(buffer.pixels, height);
    buffer.whole_damage = true;
  }
  if (buffer.whole_damage) wl_surface_damage_buffer(surface_, 0, 0, buffer_w_, buffer_h_);
  buffer.whole_damage = false;
  // Attach and damage are pending state that the commit applies as one.
  wl_surface_attach(surface_, buffer.buffer, 0, 0);
  wl_surface_commit(surface_);
  wl_display_flush(display_);
  buffer.busy = true;
  committed_ = chosen;
  return true;
}

// The screen's rows and columns that the buffer's picture area has room
// for, from its middle.
void Window::CopyCropped(uint32_t* pixels, int height) const {
  // A 600 x 400 buffer without a bar shows a 480-row screen from column 20 and row 40, placed at
  // its own corner. With 800 columns, all 640 are copied and start at column 80, leaving black at
  // the sides.
  const int room_h = buffer_h_ - picture_top_;
  const int columns = std::min(buffer_w_, kAreaWidth), rows = std::min(room_h, height);
  const int from_x = (kAreaWidth - columns) / 2, from_y = (height - rows) / 2;
  const int to_x = (buffer_w_ - columns) / 2, to_y = picture_top_ + (room_h - rows) / 2;
  const std::vector<uint32_t>& screen = cropped_.Pixels();
  for (int y = 0; y < rows; ++y)
    std::copy_n(&screen[static_cast<size_t>(from_y + y) * kAreaWidth + from_x], columns,
                pixels + static_cast<size_t>(to_y + y) * buffer_w_ + to_x);
}

}  // namespace platform::wayland
