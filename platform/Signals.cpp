#include "platform/Signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

volatile sig_atomic_t arrived = 0;
int self_pipe[2] = {-1, -1};

void NoteSignal(int number) {
  if (arrived == 0) arrived = number;
  const int saved_errno = errno;
  const char byte = 1;
  // The pipe is non-blocking: once full, it is readable anyway.
  [[maybe_unused]] const ssize_t written = write(self_pipe[1], &byte, 1);
  errno = saved_errno;
}

}  // namespace

void CatchTerminationSignals() {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(SIGCHLD, &default_action, nullptr);

  if (self_pipe[0] < 0 && pipe2(self_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction catching {};
  catching.sa_handler = NoteSignal;
  sigemptyset(&catching.sa_mask);
  // Interrupted calls fail with EINTR, so that a wait in progress ends.
  catching.sa_flags = 0;
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction inherited {};
    sigaction(number, nullptr, &inherited);
    if (inherited.sa_handler != SIG_IGN) sigaction(number, &catching, nullptr);
  }
}

void ThrowIfInterrupted() {
  if (arrived != 0) throw Interrupted{arrived};
}

int InterruptionDescriptor() { return self_pipe[0]; }

}  // namespace platform
