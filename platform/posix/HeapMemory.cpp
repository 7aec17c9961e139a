// The memory tiers in the process's heap, each with the size it is given,
// and with the error codes the DOS drivers answer.
#include <algorithm>

#include "platform/posix/Posix.h"

namespace platform::posix {

namespace {

// Extended-memory driver errors.
constexpr int kXmsOutOfMemory = 0xA0;
constexpr int kXmsInvalidHandle = 0xA2;
constexpr int kXmsInvalidLength = 0xA7;

// Expanded-memory manager errors.
constexpr int kEmsInvalidHandle = 0x83;
constexpr int kEmsNotEnoughPages = 0x88;
constexpr int kEmsZeroPages = 0x89;

constexpr long kPageFramePages = 4;

// Subtracting, instead of adding offset and length, keeps the test from overflowing. With size
// 1024 and offset 1000, length 24 passes and 25 fails; offset 1024 passes only with length 0.
bool InBlock(long size, long offset, long length) {
  return offset >= 0 && length >= 0 && offset <= size && length <= size - offset;
}

}  // namespace

// A negative conventional size counts as none, which also keeps the upper bound of the clamp in
// GiveBackProgramMemory from falling below its lower one.
HeapMemory::HeapMemory(MemorySizes sizes)
    : sizes_(sizes), program_free_(std::max(0L, sizes.conventional_bytes)) {}

HeapMemory::~HeapMemory() = default;

HeapMemory::HeapBlock HeapMemory::NewBlock(long size) {
  return {std::unique_ptr<uint8_t[]>(new uint8_t[static_cast<std::size_t>(size)]), size};
}

// One counter serves both tiers. It wraps from 65535 to 0, so the loop steps over 0 and over
// handles still in use; a freed number comes back only after the counter has gone round.
uint16_t HeapMemory::NewHandle() {
  while (next_handle_ == 0 || xms_.contains(next_handle_) || ems_.contains(next_handle_)) ++next_handle_;
  return next_handle_++;
}

bool HeapMemory::XmsPresent() { return sizes_.extended_kb > 0; }

long HeapMemory::XmsFreeKb() { return XmsPresent() ? sizes_.extended_kb - xms_used_kb_ : 0; }

// Refusals come before any change, so they leave the handle and the used count as they were. A
// request for 0 KB within the free amount gets a handle to an empty block.
int HeapMemory::XmsAlloc(long kb, uint16_t& handle) {
  if (kb < 0) return kXmsInvalidLength;
  if (kb > XmsFreeKb()) return kXmsOutOfMemory;
  handle = NewHandle();
  xms_[handle] = NewBlock(kb * 1024);
  xms_used_kb_ += kb;
  return 0;
}

int HeapMemory::XmsWrite(uint16_t handle, long offset, const uint8_t* source, long length) {
  const auto it = xms_.find(handle);
  if (it == xms_.end()) return kXmsInvalidHandle;
  if (!InBlock(it->second.size, offset, length)) return kXmsInvalidLength;
  CopyBytes(it->second.bytes.get() + offset, source, length);
  return 0;
}

int HeapMemory::XmsRead(uint16_t handle, long offset, uint8_t* destination, long length) {
  const auto it = xms_.find(handle);
  if (it == xms_.end()) return kXmsInvalidHandle;
  if (!InBlock(it->second.size, offset, length)) return kXmsInvalidLength;
  CopyBytes(destination, it->second.bytes.get() + offset, length);
  return 0;
}

int HeapMemory::XmsFree(uint16_t handle) {
  const auto it = xms_.find(handle);
  if (it == xms_.end()) return kXmsInvalidHandle;
  // XmsAlloc made the block a whole number of kilobytes, so the division gives back exactly what
  // was added. It has to precede the erase, which invalidates the iterator.
  xms_used_kb_ -= it->second.size / 1024;
  xms_.erase(it);
  return 0;
}

bool HeapMemory::EmsPresent() { return sizes_.expanded_pages > 0; }

long HeapMemory::EmsFreePages() { return EmsPresent() ? sizes_.expanded_pages - ems_used_pages_ : 0; }

long HeapMemory::EmsTotalPages() { return EmsPresent() ? sizes_.expanded_pages : 0; }

int HeapMemory::EmsAlloc(long pages, uint16_t& handle) {
  if (pages <= 0) return kEmsZeroPages;
  if (pages > EmsFreePages()) return kEmsNotEnoughPages;
  handle = NewHandle();
  ems_[handle] = NewBlock(pages * kEmsPageBytes);
  ems_used_pages_ += pages;
  return 0;
}

// The address is that of the block itself, not a copy: what is written through it stays with the
// handle, and the pointer dangles once EmsFree has released the block.
uint8_t* HeapMemory::EmsMap(uint16_t handle) {
  const auto it = ems_.find(handle);
  // The page frame holds four pages; a larger handle cannot be mapped whole.
  if (it == ems_.end() || it->second.size > kPageFramePages * kEmsPageBytes) return nullptr;
  return it->second.bytes.get();
}

int HeapMemory::EmsFree(uint16_t handle) {
  const auto it = ems_.find(handle);
  if (it == ems_.end()) return kEmsInvalidHandle;
  ems_used_pages_ -= it->second.size / kEmsPageBytes;
  ems_.erase(it);
  return 0;
}

long HeapMemory::LargestFreeBlock() { return program_free_; }

uint8_t* HeapMemory::ConventionalAlloc(long bytes) {
  // system_free_ starts at 0, so requests fail until GiveBackProgramMemory has moved something
  // over.
  if (bytes <= 0 || bytes > system_free_) return nullptr;
  HeapBlock block = NewBlock(bytes);
  uint8_t* address = block.bytes.get();
  conventional_[address] = std::move(block);
  system_free_ -= bytes;
  return address;
}

void HeapMemory::ConventionalFree(uint8_t* block) {
  const auto it = conventional_.find(block);
  // An address that is not in the map, null included, changes nothing.
  if (it == conventional_.end()) return;
  system_free_ += it->second.size;
  conventional_.erase(it);
}

void HeapMemory::GiveBackProgramMemory(long bytes) {
  // With 1000 bytes held, a request for 1500 moves 1000 and a negative one moves 0, so the sum of
  // the two counts stays the same.
  const long given = std::clamp(bytes, 0L, program_free_);
  program_free_ -= given;
  system_free_ += given;
}

}  // namespace platform::posix
