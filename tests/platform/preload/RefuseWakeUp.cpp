// Loaded into the program with LD_PRELOAD: the X server refuses SDL's
// wake-up message (the only client message of 8-bit data it sends) every
// time, and one such message is sent as each connection opens, so that every
// run meets the refusal whether or not SDL had to wake itself. The refusal
// waits on the connection until it is next read, at the latest when SDL
// closes it. REFUSE_WAKE_UP_WITH names the refusal: BadWindow (the default),
// as a busy server answers now and then when the window has just been
// destroyed, since the message goes to a window that does not exist; or
// BadValue, for an event mask no server takes.
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdlib>
#include <string_view>

namespace {

// No client's resource: the server knows no window by this id.
constexpr Window kNowhere = 0x1FFFFFFF;
constexpr long kNoSuchEventMask = 0x7FFFFFFF;

using Send = Status (*)(::Display*, Window, Bool, long, XEvent*);
using Open = ::Display* (*)(const char*);

Send RealSend() {
  static const auto send = reinterpret_cast<Send>(dlsym(RTLD_NEXT, "XSendEvent"));
  return send;
}

bool RefusedAsBadValue() {
  const char* refusal = std::getenv("REFUSE_WAKE_UP_WITH");
  return refusal && std::string_view(refusal) == "BadValue";
}

Status SendRefused(::Display* display, Window window, Bool propagate, long mask, XEvent* event) {
  if (RefusedAsBadValue())
    mask = kNoSuchEventMask;
  else
    window = kNowhere;
  return RealSend()(display, window, propagate, mask, event);
}

}  // namespace

extern "C" Status XSendEvent(::Display* display, Window window, Bool propagate, long mask, XEvent* event) {
  if (event->type == ClientMessage && event->xclient.format == 8)
    return SendRefused(display, window, propagate, mask, event);
  return RealSend()(display, window, propagate, mask, event);
}

extern "C" ::Display* XOpenDisplay(const char* name) {
  static const auto open = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "XOpenDisplay"));
  ::Display* display = open(name);
  if (display) {
    XEvent wake_up{};
    wake_up.xclient.type = ClientMessage;
    wake_up.xclient.format = 8;
    SendRefused(display, DefaultRootWindow(display), False, NoEventMask, &wake_up);
    XFlush(display);
  }
  return display;
}
