/* A printer port where none exists, loaded with LD_PRELOAD: LPGETSTATUS on
 * the character device DMPSETUP_STAND_IN_PORT names answers the status
 * bits in DMPSETUP_STAND_IN_STATUS, as the lp and usblp drivers would.
 * Every other ioctl goes to the C library. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <linux/lp.h>
#include <stdarg.h>
#include <stdlib.h>
#include <sys/stat.h>

int ioctl(int fd, unsigned long request, ...) {
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  static int (*library_ioctl)(int, unsigned long, ...);
  if (!library_ioctl) library_ioctl = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
  const char* port = getenv("DMPSETUP_STAND_IN_PORT");
  const char* status = getenv("DMPSETUP_STAND_IN_STATUS");
  struct stat opened, named;
  if (request == LPGETSTATUS && port && status && fstat(fd, &opened) == 0 && stat(port, &named) == 0 &&
      S_ISCHR(opened.st_mode) && opened.st_rdev == named.st_rdev) {
    *(int*)argument = atoi(status);
    return 0;
  }
  return library_ioctl(fd, request, argument);
}
