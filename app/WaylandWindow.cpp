// The Wayland backend's module: the Wayland machine, which connects to the
// compositor when asked whether it can serve the window.
#include "app/WindowModules.h"
#include "platform/wayland/Wayland.h"

extern "C" int dmpsetup_window(const dmpsetup::WindowOptions& options, const dmpsetup::WindowRun& run) {
  platform::wayland::Machine machine({options.scale, options.fullscreen, options.title});
  dmpsetup::MachineParts parts = dmpsetup::WindowParts(machine, [&] { return machine.Connect(); });
  return run(parts);
}
