/*
 * Checks that the tick count starts again from zero at the end of a day and that elapsed times
 * stay right across that point.
 */
#include <gtest/gtest.h>

#include "tests/support/TestKernel.h"

namespace {

using testing_support::TestKernel;
using testing_support::TestOptions;

TEST(Clock, ElapsedTicksSurviveMidnight) {
  EXPECT_EQ(vexo::ElapsedTicks(100, 150), 50u);
  EXPECT_EQ(vexo::ElapsedTicks(150, 150), 0u);
  // Ten ticks to the end of the day and five after it make 15, where a plain subtraction would
  // not.
  EXPECT_EQ(vexo::ElapsedTicks(platform::kTicksPerDay - 10, 5), 15u);
  EXPECT_EQ(vexo::ElapsedTicks(platform::kTicksPerDay - 1, 0), 1u);
}

TEST(Clock, TicksReturnToZeroAtMidnight) {
  TestOptions options;
  options.start_ticks = platform::kTicksPerDay - 2;
  TestKernel tk(options);
  const uint32_t before = vexo::ReadTicks(tk.k);
  ASSERT_GE(before, platform::kTicksPerDay - 2);
  // A read takes a millisecond of the machine's time: two ticks are about
  // 110 reads.
  constexpr int kReads = 10'000;
  uint32_t now = before;
  // The limit on reads turns a clock that never returns to zero into a failure instead of an
  // endless loop.
  for (int read = 0; read < kReads && now >= before; ++read) now = vexo::ReadTicks(tk.k);
  ASSERT_LT(now, before) << "the clock did not return to zero within " << kReads << " reads";
  EXPECT_EQ(now, 0u);
  EXPECT_LE(vexo::ElapsedTicks(before, now), 2u);
}

}  // namespace
