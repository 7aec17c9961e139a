#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/PrinterWait.h"

extern char** environ;

namespace platform::posix {

namespace {

// How long a command has to end after SIGTERM before it gets SIGKILL.
constexpr int kGraceMs = 500;
constexpr int kLookEveryMs = 20;

void Pause(int milliseconds) {
  const timespec pause{0, milliseconds * 1'000'000L};
  nanosleep(&pause, nullptr);
}

// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void RunChild(char* const* argv, int input, int report, pid_t parent) {
  setpgid(0, 0);
  // Should the program die without ending the command, the command goes too.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(127);
  // The writes hold SIGPIPE back; the command gets the signals as a
  // command started from a shell does.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGPIPE, SIG_DFL);
  // Standard output carries the text screen (or the printer bytes for "-").
  if (dup2(input, STDIN_FILENO) < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) _exit(127);
  execve(argv[0], argv, environ);
  const int error = errno;
  [[maybe_unused]] const ssize_t written = write(report, &error, sizeof error);
  _exit(127);
}

}  // namespace

PrinterCommand::PrinterCommand(const std::vector<std::string>& argv, int input) {
  std::vector<std::string> words = argv;
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  // The child reports a failed exec through a pipe that the exec closes.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    start_error_ = errno;
    return;
  }
  // What the command starts and leaves behind becomes the program's own
  // child when the command ends, so that End can reap it too.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) RunChild(pointers.data(), input, report[1], parent);
  close(report[1]);
  if (pid_ < 0) {
    start_error_ = errno;
    close(report[0]);
    return;
  }
  setpgid(pid_, pid_);  // also here, so that End never finds it unset
  int error = 0;
  ssize_t got;
  while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (got == sizeof error) {
    start_error_ = error;
    End();
    return;
  }
  // Through syscall: the C library of some systems has no usable wrapper.
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
}

PrinterCommand::~PrinterCommand() {
  End();
  if (pidfd_ >= 0) close(pidfd_);
}

bool PrinterCommand::Reaped(int& status) {
  if (reaped_) return true;
  const pid_t ended = waitpid(pid_, &status, WNOHANG);
  reaped_ = ended == pid_ || (ended < 0 && errno == ECHILD);
  return reaped_;
}

bool PrinterCommand::WaitForEnd(PrinterDeadline& deadline, PrinterDeadline::Outcome& outcome, int& status) {
  for (;;) {
    if (Reaped(status)) return true;
    // Without a pidfd the wait looks again every few milliseconds.
    pollfd ended{pidfd_, POLLIN, 0};
    outcome = deadline.Wait(std::span(&ended, pidfd_ >= 0 ? 1 : 0), pidfd_ >= 0 ? -1 : kLookEveryMs);
    if (outcome == PrinterDeadline::Outcome::kTimedOut || outcome == PrinterDeadline::Outcome::kAbandoned)
      return false;
  }
}

bool PrinterCommand::ReapGroup() {
  int status = 0;
  while (waitpid(-pid_, &status, WNOHANG) > 0) {
  }
  return kill(-pid_, 0) == 0;
}

void PrinterCommand::End() {
  if (pid_ <= 0) return;
  // What is left of the group: the command itself, or what it started.
  if (kill(-pid_, SIGTERM) == 0) {
    for (int waited = 0; waited < kGraceMs && ReapGroup(); waited += kLookEveryMs) Pause(kLookEveryMs);
    kill(-pid_, SIGKILL);
  }
  int status = 0;
  while (waitpid(-pid_, &status, 0) > 0 || errno == EINTR) {
  }
  reaped_ = true;
  pid_ = -1;
}

}  // namespace platform::posix
