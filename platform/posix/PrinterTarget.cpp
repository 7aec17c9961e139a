// Printer targets: a device or file path, opened for appending, or a command
// run through /bin/sh -c that gets the bytes on its standard input. Every
// failure on the way (open, write, close, the command) comes back as the
// run-time error number the user reads in the report.
#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/posix/Posix.h"

extern char** environ;

namespace platform::posix {
namespace {

using Failure = Printer::Failure;

// Device nodes are never created: a missing /dev/lp0 is a missing printer,
// not a file to be made.
bool IsDevicePath(std::string_view path) { return path.starts_with("/dev/"); }

// What an errno of the open, write or close means to the user. The printer
// drivers (lp, usblp) answer ENOSPC when the paper has run out.
int FailureOf(int error, bool device) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case EISDIR:
    case ENXIO:
    case ENODEV:
    case EBUSY:
      return Failure::kDeviceUnavailable;
    case EACCES:
    case EPERM:
    case EROFS:
      return Failure::kPermissionDenied;
    case ENOSPC:
      return device ? Failure::kOutOfPaper : Failure::kDeviceIoError;
    case EIO:
    case EFBIG:
    case EDQUOT:
      return Failure::kDeviceIoError;
    default:
      return Failure::kDeviceFault;
  }
}

// Keeps SIGPIPE and SIGXFSZ from this thread while a target is written, so
// that a reader that went away shows as EPIPE, and a file that reached the
// file size limit as EFBIG, instead of ending the program; a signal raised
// meanwhile is taken off before the mask is restored.
class WriteSignalsHeld {
 public:
  WriteSignalsHeld() {
    sigemptyset(&held_);
    sigaddset(&held_, SIGPIPE);
    sigaddset(&held_, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &held_, &previous_);
  }
  ~WriteSignalsHeld() {
    const timespec no_wait{};
    while (sigtimedwait(&held_, nullptr, &no_wait) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  WriteSignalsHeld(const WriteSignalsHeld&) = delete;
  WriteSignalsHeld& operator=(const WriteSignalsHeld&) = delete;

 private:
  sigset_t held_;
  sigset_t previous_;
};

// Writes every byte, continuing partial writes and interrupted calls.
// Returns 0 or the errno of the failed write.
int WriteAll(int fd, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes = bytes.subspan(static_cast<size_t>(written));
  }
  return 0;
}

// The parallel-port drivers answer LPGETSTATUS with the printer's status
// lines; any other device does not know the request and is not judged.
bool ReportsOutOfPaper(int fd) {
  int status = 0;
  return ioctl(fd, LPGETSTATUS, &status) == 0 && (status & LP_POUTPA) != 0;
}

int WriteToPath(const std::string& path, std::span<const uint8_t> bytes) {
  int flags = O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC;
  if (!IsDevicePath(path)) flags |= O_CREAT;
  const int fd = open(path.c_str(), flags, 0666);
  if (fd < 0) return FailureOf(errno, IsDevicePath(path));

  struct stat info {};
  const bool device = fstat(fd, &info) == 0 && S_ISCHR(info.st_mode);
  int failure = 0;
  if (device && ReportsOutOfPaper(fd)) {
    failure = Failure::kOutOfPaper;
  } else if (const int error = WriteAll(fd, bytes); error != 0) {
    failure = FailureOf(error, device);
  }
  // Linux releases the descriptor even when close is interrupted.
  if (close(fd) != 0 && failure == 0 && errno != EINTR) failure = FailureOf(errno, device);
  return failure;
}

// Whether the child has ended, without reaping it.
bool ChildEnded(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
}

// Feeds the bytes into the command's pipe. The write end is non-blocking and
// the parent holds a read end of its own, so a command that ends early never
// raises SIGPIPE and never leaves the writer blocked: the wait wakes when the
// pipe has room or when the child ends (through its pidfd, or every 100 ms
// where pidfds are not available).
bool FeedCommand(int fd, pid_t pid, int pidfd, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written >= 0) {
      bytes = bytes.subspan(static_cast<size_t>(written));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return false;
    if (ChildEnded(pid)) return false;
    pollfd waits[2] = {{fd, POLLOUT, 0}, {pidfd, POLLIN, 0}};
    if (poll(waits, 2, pidfd >= 0 ? -1 : 100) < 0 && errno != EINTR) return false;
  }
  return true;
}

int WaitForExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

// Starts /bin/sh -c COMMAND with its standard input on `input` and its
// standard output on our standard error (standard output carries the text
// screen). Returns the child's pid, or -1.
pid_t StartCommand(const std::string& command, int input) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, pipe_signal;
  sigemptyset(&none);
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &pipe_signal);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  char shell[] = "sh", option[] = "-c";
  std::string text = command;
  char* arguments[] = {shell, option, text.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, "/bin/sh", &actions, &attributes, arguments, environ) != 0) pid = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The command must take every byte and exit with status 0: a non-zero exit,
// an exit before reading everything, or a start that fails is a device fault.
int WriteToCommand(const std::string& command, std::span<const uint8_t> bytes) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return Failure::kDeviceFault;
  const int read_end = ends[0], write_end = ends[1];
  const pid_t pid = StartCommand(command, read_end);
  if (pid < 0) {
    close(read_end);
    close(write_end);
    return Failure::kDeviceFault;
  }
  // Through syscall: the C library of some systems has no usable wrapper.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  fcntl(write_end, F_SETFL, O_NONBLOCK);

  bool delivered = FeedCommand(write_end, pid, pidfd, bytes);
  close(write_end);
  const int status = WaitForExit(pid);
  delivered = delivered && status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  int unread = 0;
  delivered = delivered && ioctl(read_end, FIONREAD, &unread) == 0 && unread == 0;
  close(read_end);
  if (pidfd >= 0) close(pidfd);
  return delivered ? 0 : Failure::kDeviceFault;
}

}  // namespace

PrinterTarget::PrinterTarget(std::string target) : target_(std::move(target)) {}

int PrinterTarget::Write(std::span<const uint8_t> bytes) {
  const WriteSignalsHeld held;
  if (target_.starts_with('|')) return WriteToCommand(target_.substr(1), bytes);
  return WriteToPath(target_, bytes);
}

}  // namespace platform::posix
