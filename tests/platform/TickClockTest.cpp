// The tick clock: PC clock ticks from the time of day.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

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
}

// A clock on a source the test moves: the ticks follow the source from the
// time of day the clock started at, and the wait to the next tick is the
// time to the next 1,573,040th of a day.
TEST(TickClock, TicksAdvanceAsTheSourceDoes) {
  using namespace std::chrono_literals;
  std::chrono::steady_clock::time_point now{5s};  // anything: only its changes count
  const platform::TickClock clock(3'600'000, [&now] { return now; });
  EXPECT_EQ(clock.Ticks(), 65543u);
  // Tick 65544 begins at 3,600,036.2 ms.
  EXPECT_EQ(clock.MillisecondsToNextTick(), 37);
  now += 36ms;
  EXPECT_EQ(clock.Ticks(), 65543u);
  EXPECT_EQ(clock.MillisecondsToNextTick(), 1);
  now += 1ms;
  EXPECT_EQ(clock.Ticks(), 65544u);
  now += 1min;  // 3,660,037 ms in all
  EXPECT_EQ(clock.Ticks(), 66636u);
  now += 500us;  // the part of a millisecond does not count yet
  EXPECT_EQ(clock.Ticks(), 66636u);
}

TEST(TickClock, TicksReturnToZeroAtMidnight) {
  using namespace std::chrono_literals;
  std::chrono::steady_clock::time_point now{};
  const platform::TickClock clock(86'399'990, [&now] { return now; });
  EXPECT_EQ(clock.Ticks(), 1573039u);
  EXPECT_EQ(clock.MillisecondsToNextTick(), 10);
  now += 10ms;
  EXPECT_EQ(clock.Ticks(), 0u);
  now += 55ms;
  EXPECT_EQ(clock.Ticks(), 1u);
}

// The clock on the steady clock starts at the local time of day.
TEST(TickClock, TheHostClockStartsAtTheTimeOfDay) {
  const std::time_t seconds = std::time(nullptr);
  std::tm local{};
  localtime_r(&seconds, &local);
  const int64_t since_midnight_s = (local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec;
  const platform::TickClock clock;
  const int64_t ticks = clock.Ticks();
  // Within five seconds (91 ticks), unless midnight passes in between.
  const int64_t expected = platform::TickClock::TicksAt(since_midnight_s * 1000);
  if (ticks >= expected) {
    EXPECT_LE(ticks - expected, 91) << "ticks " << ticks << ", expected " << expected;
  }
  EXPECT_GE(clock.MillisecondsToNextTick(), 1);
  EXPECT_LE(clock.MillisecondsToNextTick(), 55);
}

}  // namespace
