// The files the command line names for a headless run (the script, the
// sound log), read and written through the system's own calls: a FIFO's
// open and transfers wait for the other end, and a termination signal that
// interrupts them ends the run as it ends the program's other waits.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>

namespace dmpsetup {

// The whole file, or nullopt with errno telling why: EFBIG past `limit`
// bytes (a device such as /dev/zero never ends). Throws
// platform::Interrupted when a termination signal ends the wait.
std::optional<std::string> ReadWholeFile(const std::string& file, size_t limit);

// Writes straight to a descriptor, without a buffer of its own, so that
// nothing is left to write when the stream goes. A write that a termination
// signal interrupts is given up: the next input or clock read ends the run.
class DescriptorOutput final : public std::streambuf {
 public:
  explicit DescriptorOutput(int fd) : fd_(fd) {}
  ~DescriptorOutput() override;
  DescriptorOutput(const DescriptorOutput&) = delete;
  DescriptorOutput& operator=(const DescriptorOutput&) = delete;

 protected:
  std::streamsize xsputn(const char* bytes, std::streamsize count) override;
  int_type overflow(int_type c) override;

 private:
  int fd_;
};

// A file created or emptied for writing. Throws platform::Interrupted when
// a termination signal ends the open's wait; good() is false when it could
// not be opened, errno telling why.
class OutputFile final : public std::ostream {
 public:
  explicit OutputFile(const std::string& file);

 private:
  std::optional<DescriptorOutput> output_;
};

}  // namespace dmpsetup
