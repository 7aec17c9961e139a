// The loss of the connection to the X server, inside the SDL backend.
#pragma once

#include <X11/Xlib.h>

namespace platform::sdl {

// Xlib's handler for a lost connection, for every connection.
void InstallXLostDisplayHandler();
// The connection whose loss Xlib may return from: the run then ends through
// the machine.
void WatchXConnection(::Display* display);

}  // namespace platform::sdl
