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

// The pipe's ends are kept off the standard descriptors, which a program
// started with one of them closed would otherwise give it.
bool OpenSelfPipe() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  for (int i = 0; i < 2; ++i) {
    self_pipe[i] = ends[i] > STDERR_FILENO ? ends[i] : fcntl(ends[i], F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (ends[i] != self_pipe[i]) close(ends[i]);
  }
  if (self_pipe[0] >= 0 && self_pipe[1] >= 0) return true;
  for (int& end : self_pipe) {
    if (end >= 0) close(end);
    end = -1;
  }
  return false;
}

}  // namespace

void CatchTerminationSignals() {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(SIGCHLD, &default_action, nullptr);

  if (self_pipe[0] < 0 && !OpenSelfPipe()) return;
  struct sigaction catching {};
  catching.sa_handler = NoteSignal;
  sigemptyset(&catching.sa_mask);
  // Interrupted calls fail with EINTR, so that a wait in progress ends.
  catching.sa_flags = 0;
  for (const int number : kTerminationSignals) {
    struct sigaction inherited {};
    sigaction(number, nullptr, &inherited);
    if (inherited.sa_handler != SIG_IGN) sigaction(number, &catching, nullptr);
  }
}

int ArrivedSignal() { return arrived; }

void ThrowIfInterrupted() {
  if (arrived != 0) throw Interrupted{arrived};
}

bool InterruptedCall(int error) {
  ThrowIfInterrupted();
  return error == EINTR;
}

int InterruptionDescriptor() { return self_pipe[0]; }

}  // namespace platform
