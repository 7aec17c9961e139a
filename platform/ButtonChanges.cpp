/*
 * Queues button changes as whole button states and hands them out one at a time, each held for
 * eight reads before the next.
 */
#include "platform/ButtonChanges.h"

namespace platform {

void ButtonChanges::Change(int x, int y, int bit, bool down) {
  if (!bit) return;
  latest_ = down ? latest_ | bit : latest_ & ~bit;
  // Each entry holds the full button state, so losing the oldest leaves the later ones right.
  if (changes_.size() == kMaxChanges) changes_.pop_front();
  changes_.push_back({x, y, latest_});
}

int ButtonChanges::Read(int& x, int& y) {
  if (!changes_.empty() && reads_of_state_ >= kReadsPerButtonState) {
    const State change = changes_.front();
    changes_.pop_front();
    reads_of_state_ = 0;
    reported_ = change.buttons;
    x = change.x;
    y = change.y;
  }
  if (reads_of_state_ < kReadsPerButtonState) ++reads_of_state_;
  return reported_;
}

}  // namespace platform
