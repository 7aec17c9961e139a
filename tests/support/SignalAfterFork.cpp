// Preloaded into the program by a test: every child the program forks gets
// SIGTERM the moment fork returns in it, before it has done anything of its
// own.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

extern "C" pid_t fork() {
  static const auto real_fork = reinterpret_cast<pid_t (*)()>(dlsym(RTLD_NEXT, "fork"));
  const pid_t pid = real_fork();
  if (pid == 0) raise(SIGTERM);
  return pid;
}
