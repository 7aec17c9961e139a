// When a backend's reads wait for the host, and for how long.
#include <gtest/gtest.h>

#include "platform/IdleWaits.h"

namespace {

using platform::IdleWaits;

// Makes reads without news until one should wait; the reads it took.
int ReadsUntilWait(IdleWaits& waits) {
  int reads = 1;
  while (!waits.ShouldWait(false)) ++reads;
  return reads;
}

TEST(IdleWaits, AReadWaitsOnlyAfterARunOfReadsWithoutNews) {
  IdleWaits waits;
  EXPECT_EQ(ReadsUntilWait(waits), IdleWaits::kIdleReadsBeforeWait);
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(waits.ShouldWait(true));
  EXPECT_FALSE(waits.ShouldWait(false));
  EXPECT_FALSE(waits.ShouldWait(true));  // news starts the run again
  EXPECT_EQ(ReadsUntilWait(waits), IdleWaits::kIdleReadsBeforeWait);
}

TEST(IdleWaits, QuietWaitsDoubleUpToTheLongestAndNewsMakesThemShortAgain) {
  IdleWaits waits;
  std::vector<int> timeouts;
  for (int i = 0; i < 12; ++i) {
    ReadsUntilWait(waits);
    timeouts.push_back(waits.Timeout(10000));
    waits.Waited(false);
  }
  EXPECT_EQ(timeouts, (std::vector<int>{1, 2, 4, 8, 16, 32, 64, 128, 256, 500, 500, 500}));
  waits.Waited(true);  // an event ended the wait
  EXPECT_EQ(waits.Timeout(10000), IdleWaits::kFirstWaitMs);
  waits.Waited(false);
  waits.ShouldWait(true);
  EXPECT_EQ(waits.Timeout(10000), IdleWaits::kFirstWaitMs);
}

TEST(IdleWaits, WhileTheProgramReadsTheClockAWaitEndsAtTheNextTick) {
  IdleWaits waits;
  for (int i = 0; i < 12; ++i) waits.Waited(false);
  waits.ClockRead();
  EXPECT_EQ(waits.Timeout(30), 30);
  EXPECT_EQ(waits.Timeout(0), 1);  // a tick due now still waits a millisecond
  waits.Waited(false);
  EXPECT_EQ(waits.Timeout(30), IdleWaits::kLongestWaitMs);  // until it reads the clock again
}

}  // namespace
