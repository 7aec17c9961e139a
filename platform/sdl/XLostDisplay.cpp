// Xlib's default handler for a lost connection prints "X connection to :0
// broken" and exits, behind the program's back: a CUPS job would print
// later, the screen store's files would stay. Here the loss is one line
// naming the display; on the connection the program watches (SDL's own),
// Xlib's exit handler returns, the requests on it fail from then on, and
// the machine ends the run at its next read, unwinding as on any other end.
// Xlib does not allow a handler to return into it without an exit handler:
// a loss anywhere else ends the process at once.
#include "platform/sdl/XLostDisplay.h"

#include <unistd.h>

#include <cstdio>

#include "platform/QuotedName.h"
#include "platform/sdl/XErrors.h"

namespace platform::sdl {

namespace {

::Display* watched_display = nullptr;
bool display_lost = false;

#if DMPSETUP_X_IO_EXIT_HANDLER
void ReturnToTheRun(::Display*, void*) {}
#endif

int LostDisplay(::Display* display) {
  if (!display_lost) {
    const char* name = DisplayString(display);
    std::fprintf(stderr, "dmpsetup: the connection to the X display %s was lost; the run ends\n",
                 Quoted(name ? name : "").c_str());
  }
  display_lost = true;
#if DMPSETUP_X_IO_EXIT_HANDLER
  if (display == watched_display) return 0;
#endif
  std::fflush(nullptr);
  _exit(1);
}

}  // namespace

void InstallXLostDisplayHandler() { XSetIOErrorHandler(LostDisplay); }

void WatchXConnection(::Display* display) {
  watched_display = display;
#if DMPSETUP_X_IO_EXIT_HANDLER
  XSetIOErrorExitHandler(display, ReturnToTheRun, nullptr);
#endif
}

bool XDisplayLost() { return display_lost; }

}  // namespace platform::sdl
