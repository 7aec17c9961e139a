// The baseline of the Wayland process figures: a bare xdg-shell window of
// the given size with two black wl_shm buffers, as the program keeps (one
// shown while the next is drawn), each committed once, then waiting
// for the compositor's events until it is closed (or sent SIGTERM): the
// least a Wayland program that shows pixels does.
//   bare-wayland-window WIDTH HEIGHT
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "xdg-shell-client-protocol.h"

namespace {

// Connects to the Wayland display, binds the globals it needs and puts up a toplevel window whose
// pixels lie in shared memory. The listeners get a pointer to one Client on main's stack: the
// registry listener fills in its globals, the surface and toplevel listeners set its flags. They
// run only while main is inside a roundtrip or dispatch call, so main tests the flags between
// calls without locking. The order is fixed: globals first, then the window's role, then a
// configure event, and only then buffers.
struct Client {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* wm_base = nullptr;
  bool configured = false, closed = false;
};

// Answers the compositor's pings; a client that leaves them unanswered may be treated as hung.
const xdg_wm_base_listener kWmBaseListener{
    [](void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }};

const wl_registry_listener kRegistryListener{
    [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
      Client& client = *static_cast<Client*>(data);
      // The view makes == compare the characters; two plain char pointers would compare addresses.
      const std::string_view which = interface;
      if (which == wl_compositor_interface.name)
        client.compositor =
            static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
      else if (which == wl_shm_interface.name)
        client.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
      else if (which == xdg_wm_base_interface.name) {
        client.wm_base =
            static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(client.wm_base, &kWmBaseListener, nullptr);
      }
    },
    [](void*, wl_registry*, uint32_t) {}};

const xdg_surface_listener kXdgSurfaceListener{[](void* data, xdg_surface* surface, uint32_t serial) {
  xdg_surface_ack_configure(surface, serial);
  static_cast<Client*>(data)->configured = true;
}};

// Since wm_base is bound at version 1, only the first two events, configure and close, can arrive.
const xdg_toplevel_listener kToplevelListener{
    [](void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {},
    [](void* data, xdg_toplevel*) { static_cast<Client*>(data)->closed = true; },
    [](void*, xdg_toplevel*, int32_t, int32_t) {}, [](void*, xdg_toplevel*, wl_array*) {}};

int Failed(const char* what) {
  std::fprintf(stderr, "bare-wayland-window: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bare-wayland-window WIDTH HEIGHT\n");
    return 2;
  }
  const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return Failed("no Wayland display");
  Client client;
  wl_registry_add_listener(wl_display_get_registry(display), &kRegistryListener, &client);
  // Returns once the compositor has handled the registry request, so the globals it announced are
  // already bound.
  wl_display_roundtrip(display);
  if (!client.compositor || !client.shm || !client.wm_base) return Failed("no xdg-shell");
  wl_surface* surface = wl_compositor_create_surface(client.compositor);
  xdg_surface* shell_surface = xdg_wm_base_get_xdg_surface(client.wm_base, surface);
  xdg_surface_add_listener(shell_surface, &kXdgSurfaceListener, &client);
  xdg_toplevel* toplevel = xdg_surface_get_toplevel(shell_surface);
  xdg_toplevel_add_listener(toplevel, &kToplevelListener, &client);
  xdg_toplevel_set_app_id(toplevel, "bare-wayland-window");
  // This commit carries no buffer: it asks for the first configure event, which must be
  // acknowledged before a buffer may be attached.
  wl_surface_commit(surface);
  while (!client.configured && wl_display_dispatch(display) >= 0) {
  }
  constexpr int kBuffers = 2;
  // Four bytes per pixel: 640 x 480 gives a stride of 2560 and a size of 1,228,800, which is also
  // the second buffer's offset in the pool.
  const int stride = width * 4, size = stride * height;
  const int fd = memfd_create("bare-wayland-window", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, kBuffers * size) != 0) return Failed("no shared memory");
  // MAP_SHARED lets the compositor see what is written here through the same descriptor.
  void* pixels = mmap(nullptr, kBuffers * size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels == MAP_FAILED) return Failed("no shared memory");
  // Zero is black in XRGB8888, whose top byte is ignored.
  std::memset(pixels, 0, kBuffers * size);
  wl_shm_pool* pool = wl_shm_create_pool(client.shm, fd, kBuffers * size);
  for (int i = 0; i < kBuffers; ++i) {
    wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, i * size, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_surface_attach(surface, buffer, 0, 0);
    wl_surface_damage(surface, 0, 0, width, height);
    wl_surface_commit(surface);
  }
  while (!client.closed && wl_display_dispatch(display) >= 0) {
  }
  wl_display_disconnect(display);
  return 0;
}
