// The program's own handler for requests the X server refuses.
#pragma once

namespace platform::sdl {

// Installs it for every X connection of the process. Called before SDL's
// video starts: SDL chains its own handler to the one it finds and puts that
// one back when its video ends, so the handler is in place until the last
// connection has closed.
void InstallXErrorHandler();

}  // namespace platform::sdl
