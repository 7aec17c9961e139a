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

int16_t EndOfFile(Kernel& k, int16_t handle) {
  uint8_t byte = 0;
  if (Files(k).Read(handle, {&byte, 1}) != 1) return -1;
  Files(k).Seek(handle, -1, 1);
  return 0;
}

std::string ReadLine(Kernel& k, int16_t handle) {
  platform::FileSystem& files = Files(k);
  const long start = files.Seek(handle, 0, 1);
  if (start < 0) return {};
  std::array<uint8_t, kLinePiece> piece;
  const long got = files.Read(handle, piece);
  if (got <= 0) return {};
  const auto end = piece.begin() + got;
  const auto cr = std::find(piece.begin(), end, kCarriageReturn);
  std::string line(piece.begin(), cr);
  // The byte after the carriage return (normally a line feed) is passed over unread.
  const long next = cr == end ? start + got : start + static_cast<long>(cr - piece.begin()) + 2;
  files.Seek(handle, next, 0);
  if (!line.empty() && static_cast<uint8_t>(line.back()) == kCtrlZ) line.pop_back();
  return line;
}

long ReadBlock(Kernel& k, int16_t handle, std::span<uint8_t> buffer) {
  return std::max(0L, Files(k).Read(handle, buffer));
}

int16_t CloseFile(Kernel& k, int16_t handle) { return Files(k).Close(handle) == 0 ? 0 : -1; }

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

}  // namespace vexo
