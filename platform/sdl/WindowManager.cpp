// What the X window manager does with the window, through Xlib on SDL's own
// connection: whether one runs, asking it for the frame before the window
// is shown, moves, the states it gives the window, and waiting for it
// without spinning.
#include <SDL_syswm.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <vector>

#include "platform/sdl/Sdl.h"

// Last: Xlib defines macros (Status, Bool, None) that other headers use.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform::sdl {

namespace {

struct XWindowLink {
  ::Display* display = nullptr;
  ::Window window = 0;
};

std::optional<XWindowLink> LinkOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  return XWindowLink{info.info.x11.display, info.info.x11.window};
}

// A property's 32-bit items of the type asked for; none where the window
// has no such property.
std::vector<unsigned long> PropertyItems(::Display* display, ::Window window, Atom name, Atom type) {
  Atom actual = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  if (XGetWindowProperty(display, window, name, 0, 4096, False, type, &actual, &format, &items, &after,
                         &data) == Success &&
      data && format == 32) {
    // Xlib hands 32-bit items over as longs.
    const auto* longs = reinterpret_cast<const unsigned long*>(data);
    values.assign(longs, longs + items);
  }
  if (data) XFree(data);
  return values;
}

// The window a window property names; 0 when it names none.
::Window WindowProperty(::Display* display, ::Window window, Atom name) {
  const std::vector<unsigned long> named = PropertyItems(display, window, name, XA_WINDOW);
  return named.size() == 1 ? named[0] : 0;
}

// A message about the window to the manager, sent to the root as the
// desktop conventions have it: five 32-bit items.
void SendToManager(const XWindowLink& link, Atom message, const std::array<long, 5>& items) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = link.window;
  event.xclient.message_type = message;
  event.xclient.format = 32;
  std::copy(items.begin(), items.end(), event.xclient.data.l);
  XSendEvent(link.display, DefaultRootWindow(link.display), False,
             SubstructureNotifyMask | SubstructureRedirectMask, &event);
  XFlush(link.display);
}

}  // namespace

// A manager that follows the desktop conventions names a window of its own
// on the root, which names itself back; a stale name left by one that has
// gone does not.
bool HasWindowManager(SDL_Window* window) {
  const auto link = LinkOf(window);
  if (!link) return false;
  const Atom check = XInternAtom(link->display, "_NET_SUPPORTING_WM_CHECK", False);
  const ::Window named = WindowProperty(link->display, DefaultRootWindow(link->display), check);
  // The named window may be gone: the request's error must not end the
  // program. The errors of requests made before are the program's own
  // handler's (one may tell that the window has gone): they are taken in
  // before the handler that passes over everything is put in.
  XSync(link->display, False);
  auto* const previous = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
  const bool running = named != 0 && WindowProperty(link->display, named, check) == named;
  XSync(link->display, False);
  XSetErrorHandler(previous);
  return running;
}

// The manager answers by setting _NET_FRAME_EXTENTS on the window, which
// SDL reads when its events are pumped. A manager lists the requests it
// answers in _NET_SUPPORTED.
bool RequestFrame(SDL_Window* window) {
  const auto link = LinkOf(window);
  if (!link) return false;
  const Atom request = XInternAtom(link->display, "_NET_REQUEST_FRAME_EXTENTS", False);
  const std::vector<unsigned long> supported =
      PropertyItems(link->display, DefaultRootWindow(link->display),
                    XInternAtom(link->display, "_NET_SUPPORTED", False), XA_ATOM);
  if (std::find(supported.begin(), supported.end(), request) == supported.end()) return false;
  SendToManager(*link, request, {});
  return true;
}

// A plain move request leaves the manager to decide whether the point is
// for the frame's corner or the window's, and one (openbox) ignores a move
// to where the window's inside already is. With north-west gravity named,
// the point is the frame's corner, as the desktop conventions define it;
// static gravity would say the inside at once, but openbox then takes the
// window back to another place after full screen. The size goes with the
// place: a manager (fluxbox) takes a move without one as a resize by its
// title bar.
void MoveFrame(SDL_Window* window, int x, int y, int width, int height) {
  const auto link = LinkOf(window);
  if (!link) return;
  constexpr long kXGiven = 1 << 8, kYGiven = 1 << 9, kWidthGiven = 1 << 10, kHeightGiven = 1 << 11,
                 kFromApplication = 1 << 12;
  SendToManager(*link, XInternAtom(link->display, "_NET_MOVERESIZE_WINDOW", False),
                {NorthWestGravity | kXGiven | kYGiven | kWidthGiven | kHeightGiven | kFromApplication, x, y,
                 width, height});
}

ManagedStates StatesOf(SDL_Window* window) {
  ManagedStates states;
  const auto link = LinkOf(window);
  if (!link) return states;
  ::Display* const display = link->display;
  const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  const Atom vertically = XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
  const Atom horizontally = XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
  for (const unsigned long atom :
       PropertyItems(display, link->window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM)) {
    states.fullscreen |= atom == fullscreen;
    states.maximized_vertically |= atom == vertically;
    states.maximized_horizontally |= atom == horizontally;
  }
  return states;
}

void Maximize(SDL_Window* window, const ManagedStates& states) {
  const auto link = LinkOf(window);
  if (!link || !(states.maximized_vertically || states.maximized_horizontally)) return;
  constexpr long kAdd = 1, kFromApplication = 1;
  std::array<long, 5> items{kAdd, 0, 0, kFromApplication, 0};
  long* next = &items[1];
  if (states.maximized_vertically)
    *next++ = static_cast<long>(XInternAtom(link->display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
  if (states.maximized_horizontally)
    *next = static_cast<long>(XInternAtom(link->display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
  SendToManager(*link, XInternAtom(link->display, "_NET_WM_STATE", False), items);
}

// SDL would ask for the place less the frame it knows; the managers tried
// (openbox, mutter) put the inside of a window that is first shown where the
// window itself was.
void MoveBeforeShown(SDL_Window* window, int x, int y) {
  const auto link = LinkOf(window);
  if (!link) {
    SDL_SetWindowPosition(window, x, y);
    return;
  }
  XMoveWindow(link->display, link->window, x, y);
  XFlush(link->display);
}

// SDL's own idea of the place follows the configure events it has pumped;
// the server's is the one the manager has made.
SDL_Rect WindowArea(SDL_Window* window) {
  SDL_Rect area{};
  SDL_GetWindowPosition(window, &area.x, &area.y);
  SDL_GetWindowSize(window, &area.w, &area.h);
  const auto link = LinkOf(window);
  XWindowAttributes attributes;
  ::Window child = 0;
  if (link && XGetWindowAttributes(link->display, link->window, &attributes) &&
      XTranslateCoordinates(link->display, link->window, DefaultRootWindow(link->display), 0, 0, &area.x,
                            &area.y, &child))
    area = {area.x, area.y, attributes.width, attributes.height};
  return area;
}

// SDL's pump empties Xlib's queue, so the connection shows whatever comes
// next: the wait sleeps until the server says something. The round trips of
// `done` may take in events behind their replies, which are pumped first.
bool AwaitWindowManager(SDL_Window* window, int timeout_ms, const std::function<bool()>& done) {
  const auto link = LinkOf(window);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    SDL_PumpEvents();
    if (done()) return true;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (!link || left <= 0) return false;
    if (XEventsQueued(link->display, QueuedAlready) > 0) continue;
    pollfd connection{ConnectionNumber(link->display), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(left) + 1);
  }
}

}  // namespace platform::sdl
