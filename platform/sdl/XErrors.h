// The program's own handler for requests the X server refuses.
#pragma once

namespace platform::sdl {

// Installs it for every X connection of the process. Called before SDL's
// video starts: SDL chains its own handler to the one it finds and puts that
// one back when its video ends, so the handler is in place until the last
// connection has closed.
void InstallXErrorHandler();

// The program's window, by its X id. Another program can destroy it behind
// SDL's back; the refusals of the requests on it that follow are how that
// shows, and WindowLost then tells the machine, which ends the run as a
// close does instead of going on with no window.
void WatchWindow(unsigned long x_window);
bool WindowLost();

}  // namespace platform::sdl
