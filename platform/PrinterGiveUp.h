// What gives up on the printer while it waits, the same in every machine:
// Esc, a click on the dialog's Cancel button (a left press and its release
// strictly inside the button's rectangle, as a hot spot is hit), or Space
// or Enter while Cancel has the focus. Tab and Shift+Tab move the focus
// between GO (which started the wait) and Cancel, as the dialog moves it
// between them. Nothing else the user does meanwhile is for the program:
// the keys are taken and the pointer's changes dropped.
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "platform/KeystrokeQueue.h"
#include "platform/Platform.h"
#include "platform/PointerEvents.h"

namespace platform {

// A screen rectangle, edges inclusive.
struct ScreenRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool StrictlyContains(int x, int y) const { return x > left && x < right && y > top && y < bottom; }
};

class PrinterGiveUp {
 public:
  // The button whose click gives up; none until set, and without it the
  // focus stays on GO.
  void SetCancelButton(const ScreenRect& button) { cancel_ = button; }
  // Draws the focus mark on Cancel (true) or back on GO (false).
  void SetFocusMark(std::function<void(bool on_cancel)> show) { show_focus_ = std::move(show); }
  // A wait begins: a press seen before it counts for nothing. The focus
  // stays where the wait before left it, as the screen shows it.
  void Begin() { pressed_ = false; }
  // Takes every keystroke; true when one of them gave up (Esc, or Space
  // or Enter on Cancel).
  bool Keys(KeystrokeQueue& keys);
  // One pointer reading; true when it ends a click on Cancel.
  bool Pointer(int x, int y, int buttons);
  // Every button change the program has not read, then drops them.
  bool Pointer(PointerEvents& events, PointerState& pointer);
  // Keys and pointer: true when either gives up, and how.
  bool Watch(KeystrokeQueue& keys, PointerEvents& events, PointerState& pointer);
  WaitEnd end() const { return end_; }
  // A wait given up by the window's end: closed, or its display lost.
  void WindowEnded(WaitEnd how) { end_ = how; }

 private:
  // What one keystroke does; true when it gives up.
  bool Key(const Keystroke& key);

  std::optional<ScreenRect> cancel_;
  std::function<void(bool)> show_focus_;
  bool on_cancel_ = false;  // the focus is on Cancel
  bool pressed_ = false;    // the left button went down on Cancel
  int buttons_ = 0;         // as the last reading gave them
  WaitEnd end_ = WaitEnd::kClosed;
};

}  // namespace platform
