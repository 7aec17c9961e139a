// Tick clock: PC clock ticks since local midnight, from a monotonic source.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace platform {

class TickClock {
 public:
  using Source = std::function<std::chrono::steady_clock::time_point()>;
  // On the steady clock, from the local time of day now.
  TickClock();
  // On the source given, from that time of day (tests).
  TickClock(int64_t start_since_midnight_ms, Source source);
  uint32_t Ticks() const;
  // Milliseconds until the tick count next rises (at least 1).
  int MillisecondsToNextTick() const;
  // The tick count at a time of day.
  static uint32_t TicksAt(int64_t milliseconds_since_midnight);

 private:
  int64_t MillisecondsSinceMidnight() const;
  Source source_;
  std::chrono::steady_clock::time_point start_;
  int64_t start_since_midnight_ms_ = 0;
};

}  // namespace platform
