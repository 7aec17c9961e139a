// Mouse button changes kept for the program in the order they happened. A
// press and its release that arrive together (a touchpad tap, a synthetic
// click) are reported apart, each state for a number of reads: a click that
// moves the focus must still find the button held when the newly current
// control looks, as it would with a hand on the mouse.
#pragma once

#include <cstddef>
#include <deque>

namespace platform {

class ButtonChanges {
 public:
  static constexpr int kReadsPerButtonState = 8;
  // Changes kept when the program does not read the mouse.
  static constexpr size_t kMaxChanges = 64;

  // A button (bit 1 left, 2 right, 4 middle) went down or up at (x, y).
  void Change(int x, int y, int bit, bool down);
  // One read of the mouse: the buttons to report; when the reported state
  // changes with this read, x and y become where the change happened.
  int Read(int& x, int& y);
  bool Pending() const { return !changes_.empty(); }
  // The state after every change received, reported or not.
  int Latest() const { return latest_; }

 private:
  struct State {
    int x, y, buttons;
  };
  std::deque<State> changes_;
  int reported_ = 0;
  int reads_of_state_ = kReadsPerButtonState;
  int latest_ = 0;
};

}  // namespace platform
