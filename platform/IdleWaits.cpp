/*
 * Counts reads that found nothing and sets the longest next wait: 1, 2, 4 ms and so on to 256,
 * then 500.
 */
#include "platform/IdleWaits.h"

#include <algorithm>

namespace platform {

bool IdleWaits::ShouldWait(bool news) {
  if (news) {
    idle_reads_ = 0;
    quiet_wait_ms_ = kFirstWaitMs;
    return false;
  }
  if (++idle_reads_ < kIdleReadsBeforeWait) return false;
  idle_reads_ = 0;
  return true;
}

int IdleWaits::Timeout(int ms_to_next_tick) const {
  // The floor of 1 ms holds even when the tick is already due.
  return std::max(1, std::min(quiet_wait_ms_, watching_clock_ ? ms_to_next_tick : kLongestWaitMs));
}

void IdleWaits::Waited(bool woke) {
  watching_clock_ = false;
  quiet_wait_ms_ = woke ? kFirstWaitMs : std::min(2 * quiet_wait_ms_, kLongestWaitMs);
}

}  // namespace platform
