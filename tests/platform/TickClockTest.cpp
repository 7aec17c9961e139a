// The tick clock: PC clock ticks from the time of day.
#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "platform/TickClock.h"

namespace {

TEST(TickClock, CountsPcTicksSinceMidnight) {
  using platform::TickClock;
  EXPECT_EQ(TickClock::TicksAt(0), 0u);
  EXPECT_EQ(TickClock::TicksAt(54), 0u);
  EXPECT_EQ(TickClock::TicksAt(55), 1u);
  EXPECT_EQ(TickClock::TicksAt(3'600'000), 65543u);  // one hour: 1,573,040 / 24
  EXPECT_EQ(TickClock::TicksAt(86'399'999), 1573039u);
  EXPECT_EQ(TickClock::TicksAt(86'400'000), 0u);  // midnight again

  const TickClock clock;
  EXPECT_LT(clock.Ticks(), platform::kTicksPerDay);
  EXPECT_GE(clock.MillisecondsToNextTick(), 1);
  EXPECT_LE(clock.MillisecondsToNextTick(), 55);
}

}  // namespace
