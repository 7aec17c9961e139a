// The window's three parts put together: the connection's seat and output
// news go to the seat and the surface, and the one wait watches the display
// and the key repeat's timer.
#include "platform/wayland/Wayland.h"

namespace platform::wayland {

bool Window::Connect() {
  connection_.OnSeat([this](wl_seat* seat) { seat_.Listen(seat); });
  connection_.OnOutputsChanged([this] { surface_.OutputsChanged(); });
  if (!connection_.Connect()) return false;
  if (!seat_.Ready()) return connection_.Refuse("the keyboard's keymaps cannot be read (xkbcommon)");
  return true;
}

void Window::Hide() {
  surface_.Destroy();
  connection_.Dispatch(0, -1);
}

bool Window::Dispatch(int timeout_ms) {
  connection_.Dispatch(timeout_ms, seat_.RepeatDescriptor());
  const bool repeated = seat_.Repeat();
  const bool input = seat_.TakeNews();
  return surface_.TakeNews() || input || repeated;
}

}  // namespace platform::wayland
