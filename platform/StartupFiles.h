// Small files read at start, before the window opens (setting files, the
// identifications a device tree shows): opened without blocking, used only
// when they are regular files, and read up to a limit that fits them, so
// that a FIFO, a device or a huge file can neither hold the start nor use
// up the memory, and a termination signal still ends the run at once.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <string>

namespace platform {

struct StartupFile {
  bool found = false;   // false: there is no such file
  std::string text;     // the whole file, when it can be used
  std::string problem;  // why it cannot be used: "a FIFO, not a regular file"
  struct stat info {};  // of the file opened (found and no problem: a regular file)
};

// Reads `file` (following symbolic links) when it is a regular file of at
// most `limit` bytes. Throws Interrupted when a termination signal has
// arrived, before or while it reads.
StartupFile ReadStartupFile(const std::filesystem::path& file, size_t limit);

// "64 KB", "1 KB": a limit as a line tells it.
std::string SizeShown(size_t bytes);

}  // namespace platform
