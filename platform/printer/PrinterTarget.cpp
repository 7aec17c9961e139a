// Printer targets: a device or file path, opened for appending, standard
// output, a command (through /bin/sh -c) that gets the bytes on its
// standard input, or a CUPS queue (PrinterQueue.cpp). Every failure on the way (open,
// write, close, the command, the deadline) comes back as the run-time error
// number the user reads in the report, and is told on standard error.
#include <fcntl.h>
#include <linux/lp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <utility>

#include "platform/QuotedName.h"
#include "platform/Signals.h"
#include "platform/printer/CupsLibrary.h"
#include "platform/printer/PrinterTarget.h"
#include "platform/printer/PrinterQueue.h"
#include "platform/printer/PrinterWait.h"

namespace platform::printer {
namespace {

using Failure = Printer::Failure;
using Outcome = PrinterDeadline::Outcome;

// How often a FIFO that nothing reads is tried again.
constexpr int kLookForReaderMs = 50;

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

// Where the hint helps: the usual reasons a printer device is missing or
// closed to the user.
std::string_view HintFor(const std::string& path, int error) {
  if (error == ENOENT && path.starts_with("/dev/lp"))
    return "is the lp module loaded? a USB printer is /dev/usb/lp0, a CUPS queue --queue NAME";
  if (error == ENOENT && path.starts_with("/dev/usb/lp")) return "is the printer plugged in and switched on?";
  if ((error == EACCES || error == EPERM) && IsDevicePath(path)) return "is the user in the lp group?";
  return {};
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

// A descriptor the program shares (standard output) is non-blocking only
// while the printer writes to it.
class NonBlocking {
 public:
  explicit NonBlocking(int fd) : fd_(fd), flags_(fcntl(fd, F_GETFL)) {
    if (flags_ >= 0 && !(flags_ & O_NONBLOCK) && fcntl(fd_, F_SETFL, flags_ | O_NONBLOCK) != 0) error_ = errno;
  }
  // Why the descriptor could not be made non-blocking, or 0. Flags that
  // cannot be read are the write's to report.
  int error() const { return error_; }
  ~NonBlocking() {
    if (flags_ >= 0) fcntl(fd_, F_SETFL, flags_);
  }
  NonBlocking(const NonBlocking&) = delete;
  NonBlocking& operator=(const NonBlocking&) = delete;

 private:
  int fd_;
  int flags_;
  int error_ = 0;
};

// A descriptor closed however the write ends (a termination signal throws
// through it).
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes it now: 0, or -1 with errno.
  int Close() { return close(std::exchange(fd_, -1)); }

 private:
  int fd_;
};

// The parallel-port drivers answer LPGETSTATUS with the printer's status
// lines; any other device does not know the request and is not judged.
bool ReportsOutOfPaper(int fd) {
  int status = 0;
  return ioctl(fd, LPGETSTATUS, &status) == 0 && (status & LP_POUTPA) != 0;
}

// The end of a write to a descriptor, as the user reads it; `problem` is
// what the printer port reported when the write did not go through.
Attempt Judge(const WriteOutcome& outcome, const std::string& target, size_t size, bool device,
              const PrinterDeadline& deadline, const std::string& problem = {}) {
  const std::string reported = problem.empty() ? "" : "; the printer reports: " + problem;
  switch (outcome.kind) {
    case WriteOutcome::Kind::kWritten:
    case WriteOutcome::Kind::kReaderEnded:
      return {};
    case WriteOutcome::Kind::kFailed: {
      Attempt failed = Failed(FailureOf(outcome.error, device),
                              "cannot write to " + target + ": " + std::strerror(outcome.error) + reported);
      failed.detail = problem;
      return failed;
    }
    case WriteOutcome::Kind::kTimedOut:
      return TimedOut(target + " took " + std::to_string(outcome.written) + " of " + std::to_string(size) +
                          " bytes within " + Seconds(deadline.TimeoutMs()) + reported,
                      device);
    case WriteOutcome::Kind::kAbandoned:
      break;
  }
  return Abandoned(target, "", deadline.GivenUpBy());
}

// Opens the path without blocking; a FIFO that nothing reads yet is tried
// again until the deadline. Returns the descriptor, or -1 with `attempt`
// telling why.
int OpenPath(const std::string& path, PrinterDeadline& deadline, Attempt& attempt) {
  int flags = O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
  if (!IsDevicePath(path)) flags |= O_CREAT;
  struct stat info {};
  const bool fifo = stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
  for (;;) {
    const int fd = open(path.c_str(), flags, 0666);
    if (fd >= 0) return fd;
    const int error = errno;
    if (error == EINTR) continue;
    if (error != ENXIO || !fifo) {
      attempt = Failed(FailureOf(error, IsDevicePath(path)),
                       "cannot open " + Quoted(path) + ": " + std::strerror(error), HintFor(path, error));
      return -1;
    }
    const Outcome outcome = deadline.Wait({}, kLookForReaderMs);
    if (outcome == Outcome::kTimedOut) {
      attempt = TimedOut("nothing opened the FIFO " + Quoted(path) + " for reading within " +
                         Seconds(deadline.TimeoutMs()));
      return -1;
    }
    if (outcome == Outcome::kAbandoned) {
      attempt = Abandoned(Quoted(path), "", deadline.GivenUpBy());
      return -1;
    }
  }
}

Attempt WriteToPath(const std::string& path, std::span<const uint8_t> bytes, PrinterDeadline& deadline) {
  Attempt attempt;
  Descriptor fd(OpenPath(path, deadline, attempt));
  if (fd.get() < 0) return attempt;
  const std::string shown = Quoted(path);
  struct stat info {};
  const bool device = fstat(fd.get(), &info) == 0 && S_ISCHR(info.st_mode);
  if (device && ReportsOutOfPaper(fd.get())) {
    attempt = Failed(Failure::kOutOfPaper, "the printer at " + shown + " reports that it is out of paper", {},
                     PrinterTrouble::Kind::kOutOfPaper);
  } else {
    const WriteOutcome outcome = WriteUnderDeadline(fd.get(), bytes, deadline, -1, device);
    const bool held =
        outcome.kind == WriteOutcome::Kind::kFailed || outcome.kind == WriteOutcome::Kind::kTimedOut;
    attempt =
        Judge(outcome, shown, bytes.size(), device, deadline, device && held ? PortProblem(fd.get()) : "");
  }
  // Linux releases the descriptor even when close is interrupted.
  if (fd.Close() != 0 && attempt.failure == 0 && !attempt.abandoned && errno != EINTR)
    attempt = Failed(FailureOf(errno, device), "cannot close " + shown + ": " + std::strerror(errno));
  return attempt;
}

Attempt WriteToDescriptor(int fd, std::span<const uint8_t> bytes, PrinterDeadline& deadline) {
  const NonBlocking non_blocking(fd);
  if (non_blocking.error() != 0)
    return Failed(FailureOf(non_blocking.error(), false),
                  "cannot write to standard output: " + std::string(std::strerror(non_blocking.error())));
  return Judge(WriteUnderDeadline(fd, bytes, deadline), "standard output", bytes.size(), false, deadline);
}

// The command must take every byte and exit with status 0: a non-zero exit,
// an exit before reading everything, or a start that fails is a device
// fault; a command that has not taken the bytes and ended by the deadline
// is ended, and that is a device timeout.
Attempt WriteToCommand(const std::vector<std::string>& argv, const std::string& shown,
                       std::span<const uint8_t> bytes, PrinterDeadline& deadline) {
  const std::string target = "the printer command " + Quoted(shown);
  const auto fault = [&](const std::string& why) {
    Attempt failed = Failed(Failure::kDeviceFault, target + " " + why, {}, PrinterTrouble::Kind::kCommandFailed);
    failed.detail = why;
    return failed;
  };
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return fault(std::string("could not start: ") + std::strerror(errno));
  const Descriptor read_end(ends[0]);
  Descriptor write_end(ends[1]);
  // Only the program's end: the command's standard input stays blocking. A
  // blocking write would not keep the deadline.
  if (fcntl(write_end.get(), F_SETFL, O_NONBLOCK) != 0)
    return fault(std::string("could not start: ") + std::strerror(errno));
  // The program keeps a read end of its own, so a command that ends early
  // never raises SIGPIPE; what it left unread shows in FIONREAD.
  PrinterCommand command(argv, read_end.get());
  if (command.start_error() != 0)
    return fault(std::string("could not start: ") + std::strerror(command.start_error()));
  const WriteOutcome fed = WriteUnderDeadline(write_end.get(), bytes, deadline, command.ended_descriptor());
  write_end.Close();
  Outcome outcome = fed.kind == WriteOutcome::Kind::kAbandoned  ? Outcome::kAbandoned
                    : fed.kind == WriteOutcome::Kind::kTimedOut ? Outcome::kTimedOut
                                                                : Outcome::kReady;
  int status = 0;
  if (outcome == Outcome::kReady) command.WaitForEnd(deadline, outcome, status);
  Attempt attempt;
  int unread = 0;
  if (outcome == Outcome::kAbandoned) {
    attempt = Abandoned(target, ", and the command was ended", deadline.GivenUpBy());
  } else if (outcome == Outcome::kTimedOut) {
    attempt = TimedOut(target + " had not taken the bytes and ended within " + Seconds(deadline.TimeoutMs()) +
                       ", so it was ended");
  } else if (WIFSIGNALED(status)) {
    attempt = fault("was ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
                    strsignal(WTERMSIG(status)) + ")");
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    attempt = fault("ended with status " + std::to_string(WEXITSTATUS(status)));
  } else if (fed.kind != WriteOutcome::Kind::kWritten || ioctl(read_end.get(), FIONREAD, &unread) != 0 ||
             unread != 0) {
    attempt = fault("ended without reading all " + std::to_string(bytes.size()) + " bytes");
  }
  return attempt;
}

}  // namespace

PrinterTarget::PrinterTarget(std::string target, std::string queue, Settings settings)
    : target_(std::move(target)), queue_(std::move(queue)), settings_(settings) {}

PrinterTarget::PrinterTarget(std::string target, Settings settings)
    : PrinterTarget(std::move(target), {}, settings) {}

PrinterTarget PrinterTarget::Queue(const std::string& name, Settings settings) {
  return PrinterTarget({}, name, settings);
}

Attempt PrinterTarget::Once(std::span<const uint8_t> bytes) {
  PrinterDeadline deadline(settings_.timeout_ms, settings_.waiter);
  Attempt attempt;
  if (!queue_.empty()) {
    const std::string problem = CupsLibraryProblem();
    attempt = problem.empty() ? SendToQueue(queue_, bytes, deadline)
                              : Failed(Failure::kDeviceUnavailable,
                                       "cannot send to the CUPS queue " + Quoted(queue_) + ": " + problem,
                                       "the package libcups2 has it");
  } else if (target_.starts_with('|')) {
    attempt = WriteToCommand({"/bin/sh", "-c", target_.substr(1)}, target_.substr(1), bytes, deadline);
  } else if (target_ == "-") {
    attempt = WriteToDescriptor(settings_.standard_output, bytes, deadline);
  } else {
    attempt = WriteToPath(target_, bytes, deadline);
  }
  // A deadline that passed while the printer reported something: that is
  // the trouble to tell.
  if (attempt.failure != 0 && attempt.detail.empty()) attempt.detail = deadline.Reported();
  return attempt;
}

int PrinterTarget::Write(std::span<const uint8_t> bytes) {
  // A termination signal that arrived before the write ends the run with
  // nothing sent.
  ThrowIfInterrupted();
  const WriteSignalsHeld held;
  for (;;) {
    const Attempt attempt = Once(bytes);
    if (attempt.failure == 0 && !attempt.abandoned) return 0;
    const PrinterTrouble trouble = TroubleOf(attempt, settings_.timeout_ms);
    if (attempt.failure != 0 && settings_.waiter) settings_.waiter->PrintingFailed(ShortReason(attempt, trouble, target_));
    // A window closed, or its display lost, while the printer waited ends
    // the run: there is no window left to ask in.
    const bool closed = attempt.abandoned && (attempt.given_up_by == WaitEnd::kClosed ||
                                              attempt.given_up_by == WaitEnd::kDisplayLost);
    if (!closed && settings_.trouble && settings_.trouble->Retry(trouble)) continue;
    std::cerr << "dmpsetup: " << attempt.message << '\n' << std::flush;
    if (attempt.abandoned) throw PrinterAbandoned{};
    return attempt.failure;
  }
}

}  // namespace platform::printer
