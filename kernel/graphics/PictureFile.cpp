/*
 * Serves sequential and positioned reads of a picture file from a buffer that the caller supplies.
 * The buffer holds the file's bytes from buffer_start_ on, end_ of them, with next_ as the reading
 * position among them, and the host's handle stands just after the last. Refills, seeks, size
 * queries and the release of the handle all depend on that agreement and restore it.
 */
#include "kernel/graphics/PictureFile.h"

#include <algorithm>
#include <cstring>

namespace vexo {

PictureFile::PictureFile(platform::FileSystem& files, std::span<uint8_t> buffer, int handle, long position)
    : files_(files), handle_(handle), buffer_start_(position), buffer_(buffer) {}

int PictureFile::Open(std::string_view name) {
  Close();
  const int handle = files_.Open(name);
  if (handle < 0) return -handle;
  handle_ = handle;
  error_ = 0;
  buffer_start_ = 0;
  next_ = end_ = 0;
  return 0;
}

void PictureFile::Close() {
  if (handle_ >= 0) files_.Close(handle_);
  handle_ = -1;
}

int PictureFile::Release() {
  // The host stands past the buffered bytes, so it is moved back over the unread ones before
  // another owner reads on.
  if (handle_ >= 0 && next_ != end_) files_.Seek(handle_, Position(), 0);
  const int handle = handle_;
  handle_ = -1;
  return handle;
}

bool PictureFile::Refill() {
  if (handle_ < 0) return false;
  // Advancing by the old length first keeps Position() right even when nothing more is read.
  buffer_start_ += static_cast<long>(end_);
  next_ = end_ = 0;
  const long got = files_.Read(handle_, buffer_);
  if (got < 0) error_ = static_cast<int>(-got);
  if (got <= 0) return false;
  end_ = static_cast<std::size_t>(got);
  return true;
}

bool PictureFile::Read(std::span<uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (next_ == end_ && !Refill()) return false;
    const std::size_t take = std::min(bytes.size() - done, end_ - next_);
    std::memcpy(bytes.data() + done, buffer_.data() + next_, take);
    next_ += take;
    done += take;
  }
  return true;
}

bool PictureFile::Skip(long count) {
  if (count < 0) return false;
  if (static_cast<std::size_t>(count) <= end_ - next_) {
    next_ += static_cast<std::size_t>(count);
    return true;
  }
  const long remaining = Remaining();
  if (remaining >= 0 && count > remaining) return false;
  return SeekTo(Position() + count);
}

bool PictureFile::SeekTo(long position) {
  if (handle_ < 0 || position < 0) return false;
  // The end counts as inside: with 64 bytes buffered from 0, position 64 just empties the buffer
  // and the next read refills it.
  if (position >= buffer_start_ && position <= buffer_start_ + static_cast<long>(end_)) {
    next_ = static_cast<std::size_t>(position - buffer_start_);
    return true;
  }
  const long at = files_.Seek(handle_, position, 0);
  if (at < 0) {
    error_ = static_cast<int>(-at);
    return false;
  }
  buffer_start_ = at;
  next_ = end_ = 0;
  return at == position;
}

long PictureFile::Size() {
  if (handle_ < 0) return -1;
  const long host_position = buffer_start_ + static_cast<long>(end_);
  const long size = files_.Seek(handle_, 0, 2);
  // The seek back comes first in the condition so that it runs even when the size is unknown;
  // Refill reads from wherever the host stands.
  if (files_.Seek(handle_, host_position, 0) != host_position || size < 0) return -1;
  return size;
}

long PictureFile::Remaining() {
  const long size = Size();
  return size < 0 ? -1 : std::max(0L, size - Position());
}

}  // namespace vexo
