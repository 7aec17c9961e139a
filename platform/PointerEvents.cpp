/*
 * Queues pointer moves and button changes in order, so that one read passes at most one button
 * change, at the position where it happened. Move and Change add at the back, Read and Follow take
 * from the front, and Drop empties the queue. latest_ holds the buttons as last queued, reported_
 * as last read.
 */
#include "platform/PointerEvents.h"

namespace platform {

void PointerEvents::Add(const Entry& entry) {
  // A full queue loses its oldest entry; later changes still read correctly, since each carries
  // the whole button state.
  if (entries_.size() == kMaxEntries) entries_.pop_front();
  entries_.push_back(entry);
}

void PointerEvents::Move(int x, int y) {
  // Of moves in a row only the last one matters.
  if (!entries_.empty() && !entries_.back().change) {
    entries_.back().x = x;
    entries_.back().y = y;
    return;
  }
  Add({x, y, false, 0});
}

void PointerEvents::Change(int x, int y, int bit, bool down) {
  if (!bit) return;
  // Left down, right down, left up queue 1, 3 and 2.
  latest_ = down ? latest_ | bit : latest_ & ~bit;
  Add({x, y, true, latest_});
}

bool PointerEvents::TakeMoves(int& x, int& y) {
  bool moved = false;
  while (!entries_.empty() && !entries_.front().change && Due()) {
    x = entries_.front().x;
    y = entries_.front().y;
    entries_.pop_front();
    moved = true;
  }
  return moved;
}

int PointerEvents::Read(int& x, int& y) {
  TakeMoves(x, y);
  if (!entries_.empty() && Due()) {
    const Entry change = entries_.front();
    entries_.pop_front();
    x = change.x;
    y = change.y;
    reported_ = change.buttons;
    reads_of_state_ = 0;
  }
  if (!Due()) ++reads_of_state_;
  return reported_;
}

int PointerEvents::Read(PointerState& pointer) {
  int x = pointer.view.x, y = pointer.view.y;
  const int buttons = Read(x, y);
  pointer.MoveTo(x, y);
  return buttons;
}

void PointerEvents::Follow(PointerState& pointer) {
  int x = pointer.view.x, y = pointer.view.y;
  if (TakeMoves(x, y)) pointer.MoveTo(x, y);
}

void PointerEvents::Drop(PointerState& pointer, const std::function<void(int x, int y, int buttons)>& change) {
  if (entries_.empty()) return;
  // The callback must not add entries: that would invalidate this loop's iterators.
  if (change)
    for (const Entry& entry : entries_)
      if (entry.change) change(entry.x, entry.y, entry.buttons);
  pointer.MoveTo(entries_.back().x, entries_.back().y);
  entries_.clear();
}

}  // namespace platform
