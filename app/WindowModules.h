// The window backends as modules (platform/Modules.h): the program opens
// the one its run needs, and the module builds its machine and runs the
// program on it through a callback, so the executable links neither SDL
// nor libwayland.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Compose.h"
#include "platform/Platform.h"
#include "platform/PrinterGiveUp.h"

namespace dmpsetup {

// What a window is asked for.
struct WindowOptions {
  int scale = 0;  // 0: the largest that fits
  bool fullscreen = false;
  std::string title;
  // The window's icon, where the backend shows one: icon_size square,
  // 0xAARRGGBB row after row.
  int icon_size = 0;
  std::vector<uint32_t> icon;
};

// A machine by its parts, as the program runs on it: a window's or the
// headless one, each serving the printer's wait.
struct MachineParts {
  platform::Display& display;
  platform::PointerDevice& pointer;
  platform::KeyboardDevice& keyboard;
  platform::Clock& clock;
  platform::Speaker& speaker;
  platform::TextScreen& text;
  platform::PrinterWaiter* waiter;
  std::function<std::optional<platform::IndexImage>()> last_frame{};
  // What the printer's wait needs of the dialog: where its Cancel is, and
  // how the focus mark is drawn as the keys move it.
  std::function<void(const platform::ScreenRect&)> set_cancel_button{};
  std::function<void(std::function<void(bool on_cancel)>)> set_focus_mark{};
  // A window's: whether the display can serve it (connecting where the
  // backend connects first), and why not.
  std::function<bool()> connect{};
  std::function<std::string()> display_failure{};
};

// A machine that serves the printer's wait, by its parts.
template <class Machine>
MachineParts WaitingParts(Machine& machine) {
  MachineParts parts{machine, machine, machine, machine, machine, machine, &machine,
                     [&machine] { return machine.LastFrame(); }};
  parts.set_cancel_button = [&machine](const platform::ScreenRect& button) { machine.SetCancelButton(button); };
  parts.set_focus_mark = [&machine](std::function<void(bool on_cancel)> show) {
    machine.SetFocusMark(std::move(show));
  };
  return parts;
}

// A window's machine by its parts; `connect` as MachineParts has it.
template <class Machine>
MachineParts WindowParts(Machine& machine, std::function<bool()> connect) {
  MachineParts parts = WaitingParts(machine);
  parts.connect = std::move(connect);
  parts.display_failure = [&machine] { return machine.DisplayFailure(); };
  return parts;
}

using WindowRun = std::function<int(MachineParts&)>;

inline constexpr const char* kX11Module = "dmpsetup-x11.so";
inline constexpr const char* kWaylandModule = "dmpsetup-wayland.so";
// Each module's entry: builds the machine, returns what `run` returns on it.
inline constexpr const char* kWindowEntry = "dmpsetup_window";
using WindowEntry = int (*)(const WindowOptions& options, const WindowRun& run);

}  // namespace dmpsetup
