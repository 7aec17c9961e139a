// Preloaded into the program by a test: SIGTERM arrives the moment the
// program opens a file whose path ends with $DMPSETUP_SIGNAL_AT_OPEN, takes
// a lock with flock when $DMPSETUP_SIGNAL_AT_FLOCK is set, or makes its
// $DMPSETUP_SIGNAL_AT_SEND'th call of send; once.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>

namespace {

bool raised = false;

void RaiseAtOpen(const char* path) {
  const char* suffix = getenv("DMPSETUP_SIGNAL_AT_OPEN");
  if (raised || !suffix || !*suffix || !path) return;
  const size_t length = strlen(path), wanted = strlen(suffix);
  if (length >= wanted && strcmp(path + length - wanted, suffix) == 0) {
    raised = true;
    raise(SIGTERM);
  }
}

mode_t ModeOf(int flags, va_list arguments) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  static const auto real = reinterpret_cast<int (*)(const char*, int, ...)>(dlsym(RTLD_NEXT, "open"));
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  RaiseAtOpen(path);
  return real(path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
  static const auto real = reinterpret_cast<int (*)(const char*, int, ...)>(dlsym(RTLD_NEXT, "open64"));
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  RaiseAtOpen(path);
  return real(path, flags, mode);
}

// The function's name is that of fcntl.h's record too.
#pragma GCC diagnostic ignored "-Wshadow"
extern "C" int flock(int fd, int operation) {
  static const auto real = reinterpret_cast<int (*)(int, int)>(dlsym(RTLD_NEXT, "flock"));
  if (!raised && getenv("DMPSETUP_SIGNAL_AT_FLOCK")) {
    raised = true;
    raise(SIGTERM);
  }
  return real(fd, operation);
}

extern "C" ssize_t send(int fd, const void* bytes, size_t size, int flags) {
  static const auto real = reinterpret_cast<ssize_t (*)(int, const void*, size_t, int)>(dlsym(RTLD_NEXT, "send"));
  static int calls = 0;
  const char* at = getenv("DMPSETUP_SIGNAL_AT_SEND");
  if (!raised && at && ++calls == atoi(at)) {
    raised = true;
    raise(SIGTERM);
  }
  return real(fd, bytes, size, flags);
}
