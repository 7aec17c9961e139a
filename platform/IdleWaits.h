// When a backend's input and clock reads wait for the host's events, and for
// how long, so that a polling program never spins. A read waits after
// kIdleReadsBeforeWait reads in a row found nothing new. Reads that find
// nothing are also what a program makes on its way from an input to what it
// draws for it, so the first wait after news is short and each quiet one
// doubles, up to kLongestWaitMs; while the program reads the clock, a wait
// ends when the next tick is due.
#pragma once

namespace platform {

class IdleWaits {
 public:
  static constexpr int kIdleReadsBeforeWait = 4;
  static constexpr int kFirstWaitMs = 1;
  static constexpr int kLongestWaitMs = 500;

  // Counts a read; true when it should wait now.
  bool ShouldWait(bool news);
  // The program read the clock.
  void ClockRead() { watching_clock_ = true; }
  // The longest the wait may take, given the time to the next clock tick.
  int Timeout(int ms_to_next_tick) const;
  // The wait is over; woke: an event ended it.
  void Waited(bool woke);

 private:
  int idle_reads_ = 0;
  int quiet_wait_ms_ = kFirstWaitMs;
  bool watching_clock_ = false;  // since the last wait
};

}  // namespace platform
