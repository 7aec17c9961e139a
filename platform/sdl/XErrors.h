// The program's own handlers for requests the X server refuses and for a
// connection to it that is lost.
#pragma once

#include <SDL.h>

namespace platform::sdl {

// Installs them for every X connection of the process. Called before SDL's
// video starts: SDL chains its own handler to the one it finds and puts that
// one back when its video ends, so the handler is in place until the last
// connection has closed.
void InstallXErrorHandler();

// The program's window. Another program can destroy it behind SDL's back;
// the refusals of the requests on it that follow are how that shows, and
// WindowLost then tells the machine, which ends the run as a close does
// instead of going on with no window. Its connection is the one whose loss
// ends the run through the machine (XDisplayLost).
void WatchWindow(SDL_Window* window);
bool WindowLost();

// Whether the connection to the X server was lost (the server ended, the
// network went). The line that names the display has been written; the
// machine then ends the run with DisplayLost, so that everything is undone
// as on any other end (a CUPS job cancelled, a printer command ended, the
// screen store's files removed). A loss on a connection of SDL's the
// program does not watch, or where Xlib cannot return from the loss, ends
// the process at once with status 1: Xlib gives no way back there.
bool XDisplayLost();

}  // namespace platform::sdl
