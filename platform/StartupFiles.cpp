/*
 * Reads a small file whole, or says in problem why it cannot. The checks run on the opened
 * descriptor rather than the path, so they concern the very file that is read. A termination
 * signal leaves by exception at several points instead of being reported as a problem.
 */
#include "platform/StartupFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Signals.h"

namespace platform {
namespace {

std::string KindProblem(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory, not a file";
  if (S_ISFIFO(mode)) return "a FIFO, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
  if (S_ISSOCK(mode)) return "a socket, not a regular file";
  return "not a regular file";
}

}  // namespace

std::string SizeShown(size_t bytes) {
  // 65536 gives "64 KB", while 1000, not a multiple of 1024, gives "1000 bytes".
  return bytes % 1024 == 0 ? std::to_string(bytes / 1024) + " KB" : std::to_string(bytes) + " bytes";
}

StartupFile ReadStartupFile(const std::filesystem::path& file, size_t limit) {
  ThrowIfInterrupted();
  StartupFile read;
  // Non-blocking: the open of a FIFO or a device waits for nothing.
  const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    ThrowIfInterrupted();
    // Only ENOENT counts as no file; any other failure, such as denied permission, is a file found
    // with a problem.
    read.found = error != ENOENT;
    if (read.found) read.problem = std::strerror(error);
    return read;
  }
  // Closes the descriptor on every return below and when ThrowIfInterrupted throws.
  const struct Closing {
    int fd;
    ~Closing() { close(fd); }
  } closing{fd};
  read.found = true;
  if (fstat(fd, &read.info) != 0) {
    read.problem = std::strerror(errno);
    return read;
  }
  if (!S_ISREG(read.info.st_mode)) {
    read.problem = KindProblem(read.info.st_mode);
    return read;
  }
  const std::string too_large = "larger than " + SizeShown(limit);
  // The size a file system states; files such as sysfs's state a page and
  // hold less, so the reading keeps the limit too.
  if (read.info.st_size > static_cast<off_t>(limit) && read.info.st_size != sysconf(_SC_PAGESIZE)) {
    read.problem = too_large;
    return read;
  }
  char buffer[4096];
  for (;;) {
    ThrowIfInterrupted();
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (InterruptedCall(errno)) continue;
      read.problem = std::strerror(errno);
      read.text.clear();
      return read;
    }
    // Tested before appending, so text never outgrows the limit; a file of exactly limit bytes
    // passes.
    if (read.text.size() + static_cast<size_t>(got) > limit) {
      read.problem = too_large;
      read.text.clear();
      return read;
    }
    read.text.append(buffer, static_cast<size_t>(got));
  }
  ThrowIfInterrupted();
  return read;
}

}  // namespace platform
