#include "platform/TickClock.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "platform/Platform.h"

namespace platform {

namespace {

constexpr int64_t kMillisecondsPerDay = 86'400'000;

int64_t LocalMillisecondsSinceMidnight() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto fraction = std::chrono::duration_cast<std::chrono::milliseconds>(
                            now - std::chrono::system_clock::from_time_t(seconds))
                            .count();
  return ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * int64_t{1000} + fraction;
}

}  // namespace

// The time of day is read once; from then on the clock runs on the monotonic
// source, so setting the host's clock does not make the ticks jump.
TickClock::TickClock()
    : TickClock(LocalMillisecondsSinceMidnight(), [] { return std::chrono::steady_clock::now(); }) {}

TickClock::TickClock(int64_t start_since_midnight_ms, Source source)
    : source_(std::move(source)), start_(source_()), start_since_midnight_ms_(start_since_midnight_ms) {}

uint32_t TickClock::TicksAt(int64_t milliseconds_since_midnight) {
  const int64_t ms = milliseconds_since_midnight % kMillisecondsPerDay;
  return static_cast<uint32_t>(ms * kTicksPerDay / kMillisecondsPerDay);
}

int64_t TickClock::MillisecondsSinceMidnight() const {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(source_() - start_).count();
  return (start_since_midnight_ms_ + elapsed) % kMillisecondsPerDay;
}

uint32_t TickClock::Ticks() const { return TicksAt(MillisecondsSinceMidnight()); }

int TickClock::MillisecondsToNextTick() const {
  const int64_t now = MillisecondsSinceMidnight();
  const int64_t next_tick = TicksAt(now) + int64_t{1};
  // The first millisecond at which the count reaches next_tick.
  const int64_t at = (next_tick * kMillisecondsPerDay + kTicksPerDay - 1) / kTicksPerDay;
  return static_cast<int>(std::max<int64_t>(1, at - now));
}

}  // namespace platform
