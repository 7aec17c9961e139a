// The kernel's file services over the platform's DOS drives. None of them
// stops the program: every failure comes back through the result.
#include <algorithm>
#include <array>
#include <limits>

#include "kernel/Kernel.h"

namespace vexo {

namespace {

constexpr std::size_t kLongestName = 64;
constexpr std::size_t kLinePiece = 255;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kCtrlZ = 26;
constexpr uint8_t kBlockFileSignature = 0xFD;
constexpr std::size_t kBlockHeaderBytes = 7;
constexpr std::size_t kLargestBlock = 65535;

platform::FileSystem& Files(Kernel& k) { return k.platform.files; }

// The drive a text names: its first letter, or 0 (the current drive) for an
// empty text.
char DriveLetter(std::string_view drive) { return drive.empty() ? 0 : drive.front(); }

// What ReadLine and EndOfFile read from the platform at a time.
constexpr std::size_t kReadAheadBytes = 16384;

// Lets the bytes read ahead go; the buffer stays for the next handle.
void LetGo(ReadAhead& ahead) { ahead = ReadAhead{-1, std::move(ahead.bytes)}; }

// Puts the platform's position of the read-ahead handle where its callers
// see it, and lets the bytes go.
void Settle(Kernel& k) {
  ReadAhead& ahead = k.read_ahead;
  if (ahead.handle != -1)
    Files(k).Seek(ahead.handle, static_cast<long>(ahead.next) - static_cast<long>(ahead.end), 1);
  LetGo(ahead);
}

// Settles the read-ahead unless it is of this handle.
void SettleOther(Kernel& k, int16_t handle) {
  if (k.read_ahead.handle != handle) Settle(k);
}

// Makes at least `wanted` bytes of the handle from the caller's position on
// ready, or all there are before the end of the file. False when none is.
bool ReadAheadOf(Kernel& k, int16_t handle, std::size_t wanted) {
  SettleOther(k, handle);
  ReadAhead& ahead = k.read_ahead;
  ahead.handle = handle;
  if (ahead.next > ahead.end) {
    // The byte after a carriage return at the end of what was held.
    Files(k).Seek(handle, static_cast<long>(ahead.next - ahead.end), 1);
    ahead.next = ahead.end;
  }
  if (ahead.end - ahead.next < wanted) {
    ahead.bytes.resize(kReadAheadBytes);
    std::copy(ahead.bytes.begin() + static_cast<long>(ahead.next),
              ahead.bytes.begin() + static_cast<long>(ahead.end), ahead.bytes.begin());
    ahead.end -= ahead.next;
    ahead.next = 0;
    const long got = Files(k).Read(handle, std::span(ahead.bytes).subspan(ahead.end));
    if (got > 0) ahead.end += static_cast<std::size_t>(got);
  }
  return ahead.next < ahead.end;
}

void PutWord(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

int16_t FileExists(Kernel& k, std::string_view name) {
  if (name.empty() || name.size() > kLongestName) return 0;
  return Files(k).FindFirst(name) ? -1 : 0;
}

int16_t OpenForReading(Kernel& k, std::string_view name) {
  const int handle = Files(k).Open(name);
  return handle < 0 ? int16_t{-1} : static_cast<int16_t>(handle);
}

int16_t EndOfFile(Kernel& k, int16_t handle) { return ReadAheadOf(k, handle, 1) ? 0 : -1; }

std::string ReadLine(Kernel& k, int16_t handle) {
  // The piece and the byte after it, so that a carriage return ending the
  // piece finds the byte it skips.
  if (!ReadAheadOf(k, handle, kLinePiece + 1)) return {};
  ReadAhead& ahead = k.read_ahead;
  const auto start = ahead.bytes.begin() + static_cast<long>(ahead.next);
  const auto piece_end = start + static_cast<long>(std::min(kLinePiece, ahead.end - ahead.next));
  const auto cr = std::find(start, piece_end, kCarriageReturn);
  std::string line(start, cr);
  // The byte after the carriage return (normally a line feed) is passed over unread.
  ahead.next += static_cast<std::size_t>(cr - start) + (cr == piece_end ? 0 : 2);
  if (!line.empty() && static_cast<uint8_t>(line.back()) == kCtrlZ) line.pop_back();
  return line;
}

long ReadBlock(Kernel& k, int16_t handle, std::span<uint8_t> buffer) {
  if (k.read_ahead.handle == handle) Settle(k);
  return std::max(0L, Files(k).Read(handle, buffer));
}

int16_t CloseFile(Kernel& k, int16_t handle) {
  if (k.read_ahead.handle == handle) LetGo(k.read_ahead);
  return Files(k).Close(handle) == 0 ? 0 : -1;
}

int16_t SaveBlockFile(Kernel& k, std::string_view name, uint16_t segment, uint16_t offset,
                      std::span<const uint8_t> data, BlockFileCreation creation) {
  if (data.size() > kLargestBlock) return -1;
  platform::FileSystem& files = Files(k);
  const int handle = creation == BlockFileCreation::kNewOnly ? files.CreateNew(name) : files.Create(name);
  if (handle < 0) return -1;
  std::array<uint8_t, kBlockHeaderBytes> header{kBlockFileSignature};
  PutWord(&header[1], segment);
  PutWord(&header[3], offset);
  PutWord(&header[5], static_cast<uint16_t>(data.size()));
  const bool written = files.Write(handle, header) == static_cast<long>(header.size()) &&
                       files.Write(handle, data) == static_cast<long>(data.size());
  const bool closed = files.Close(handle) == 0;
  if (written && closed) return 0;
  // A block file that did not take every byte is of no use to anyone.
  files.Delete(name);
  return -1;
}

long LoadBlockFile(Kernel& k, std::string_view name, std::span<uint8_t> destination) {
  platform::FileSystem& files = Files(k);
  const int handle = files.Open(name);
  if (handle < 0) return -1;
  long loaded = 0;
  if (files.Seek(handle, static_cast<long>(kBlockHeaderBytes), 0) >= 0) {
    loaded = std::max(0L, files.Read(handle, destination.first(std::min(destination.size(), kLargestBlock))));
  }
  files.Close(handle);
  return loaded;
}

int16_t DeleteFile(Kernel& k, std::string_view name) { return Files(k).Delete(name) == 0 ? 0 : -1; }

std::string CurrentDrive(Kernel& k) { return std::string(1, Files(k).CurrentDrive()); }

std::string DirectoryOfDrive(Kernel& k, std::string_view drive) {
  return Files(k).DirectoryOfDrive(DriveLetter(drive));
}

int32_t DiskFreeBytes(Kernel& k, std::string_view drive) {
  const int64_t free_bytes = Files(k).DiskFreeBytes(DriveLetter(drive));
  // More free space than 32 bits hold reads as the largest count, not a wrapped one.
  return static_cast<int32_t>(std::clamp<int64_t>(free_bytes, 0, std::numeric_limits<int32_t>::max()));
}

std::string EnvironmentValue(Kernel& k, std::string_view name) { return k.platform.environment.Get(name); }

std::string MakePrivateDirectory(Kernel& k, std::string_view parent) {
  return Files(k).MakePrivateDirectory(parent);
}

int16_t RemovePrivateDirectory(Kernel& k, std::string_view name) {
  return Files(k).RemovePrivateDirectory(name) == 0 ? 0 : -1;
}

bool OthersMayRenameIn(Kernel& k, std::string_view directory) {
  return Files(k).OthersMayRenameIn(directory);
}

}  // namespace vexo
