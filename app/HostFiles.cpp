/*
 * Reads whole files and writes output files through plain descriptors, so that waits can notice
 * signals. OpenWaiting serves both directions. OutputFile opens the descriptor and hands it to its
 * DescriptorOutput, which owns and closes it.
 */
#include "app/HostFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Signals.h"

namespace dmpsetup {

namespace {

// Opens `file`, again after an interruption that no termination signal
// caused: the descriptor, or -1 with errno.
int OpenWaiting(const std::string& file, int flags) {
  platform::ThrowIfInterrupted();
  int fd;
  while ((fd = open(file.c_str(), flags | O_CLOEXEC, 0666)) < 0 && platform::InterruptedCall(errno)) {
  }
  return fd;
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& file, size_t limit) {
  const int fd = OpenWaiting(file, O_RDONLY);
  if (fd < 0) return std::nullopt;
  // Closes the descriptor on each way out, a thrown interruption included.
  const struct Closing {
    int fd;
    ~Closing() { close(fd); }
  } closing{fd};
  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got == 0) return text;
    // Tested before appending, so the text does not outgrow `limit`; a file of exactly that size
    // passes.
    if (got > 0 && text.size() + static_cast<size_t>(got) > limit) {
      errno = EFBIG;
      return std::nullopt;
    }
    if (got > 0)
      text.append(buffer, static_cast<size_t>(got));
    else if (!platform::InterruptedCall(errno))
      return std::nullopt;
  }
}

DescriptorOutput::~DescriptorOutput() {
  if (fd_ >= 0) close(fd_);
}

std::streamsize DescriptorOutput::xsputn(const char* bytes, std::streamsize count) {
  std::streamsize done = 0;
  // write may take only part of the bytes, so the loop resumes at `done`; a short count tells the
  // stream of a failure.
  while (done < count) {
    const ssize_t put = write(fd_, bytes + done, static_cast<size_t>(count - done));
    if (put > 0)
      done += put;
    else if (put == 0 || errno != EINTR || platform::ArrivedSignal() != 0)
      break;
  }
  return done;
}

DescriptorOutput::int_type DescriptorOutput::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char byte = traits_type::to_char_type(c);
  return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

OutputFile::OutputFile(const std::string& file) : std::ostream(nullptr) {
  const int fd = OpenWaiting(file, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) {
    setstate(std::ios::badbit);
    return;
  }
  // The base began without a buffer and hence with badbit set; rdbuf installs this one and clears
  // the state.
  rdbuf(&output_.emplace(fd));
}

}  // namespace dmpsetup
