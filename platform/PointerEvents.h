// The pointer's moves and button changes kept for the program in the order
// they happened. Each button state is reported for a number of reads before
// the next change, and a move that came after a change waits for it as well:
// a press and its release that arrive together (a touchpad tap, a synthetic
// click) are seen apart and where they happened, and a click that moves the
// focus still finds the button held when the newly current control looks,
// as it would with a hand on the mouse.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>

#include "platform/Compose.h"

namespace platform {

// The button bit (1 left, 2 right, 4 middle; 0 for another button) of a
// host's button code, given the host's codes of the three.
constexpr int ButtonBit(unsigned code, unsigned left, unsigned right, unsigned middle) {
  return code == left ? 1 : code == right ? 2 : code == middle ? 4 : 0;
}

class PointerEvents {
 public:
  static constexpr int kReadsPerButtonState = 8;
  // Entries kept when the program does not read the mouse.
  static constexpr size_t kMaxEntries = 64;

  void Move(int x, int y);
  // A button (bit 1 left, 2 right, 4 middle) went down or up at (x, y).
  void Change(int x, int y, int bit, bool down);
  // Takes the moves that are due; x and y become where they leave the
  // pointer. False when none was due.
  bool TakeMoves(int& x, int& y);
  // One read of the mouse: takes the moves that are due and then, once the
  // state reported so far has had its reads, the next button change. Returns
  // the buttons to report; x and y become the pointer's position.
  int Read(int& x, int& y);
  // The same for the pointer, which goes (inside its range) where the read
  // leaves it.
  int Read(PointerState& pointer);
  // The pointer follows the moves that are due: the host's pointer is drawn
  // where it is while no button change holds it back.
  void Follow(PointerState& pointer);
  // Forgets what the program has not read (input while it is not listening);
  // the pointer goes where the last of it left it. `change` (when given)
  // sees each button change first: where it happened and the buttons after it.
  void Drop(PointerState& pointer, const std::function<void(int x, int y, int buttons)>& change = {});
  bool Pending() const { return !entries_.empty(); }

 private:
  struct Entry {
    int x, y;
    bool change;
    int buttons;  // change: the state after it
  };
  bool Due() const { return reads_of_state_ >= kReadsPerButtonState; }
  void Add(const Entry& entry);

  std::deque<Entry> entries_;
  int reported_ = 0;
  int reads_of_state_ = kReadsPerButtonState;
  int latest_ = 0;  // the state after every change received
};

}  // namespace platform
