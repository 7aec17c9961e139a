// Preloaded into the program by a test: SIGTERM arrives the moment the
// program opens a file whose path ends with $DMPSETUP_SIGNAL_AT_OPEN, takes
// a lock with flock when $DMPSETUP_SIGNAL_AT_FLOCK is set, or makes its
// $DMPSETUP_SIGNAL_AT_SEND'th call of send; once. The signal is sent to the
// process, as one from outside is: a thread that holds signals (the CUPS
// requests' helper) passes it to one that does not.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool raised = false;

void RaiseAtOpen(const char* path) {
  const char* suffix = getenv("DMPSETUP_SIGNAL_AT_OPEN");
  if (raised || !suffix || !*suffix || !path) return;
  const size_t length = strlen(path), wanted = strlen(suffix);
  if (length >= wanted && strcmp(path + length - wanted, suffix) == 0) {
    raised = true;
    kill(getpid(), SIGTERM);
  }
}

// The real open of the name `name`, after the signal where it is due.
int OpenAfterSignal(const char* name, const char* path, int flags, va_list arguments) {
  const mode_t mode =
      (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
  RaiseAtOpen(path);
  return reinterpret_cast<int (*)(const char*, int, ...)>(dlsym(RTLD_NEXT, name))(path, flags, mode);
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const int fd = OpenAfterSignal("open", path, flags, arguments);
  va_end(arguments);
  return fd;
}

extern "C" int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const int fd = OpenAfterSignal("open64", path, flags, arguments);
  va_end(arguments);
  return fd;
}

// The function's name is that of fcntl.h's record too.
#pragma GCC diagnostic ignored "-Wshadow"
extern "C" int flock(int fd, int operation) {
  static const auto real = reinterpret_cast<int (*)(int, int)>(dlsym(RTLD_NEXT, "flock"));
  if (!raised && getenv("DMPSETUP_SIGNAL_AT_FLOCK")) {
    raised = true;
    kill(getpid(), SIGTERM);
  }
  return real(fd, operation);
}

extern "C" ssize_t send(int fd, const void* bytes, size_t size, int flags) {
  static const auto real =
      reinterpret_cast<ssize_t (*)(int, const void*, size_t, int)>(dlsym(RTLD_NEXT, "send"));
  static int calls = 0;
  const char* at = getenv("DMPSETUP_SIGNAL_AT_SEND");
  if (!raised && at && ++calls == atoi(at)) {
    raised = true;
    kill(getpid(), SIGTERM);
  }
  return real(fd, bytes, size, flags);
}
