/*
 * Writes bytes to a printer within a time limit. WriteUnderDeadline writes until the descriptor
 * would block, then PrinterDeadline::Wait polls in slices, between which it looks for an
 * interruption, serves the waiter and checks the limit. The limit runs from the deadline's
 * construction, so successive waits share it. The descriptor must be non-blocking, or the write
 * itself would block outside the limit.
 */
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/Signals.h"
#include "platform/printer/PrinterWait.h"

namespace platform::printer {

namespace {

// How often a waiting printer lets the machine serve its window: well
// within a frame of a repaint request or a click on the close button.
constexpr int kServeEveryMs = 20;
// How often a printer port that holds the bytes is asked what is wrong.
constexpr int kLookAtPortMs = 200;

}  // namespace

PrinterDeadline::PrinterDeadline(int timeout_ms, PrinterWaiter* waiter)
    : timeout_ms_(timeout_ms), waiter_(waiter), start_(std::chrono::steady_clock::now()) {}

// Runs on an exception from Wait too, so the waiter must outlive the deadline.
PrinterDeadline::~PrinterDeadline() {
  if (waiter_) waiter_->PrintingDone();
}

int PrinterDeadline::ElapsedMs() const {
  const auto elapsed = std::chrono::steady_clock::now() - start_;
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

// -1 stands for no limit; a spent limit gives 0, never a negative number.
int PrinterDeadline::LeftMs() const {
  if (timeout_ms_ <= 0) return -1;
  return std::max(0, timeout_ms_ - ElapsedMs());
}

// Only a change reaches the waiter; a problem that clears arrives as an empty string.
void PrinterDeadline::Report(const std::string& what) {
  if (what == reported_) return;
  reported_ = what;
  if (waiter_) waiter_->PrinterReports(what);
}

PrinterDeadline::Outcome PrinterDeadline::Wait(std::span<pollfd> waits, int most_ms) {
  std::vector<pollfd> all(waits.begin(), waits.end());
  if (const int interruption = InterruptionDescriptor(); interruption >= 0)
    all.push_back({interruption, POLLIN, 0});
  const int begun = ElapsedMs();
  for (;;) {
    // These checks precede the poll, so a spent limit ends the wait even when a descriptor is
    // ready.
    ThrowIfInterrupted();
    const int elapsed = ElapsedMs();
    if (waiter_ && !waiter_->ServeWhilePrinting(elapsed)) return Outcome::kAbandoned;
    if (timeout_ms_ > 0 && elapsed >= timeout_ms_) return Outcome::kTimedOut;
    // With a limit of 5000 ms, 4900 elapsed and most_ms 200 just begun, the slice is 100, then 20
    // if there is a waiter.
    int slice = timeout_ms_ > 0 ? timeout_ms_ - elapsed : -1;
    if (most_ms >= 0) {
      const int left = most_ms - (elapsed - begun);
      if (left <= 0) return Outcome::kPaused;
      slice = slice < 0 ? left : std::min(slice, left);
    }
    if (waiter_) slice = slice < 0 ? kServeEveryMs : std::min(slice, kServeEveryMs);
    for (pollfd& wait : all) wait.revents = 0;
    const int ready = poll(all.data(), all.size(), slice);
    // A poll that cannot wait leaves the judgement to the next write.
    if (ready < 0 && errno != EINTR) return Outcome::kReady;
    for (size_t i = 0; i < waits.size(); ++i) waits[i].revents = all[i].revents;
    // The interruption descriptor is not in `waits`: its readiness only ends the poll, and the
    // next turn throws.
    if (std::ranges::any_of(waits, [](const pollfd& wait) { return wait.revents != 0; }))
      return Outcome::kReady;
  }
}

WriteOutcome WriteUnderDeadline(int fd, std::span<const uint8_t> bytes, PrinterDeadline& deadline, int ended,
                                bool port) {
  WriteOutcome outcome;
  while (outcome.written < bytes.size()) {
    const ssize_t written = write(fd, bytes.data() + outcome.written, bytes.size() - outcome.written);
    if (written >= 0) {
      outcome.written += static_cast<size_t>(written);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) {
      outcome.kind = WriteOutcome::Kind::kFailed;
      outcome.error = errno;
      return outcome;
    }
    if (port) deadline.Report(PortProblem(fd));
    pollfd waits[2] = {{fd, POLLOUT, 0}, {ended, POLLIN, 0}};
    // For a port the wait pauses after kLookAtPortMs, and the loop tries the write and asks the
    // port again.
    switch (deadline.Wait(std::span(waits, ended >= 0 ? 2 : 1), port ? kLookAtPortMs : -1)) {
      case PrinterDeadline::Outcome::kTimedOut:
        outcome.kind = WriteOutcome::Kind::kTimedOut;
        return outcome;
      case PrinterDeadline::Outcome::kAbandoned:
        outcome.kind = WriteOutcome::Kind::kAbandoned;
        return outcome;
      default:
        break;
    }
    if (ended >= 0 && (waits[1].revents & POLLIN)) {
      outcome.kind = WriteOutcome::Kind::kReaderEnded;
      return outcome;
    }
  }
  return outcome;
}

}  // namespace platform::printer
