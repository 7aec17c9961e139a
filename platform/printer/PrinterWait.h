// What the printer targets share: how one attempt ended, the deadline of
// one write and the waits under it, writing a non-blocking descriptor, and
// a printer command's process.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/printer/PrinterTarget.h"

namespace platform::printer {

// How one attempt ended: the failure (0 for none) and, for a failure or
// when the user gave up, the line that tells why; for a failure also the
// short reason a window shows ("error 68: cannot open /dev/lp0: ...").
struct Attempt {
  int failure = 0;
  std::string message;
  bool abandoned = false;
  std::string reason;
  // What the user can do about it; unsaid: judged from the failure.
  PrinterTrouble::Kind kind = PrinterTrouble::Kind::kUnsaid;
  // What the printer reported, how a command ended, how the wait ended.
  std::string detail;
  WaitEnd given_up_by = WaitEnd::kClosed;
};

// The trouble of a failed attempt, or of a wait given up, made with that
// deadline.
PrinterTrouble TroubleOf(const Attempt& attempt, int timeout_ms);
// The reason a window's title shows, "error 68: no printer at /dev/lp0":
// for a path or device `target` (empty for a queue) the trouble in a few
// words, else the attempt's own reason.
std::string ShortReason(const Attempt& attempt, const PrinterTrouble& trouble, const std::string& target);

// "(error N, meaning; hint)" closes the line of a failure.
Attempt Failed(int failure, const std::string& what, std::string_view hint = {},
               PrinterTrouble::Kind kind = PrinterTrouble::Kind::kUnsaid);
// "10 s", or "1500 ms" where the time is not whole seconds.
std::string Seconds(int milliseconds);
// `what` ends with the time it was given ("... within 10 s"); a device
// gets the hint about paper and line.
Attempt TimedOut(const std::string& what, bool device = false);
// The user gave up on `target` (`how`); `ended` tells what was done about it.
Attempt Abandoned(const std::string& target, std::string_view ended, WaitEnd how);

// What a printer port's status lines (LPGETSTATUS) say is wrong: "out of
// paper", "off line", "printer error" (joined with ", "), empty when
// nothing is.
std::string PortStatusProblem(int status);
// The problem the printer port on `fd` reports; empty when it reports none
// or the device is no printer port.
std::string PortProblem(int fd);

// The time one write may take. Every wait under it also wakes for a
// termination signal (and throws Interrupted), and, with a waiter, serves
// the machine every few milliseconds.
class PrinterDeadline {
 public:
  PrinterDeadline(int timeout_ms, PrinterWaiter* waiter);
  ~PrinterDeadline();
  PrinterDeadline(const PrinterDeadline&) = delete;
  PrinterDeadline& operator=(const PrinterDeadline&) = delete;

  enum class Outcome { kReady, kPaused, kTimedOut, kAbandoned };
  // Waits until one of `waits` is ready (kReady), `most_ms` has passed
  // (kPaused; -1 for no such limit), the deadline has passed (kTimedOut) or
  // the user gave up (kAbandoned).
  Outcome Wait(std::span<pollfd> waits, int most_ms = -1);
  int TimeoutMs() const { return timeout_ms_; }
  // Milliseconds left before the deadline; -1 without a deadline.
  int LeftMs() const;
  // Tells the waiter what the printer reports while it waits (empty:
  // nothing); said again only when it changes.
  void Report(const std::string& what);
  // What the printer reported last (empty: nothing).
  const std::string& Reported() const { return reported_; }
  // How the user gave up, after Wait said kAbandoned.
  WaitEnd GivenUpBy() const { return waiter_ ? waiter_->GivenUpBy() : WaitEnd::kClosed; }

 private:
  int ElapsedMs() const;
  int timeout_ms_;
  PrinterWaiter* waiter_;
  std::chrono::steady_clock::time_point start_;
  std::string reported_;
};

struct WriteOutcome {
  enum class Kind { kWritten, kFailed, kTimedOut, kAbandoned, kReaderEnded };
  Kind kind = Kind::kWritten;
  int error = 0;  // kFailed: the write's errno
  size_t written = 0;
};

// Writes every byte to a non-blocking descriptor, waiting for room under
// the deadline; `ended` (-1: none) is a descriptor that becomes readable
// when the reader has gone away (a command's pidfd). For a printer port,
// what it reports while the write waits is told to the deadline's waiter.
WriteOutcome WriteUnderDeadline(int fd, std::span<const uint8_t> bytes, PrinterDeadline& deadline,
                                int ended = -1, bool port = false);

// A command that reads the printer bytes on its standard input: argv[0] is
// the program's path. It runs below a keeper process of its own, and
// everything it starts is ended (SIGTERM, then SIGKILL) when this object
// goes away, also what left its process group or session; the keeper does
// the same when the program ends without ending it, even by SIGKILL. Made
// and ended on one thread: the parent-death signal follows the thread that
// forked.
class PrinterCommand {
 public:
  // Starts it with standard input on `input` and standard output on the
  // program's standard error; start_error() tells why it did not start.
  PrinterCommand(const std::vector<std::string>& argv, int input);
  ~PrinterCommand();
  PrinterCommand(const PrinterCommand&) = delete;
  PrinterCommand& operator=(const PrinterCommand&) = delete;

  int start_error() const { return start_error_; }
  // Readable when the command has ended.
  int ended_descriptor() const { return ended_; }
  // Waits under the deadline for the command to end; true with its wait
  // status when it did.
  bool WaitForEnd(PrinterDeadline& deadline, PrinterDeadline::Outcome& outcome, int& status);
  // Ends every process the command started that is left.
  void End();

 private:
  bool Reaped(int& status);
  pid_t keeper_ = -1;
  int ended_ = -1;  // the keeper writes the command's wait status here
  int status_ = 0;
  int start_error_ = 0;
  bool reaped_ = false;
};

}  // namespace platform::printer
