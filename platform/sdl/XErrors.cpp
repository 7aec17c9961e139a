// Xlib's default handler for a refused request prints several lines and
// ends the process with status 1, behind the program's back: no unwinding,
// no removal of the screen store's files, no end to a printer command. Here
// a refusal is reported on one line and the program goes on: the request has
// already been given up by the time the answer comes, and nothing the
// program holds depends on it; a connection that is really lost goes to
// Xlib's other handler, not to this one.
#include "platform/sdl/XErrors.h"
#include "platform/sdl/XLostDisplay.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <bitset>
#include <cstdio>
#include <string>

namespace platform::sdl {

namespace {

// The refusals already reported, by error and request code: one that
// repeats (every frame, say) is reported once.
std::bitset<std::size_t{256} * 256> reported;

unsigned long watched_window = 0;
bool window_lost = false;

int ReportRefusedRequest(::Display* display, XErrorEvent* error) {
  // SDL answers a close request by sending its wake-up message to the window
  // on a second connection while the first destroys the window; a busy
  // server can handle the destruction first. The message had nobody left to
  // reach, and there is nothing to report.
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  if ((error->error_code == BadWindow || error->error_code == BadDrawable) && watched_window != 0 &&
      error->resourceid == watched_window) {
    if (!window_lost)
      std::fprintf(stderr, "dmpsetup: another program destroyed the window; the dialog ends as if it was closed\n");
    window_lost = true;
    return 0;
  }
  const std::size_t key = std::size_t{error->error_code} << 8 | error->request_code;
  if (reported.test(key)) return 0;
  reported.set(key);
  char what[128] = "";
  XGetErrorText(display, error->error_code, what, sizeof what);
  const std::string number = std::to_string(error->request_code);
  char request[128] = "";
  XGetErrorDatabaseText(display, "XRequest", number.c_str(), number.c_str(), request, sizeof request);
  // A refused value is reported as Xlib reports it, in place of a resource.
  const char* const id = error->error_code == BadValue ? "value" : "resource";
  std::fprintf(stderr, "dmpsetup: the X server refused a request: %s on %s, minor %d, %s 0x%lx; going on\n",
               what, request, error->minor_code, id, error->resourceid);
  return 0;
}

}  // namespace

void InstallXErrorHandler() {
  XSetErrorHandler(ReportRefusedRequest);
  InstallXLostDisplayHandler();
}

void WatchWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  const bool x11 = window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
  watched_window = x11 ? info.info.x11.window : 0;
  window_lost = false;
  if (x11) WatchXConnection(info.info.x11.display);
}

bool WindowLost() { return window_lost; }

}  // namespace platform::sdl
