// The connection to the compositor: its globals, the outputs' scales, and
// the one wait of the backend, in poll on the display's socket.
#include <poll.h>
#include <sys/mman.h>
#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Signals.h"
#include "platform/wayland/Wayland.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace platform::wayland {

namespace {

// The listeners below are registered with the Window itself as their data, which is what makes
// this cast valid.
Window& Of(void* data) { return *static_cast<Window*>(data); }

const wl_registry_listener kRegistryListener{
    [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
      Of(data).Global(registry, name, interface, version);
    },
    [](void* data, wl_registry*, uint32_t name) { Of(data).GlobalRemoved(name); },
};

// The handlers stand in the protocol's order: geometry, mode, done, scale, name, description. Mode
// and scale only store their values; done, which closes a batch of changes, has the buffer scale
// worked out again. The last two belong to later versions than the one Global binds.
const wl_output_listener kOutputListener{
    [](void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t) {},
    [](void* data, wl_output* output, uint32_t flags, int32_t width, int32_t height, int32_t) {
      Window::Output* known = Of(data).OutputOf(output);
      if (known && (flags & WL_OUTPUT_MODE_CURRENT)) {
        known->width = width;
        known->height = height;
      }
    },
    [](void* data, wl_output*) { Of(data).OutputsChanged(); },
    [](void* data, wl_output* output, int32_t scale) {
      if (Window::Output* known = Of(data).OutputOf(output)) known->scale = std::max(1, scale);
    },
    [](void*, wl_output*, const char*) {},
    [](void*, wl_output*, const char*) {},
};

// The compositor pings to see whether the client still responds; without the pong it may treat the
// window as hung.
const xdg_wm_base_listener kWmBaseListener{
    [](void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); },
};

const wl_seat_listener kSeatListener{
    [](void* data, wl_seat*, uint32_t capabilities) { Of(data).SeatCapabilities(capabilities); },
    [](void*, wl_seat*, const char*) {},
};

}  // namespace

// The steady clock does not jump when the system's time is set, so key repeats timed by it neither
// stall nor burst.
uint64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Returning false lets a caller store the reason and leave in one statement.
bool Window::Fail(std::string why) {
  failure_ = std::move(why);
  return false;
}

// Once a display is open, a further call only repeats the first one's outcome. If no display could
// be opened, the next call tries again.
bool Window::Connect() {
  if (display_) return failure_.empty();
  display_ = wl_display_connect(nullptr);
  if (!display_) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return Fail(std::string("cannot connect to the Wayland display ") + (name && *name ? name : "wayland-0") +
                ": " + std::strerror(errno));
  }
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &kRegistryListener, this);
  // The globals, then what the outputs and the seat tell of themselves.
  wl_display_roundtrip(display_);
  // The outputs and the seat are bound while the first round trip is dispatched, so their own
  // events can only be relied on after a second.
  wl_display_roundtrip(display_);
  if (!compositor_ || !shm_ || !wm_base_) return Fail("the Wayland compositor offers no xdg-shell windows");
  if (!seat_) return Fail("the Wayland display has no input seat");
  xkb_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (!xkb_) return Fail("the keyboard's keymaps cannot be read (xkbcommon)");
  // A version 1 output sends no done event, so the scale is worked out here once whatever the
  // outputs have sent.
  OutputsChanged();
  return true;
}

// A bind may not ask for more than the compositor offers, hence each std::min. The upper limits
// also keep out events for which the listeners have no handler. Only the first seat is taken, and
// decorations_ may stay null, since Connect does not require it.
void Window::Global(wl_registry* registry, uint32_t name, std::string_view interface, uint32_t version) {
  if (interface == wl_compositor_interface.name) {
    compositor_ = static_cast<wl_compositor*>(
        wl_registry_bind(registry, name, &wl_compositor_interface, std::min(version, 4u)));
  } else if (interface == wl_shm_interface.name) {
    shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (interface == xdg_wm_base_interface.name) {
    wm_base_ = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    xdg_wm_base_add_listener(wm_base_, &kWmBaseListener, this);
  } else if (interface == wl_seat_interface.name && !seat_) {
    seat_ =
        static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5u)));
    wl_seat_add_listener(seat_, &kSeatListener, this);
  } else if (interface == wl_output_interface.name) {
    auto* output = static_cast<wl_output*>(
        wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 2u)));
    // The listener gets the Window and not the address of this entry, because the vector moves its
    // entries as it grows; OutputOf finds the entry again by its proxy.
    outputs_.push_back({output, name});
    wl_output_add_listener(output, &kOutputListener, this);
  } else if (interface == zxdg_decoration_manager_v1_interface.name) {
    decorations_ = static_cast<zxdg_decoration_manager_v1*>(
        wl_registry_bind(registry, name, &zxdg_decoration_manager_v1_interface, 1));
  }
}

// The registry reports every kind of global here by its number. Only outputs are followed; a
// number that matches none of them is ignored.
void Window::GlobalRemoved(uint32_t name) {
  const auto gone =
      std::find_if(outputs_.begin(), outputs_.end(), [&](const Output& o) { return o.name == name; });
  if (gone == outputs_.end()) return;
  wl_output_destroy(gone->output);
  outputs_.erase(gone);
  OutputsChanged();
}

// The pointer holds only until outputs_ next gains or loses an entry, so use it at once and do not
// store it.
Window::Output* Window::OutputOf(wl_output* output) {
  const auto found =
      std::find_if(outputs_.begin(), outputs_.end(), [&](const Output& o) { return o.output == output; });
  return found == outputs_.end() ? nullptr : &*found;
}

// The buffer scale is the largest of the outputs the window is on, or,
// before it is on any, of them all: each screen pixel then covers whole
// device pixels wherever the window is shown.
void Window::OutputsChanged() {
  // With outputs of scale 1 and 2, a window on the first alone gets 1, and a window on neither yet
  // gets 2.
  const bool on_any =
      std::any_of(outputs_.begin(), outputs_.end(), [](const Output& o) { return o.entered; });
  int scale = 1;
  for (const Output& output : outputs_)
    if (output.entered || !on_any) scale = std::max(scale, output.scale);
  buffer_scale_ = scale;
}

// A compositor that went away ends the run as a closed window does.
bool Window::Dispatch(int timeout_ms) {
  // The handlers that run during this call set news_, and its value at the end is the result.
  news_ = false;
  if (!display_) return false;
  // Reading cannot be prepared while events are still queued, so those are dispatched first. Once
  // it succeeds, exactly one read or cancel must follow.
  while (wl_display_prepare_read(display_) != 0) {
    if (wl_display_dispatch_pending(display_) < 0) return Lost();
  }
  // Requests are only buffered until now; sleeping without sending them could mean waiting for an
  // answer to something never asked.
  wl_display_flush(display_);
  // The second descriptor wakes the wait for an interruption; when it is negative, only the
  // display's is polled. The timeout is cut short if a held key is due sooner.
  pollfd fds[2] = {{wl_display_get_fd(display_), POLLIN, 0}, {InterruptionDescriptor(), POLLIN, 0}};
  if (poll(fds, fds[1].fd >= 0 ? 2 : 1, MillisecondsToRepeat(timeout_ms)) > 0 && fds[0].revents)
    wl_display_read_events(display_);
  else
    wl_display_cancel_read(display_);
  // Reading only queues the events; the handlers run here. The held key comes afterwards, so that
  // a release that has just arrived stops it before it types again.
  if (wl_display_dispatch_pending(display_) < 0 || wl_display_get_error(display_) != 0) return Lost();
  RepeatHeldKey();
  return news_;
}

// Returns true so that Dispatch counts the loss as news. The message is left out when the run was
// already ending.
bool Window::Lost() {
  if (!quit_)
    std::fprintf(stderr, "dmpsetup: the Wayland display closed the window: %s\n",
                 std::strerror(wl_display_get_error(display_)));
  quit_ = true;
  return true;
}

// Connect can stop part way, so each member is checked. Objects go before the display, since a
// proxy must not be used after the disconnect, and the arrow's memory is unmapped only after its
// buffer is gone.
Window::~Window() {
  DestroySurface();
  if (arrow_surface_) wl_surface_destroy(arrow_surface_);
  if (arrow_buffer_) wl_buffer_destroy(arrow_buffer_);
  if (arrow_memory_) munmap(arrow_memory_, arrow_size_);
  if (wl_pointer_) wl_pointer_destroy(wl_pointer_);
  if (wl_keyboard_) wl_keyboard_destroy(wl_keyboard_);
  if (key_state_) xkb_state_unref(key_state_);
  if (keymap_) xkb_keymap_unref(keymap_);
  if (xkb_) xkb_context_unref(xkb_);
  for (const Output& output : outputs_) wl_output_destroy(output.output);
  if (decorations_) zxdg_decoration_manager_v1_destroy(decorations_);
  if (seat_) wl_seat_destroy(seat_);
  if (wm_base_) xdg_wm_base_destroy(wm_base_);
  if (shm_) wl_shm_destroy(shm_);
  if (compositor_) wl_compositor_destroy(compositor_);
  if (registry_) wl_registry_destroy(registry_);
  if (display_) wl_display_disconnect(display_);
}

}  // namespace platform::wayland
