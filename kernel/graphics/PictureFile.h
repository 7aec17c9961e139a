// Reading picture files through the DOS file services: a buffered reader
// that tells the end of the file from a refused read, and the little-endian
// fields of picture headers.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/Files.h"

namespace vexo {

inline uint16_t Le16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }
inline uint32_t Le32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

class PictureFile {
 public:
  // buffer: where reads are staged (a reader's work area, or a local array).
  PictureFile(platform::FileSystem& files, std::span<uint8_t> buffer) : files_(files), buffer_(buffer) {}
  // Takes over a handle that is already open, positioned at `position`.
  PictureFile(platform::FileSystem& files, std::span<uint8_t> buffer, int handle, long position);
  ~PictureFile() { Close(); }
  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;

  // 0, or the DOS error that refused the open.
  int Open(std::string_view name);
  void Close();
  bool IsOpen() const { return handle_ >= 0; }
  // Hands the handle over to the caller, positioned where reading stands.
  int Release();

  // False at the end of the file or when a read is refused (see Error).
  bool ReadByte(uint8_t& byte) {
    if (next_ == end_ && !Refill()) return false;
    byte = buffer_[next_++];
    return true;
  }
  // Reads exactly bytes.size() bytes; false when the file ends first.
  bool Read(std::span<uint8_t> bytes);
  bool Skip(long count);
  bool SeekTo(long position);
  // Length of the file, or -1 when it cannot be found.
  long Size();
  // Bytes that follow the reading position, or -1 when unknown.
  long Remaining();
  long Position() const { return buffer_start_ + static_cast<long>(next_); }
  // The DOS error of the last refused read or seek; 0 when the file merely ended.
  int Error() const { return error_; }

 private:
  bool Refill();

  platform::FileSystem& files_;
  int handle_ = -1;
  int error_ = 0;
  long buffer_start_ = 0;  // file position of buffer_[0]
  std::size_t next_ = 0, end_ = 0;
  std::span<uint8_t> buffer_;
};

}  // namespace vexo
