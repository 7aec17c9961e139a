#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Signals.h"
#include "platform/printer/PrinterWait.h"

extern char** environ;

namespace platform::printer {

namespace {

// How long a command has to end after SIGTERM before it gets SIGKILL.
constexpr int kGraceMs = 500;
constexpr int kLookEveryMs = 20;

void Pause(int milliseconds) {
  const timespec pause{0, milliseconds * 1'000'000L};
  nanosleep(&pause, nullptr);
}

// Holds every signal in the calling thread while it lives, so that a child
// forked meanwhile starts with all of them held: none of the program's
// handlers can run in it before it has put them away.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// What follows runs in a child between fork and exec or _exit: only
// async-signal-safe calls.

// The termination signals the program catches go back to their default
// action; those it inherited as ignored stay ignored, as they would for a
// command started from the shell that started the program.
void DefaultTerminationSignals() {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  for (const int number : kTerminationSignals) {
    struct sigaction current {};
    sigaction(number, nullptr, &current);
    if (current.sa_handler != SIG_IGN) sigaction(number, &default_action, nullptr);
  }
}

[[noreturn]] void RunCommand(char* const* argv, int input, int report, pid_t parent) {
  setpgid(0, 0);
  // Should the program die without ending the command, the command goes too.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(127);
  DefaultTerminationSignals();
  // Then every signal is let through, SIGPIPE with its default action: the
  // command gets the signals as a command started from a shell does.
  signal(SIGPIPE, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Standard output carries the text screen (or the printer bytes for "-").
  if (dup2(input, STDIN_FILENO) < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) _exit(127);
  execve(argv[0], argv, environ);
  const int error = errno;
  [[maybe_unused]] const ssize_t written = write(report, &error, sizeof error);
  _exit(127);
}

// The watcher holds no descriptor of the program's: the command's input
// pipe among them would otherwise never reach its end.
void CloseEveryDescriptor() {
  if (close_range(0, ~0U, 0) == 0) return;
  rlimit limit{};
  const rlim_t open_most = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
  for (rlim_t fd = 0; fd < open_most && fd < 65536; ++fd) close(static_cast<int>(fd));
}

// A process of the program's own, outside the command's group, that ends the
// group as End does when the program has gone, however it ended (SIGKILL
// too): the parent-death signal reaches only the command's first process,
// not what a shell starts. All signals are held; SIGTERM, the parent-death
// signal, is taken with sigwaitinfo.
[[noreturn]] void WatchGroup(pid_t group, pid_t parent) {
  // In a group of its own, a SIGKILL sent to the program's group spares it.
  setpgid(0, 0);
  CloseEveryDescriptor();
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  // An ignored signal would never be pending to be taken.
  sigaction(SIGTERM, &default_action, nullptr);
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  sigset_t death;
  sigemptyset(&death);
  sigaddset(&death, SIGTERM);
  while (getppid() == parent) sigwaitinfo(&death, nullptr);
  if (kill(-group, SIGTERM) == 0) {
    for (int waited = 0; waited < kGraceMs && kill(-group, 0) == 0; waited += kLookEveryMs)
      Pause(kLookEveryMs);
    kill(-group, SIGKILL);
  }
  _exit(0);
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
  {
    const SignalsHeld held;
    pid_ = fork();
    if (pid_ == 0) RunCommand(pointers.data(), input, report[1], parent);
    if (pid_ > 0) {
      setpgid(pid_, pid_);  // also here, so that End and the watcher never find it unset
      watcher_ = fork();
      if (watcher_ == 0) WatchGroup(pid_, parent);
    }
  }
  close(report[1]);
  if (pid_ < 0) {
    start_error_ = errno;
    close(report[0]);
    return;
  }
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
  if (watcher_ > 0) {
    kill(watcher_, SIGKILL);
    while (waitpid(watcher_, &status, 0) < 0 && errno == EINTR) {
    }
    watcher_ = -1;
  }
}

}  // namespace platform::printer
