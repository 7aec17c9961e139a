// The X11 backend's module: the SDL machine.
#include "app/WindowModules.h"
#include "platform/sdl/Sdl.h"

extern "C" int dmpsetup_window(const dmpsetup::WindowOptions& options, const dmpsetup::WindowRun& run) {
  platform::sdl::Options sdl_options;
  sdl_options.scale = options.scale;
  sdl_options.fullscreen = options.fullscreen;
  sdl_options.title = options.title;
  sdl_options.icon_size = options.icon_size;
  sdl_options.icon = options.icon;
  platform::sdl::Machine machine(std::move(sdl_options));
  // Nothing is connected ahead here, so the answer is true at once; a failure to open is told
  // through display_failure after the run.
  dmpsetup::MachineParts parts = dmpsetup::WindowParts(machine, [] { return true; });
  // `parts` only refers to `machine`, so neither may be kept past this call.
  return run(parts);
}
