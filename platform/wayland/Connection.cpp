// The connection to the compositor: its globals, the outputs (their scales
// and, through xdg-output, their logical sizes), and the one wait of the
// backend, in poll on the display's socket.
#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fractional-scale-v1-client-protocol.h"
#include "platform/Signals.h"
#include "platform/wayland/Wayland.h"
#include "viewporter-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace platform::wayland {

namespace {

// damage_buffer: damage in buffer coordinates, whatever the scale.
constexpr uint32_t kCompositorVersion = 4;
// xdg_wm_base 2 tells a tiled window so.
constexpr uint32_t kWmBaseVersion = 2;

std::string WentAway(wl_display* display) {
  return std::string("the Wayland display went away: ") + std::strerror(wl_display_get_error(display));
}

}  // namespace

struct Connection::Listeners {
  static constexpr wl_registry_listener kRegistry{
      [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
        Listened<Connection>(data).Global(registry, name, interface, version);
      },
      [](void* data, wl_registry*, uint32_t name) { Listened<Connection>(data).GlobalRemoved(name); },
  };

  static constexpr wl_output_listener kOutput{
      [](void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t) {
      },
      [](void* data, wl_output* output, uint32_t flags, int32_t width, int32_t height, int32_t) {
        Output* known = Listened<Connection>(data).Known(output);
        if (known && (flags & WL_OUTPUT_MODE_CURRENT)) {
          known->width = std::max(0, width);
          known->height = std::max(0, height);
        }
      },
      [](void* data, wl_output*) { Listened<Connection>(data).Changed(); },
      [](void* data, wl_output* output, int32_t scale) {
        if (Output* known = Listened<Connection>(data).Known(output))
          known->scale = std::clamp(scale, 1, kMaxScale);
      },
      [](void*, wl_output*, const char*) {},
      [](void*, wl_output*, const char*) {},
  };

  // The logical size comes before the output's done (version 3) or this
  // output's own done (version 1 and 2).
  static constexpr zxdg_output_v1_listener kXdgOutput{
      [](void*, zxdg_output_v1*, int32_t, int32_t) {},
      [](void* data, zxdg_output_v1* xdg_output, int32_t width, int32_t height) {
        Connection& connection = Listened<Connection>(data);
        for (Output& output : connection.outputs_)
          if (output.xdg_output == xdg_output) {
            output.logical_width = std::max(0, width);
            output.logical_height = std::max(0, height);
          }
      },
      [](void* data, zxdg_output_v1*) { Listened<Connection>(data).Changed(); },
      [](void*, zxdg_output_v1*, const char*) {},
      [](void*, zxdg_output_v1*, const char*) {},
  };

  static constexpr xdg_wm_base_listener kWmBase{
      [](void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); },
  };
};

// The steady clock does not jump when the system's time is set, so key repeats timed by it neither
// stall nor burst.
uint64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool Connection::Refuse(std::string why) {
  failure_ = std::move(why);
  return false;
}

bool Connection::Connect() {
  if (display_) return failure_.empty();
  display_ = wl_display_connect(nullptr);
  if (!display_) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return Refuse(std::string("cannot connect to the Wayland display ") +
                  (name && *name ? name : "wayland-0") + ": " + std::strerror(errno));
  }
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &Listeners::kRegistry, this);
  // The globals, then what the outputs tell of themselves.
  if (wl_display_roundtrip(display_) < 0 || wl_display_roundtrip(display_) < 0)
    return Refuse(std::string("the Wayland display closed the connection: ") +
                  std::strerror(wl_display_get_error(display_)));
  if (!compositor_ || !shm_ || !wm_base_) return Refuse("the Wayland compositor offers no xdg-shell windows");
  if (compositor_version_ < kCompositorVersion)
    return Refuse("the Wayland compositor is too old (wl_compositor version " +
                  std::to_string(compositor_version_) + "; " + std::to_string(kCompositorVersion) +
                  " needed)");
  if (!seat_) return Refuse("the Wayland display has no input seat");
  return true;
}

void Connection::Global(wl_registry* registry, uint32_t name, std::string_view interface, uint32_t version) {
  const auto bind = [&](const wl_interface& wanted, uint32_t most) {
    return wl_registry_bind(registry, name, &wanted, std::min(version, most));
  };
  if (interface == wl_compositor_interface.name) {
    compositor_version_ = version;
    compositor_ = static_cast<wl_compositor*>(bind(wl_compositor_interface, kCompositorVersion));
  } else if (interface == wl_shm_interface.name) {
    shm_ = static_cast<wl_shm*>(bind(wl_shm_interface, 1));
  } else if (interface == xdg_wm_base_interface.name) {
    wm_base_ = static_cast<xdg_wm_base*>(bind(xdg_wm_base_interface, kWmBaseVersion));
    xdg_wm_base_add_listener(wm_base_, &Listeners::kWmBase, this);
  } else if (interface == wl_seat_interface.name && !seat_) {
    seat_ = static_cast<wl_seat*>(bind(wl_seat_interface, 5));
    if (seat_bound_) seat_bound_(seat_);
  } else if (interface == wl_output_interface.name) {
    auto* output = static_cast<wl_output*>(bind(wl_output_interface, 2));
    wl_output_add_listener(output, &Listeners::kOutput, this);
    outputs_.push_back({output, name});
    Watch(outputs_.back());
  } else if (interface == zxdg_decoration_manager_v1_interface.name) {
    decorations_ = static_cast<zxdg_decoration_manager_v1*>(bind(zxdg_decoration_manager_v1_interface, 1));
  } else if (interface == zxdg_output_manager_v1_interface.name) {
    xdg_outputs_ = static_cast<zxdg_output_manager_v1*>(bind(zxdg_output_manager_v1_interface, 3));
    for (Output& output : outputs_) Watch(output);
  } else if (interface == wp_viewporter_interface.name) {
    viewporter_ = static_cast<wp_viewporter*>(bind(wp_viewporter_interface, 1));
  } else if (interface == wp_fractional_scale_manager_v1_interface.name) {
    fractional_scales_ =
        static_cast<wp_fractional_scale_manager_v1*>(bind(wp_fractional_scale_manager_v1_interface, 1));
  }
}

// An output's logical size, where the compositor tells it.
void Connection::Watch(Output& output) {
  if (!xdg_outputs_ || output.xdg_output) return;
  output.xdg_output = zxdg_output_manager_v1_get_xdg_output(xdg_outputs_, output.output);
  zxdg_output_v1_add_listener(output.xdg_output, &Listeners::kXdgOutput, this);
}

void Connection::GlobalRemoved(uint32_t name) {
  const auto gone =
      std::find_if(outputs_.begin(), outputs_.end(), [&](const Output& o) { return o.name == name; });
  if (gone == outputs_.end()) return;
  if (gone->xdg_output) zxdg_output_v1_destroy(gone->xdg_output);
  wl_output_destroy(gone->output);
  outputs_.erase(gone);
  Changed();
}

const Output* Connection::Find(wl_output* output) const {
  const auto found =
      std::find_if(outputs_.begin(), outputs_.end(), [&](const Output& o) { return o.output == output; });
  return found == outputs_.end() ? nullptr : &*found;
}

Output* Connection::Known(wl_output* output) { return const_cast<Output*>(Find(output)); }

Connection::State Connection::Dispatch(int timeout_ms, int other) {
  if (!display_ || state_ == State::kLost) return state_;
  while (wl_display_prepare_read(display_) != 0) {
    if (wl_display_dispatch_pending(display_) < 0) {
      Fail(WentAway(display_));
      return state_;
    }
  }
  wl_display_flush(display_);
  pollfd fds[3] = {
      {wl_display_get_fd(display_), POLLIN, 0}, {InterruptionDescriptor(), POLLIN, 0}, {other, POLLIN, 0}};
  if (poll(fds, 3, timeout_ms) > 0 && fds[0].revents)
    wl_display_read_events(display_);
  else
    wl_display_cancel_read(display_);
  if (wl_display_dispatch_pending(display_) < 0 || wl_display_get_error(display_) != 0)
    Fail(WentAway(display_));
  return state_;
}

void Connection::Fail(const std::string& why) {
  if (state_ == State::kLost) return;
  std::fprintf(stderr, "dmpsetup: %s\n", why.c_str());
  state_ = State::kLost;
}

Connection::~Connection() {
  for (const Output& output : outputs_) {
    if (output.xdg_output) zxdg_output_v1_destroy(output.xdg_output);
    wl_output_destroy(output.output);
  }
  if (fractional_scales_) wp_fractional_scale_manager_v1_destroy(fractional_scales_);
  if (viewporter_) wp_viewporter_destroy(viewporter_);
  if (xdg_outputs_) zxdg_output_manager_v1_destroy(xdg_outputs_);
  if (decorations_) zxdg_decoration_manager_v1_destroy(decorations_);
  if (seat_) wl_seat_destroy(seat_);
  if (wm_base_) xdg_wm_base_destroy(wm_base_);
  if (shm_) wl_shm_destroy(shm_);
  if (compositor_) wl_compositor_destroy(compositor_);
  if (registry_) wl_registry_destroy(registry_);
  if (display_) wl_display_disconnect(display_);
}

}  // namespace platform::wayland
