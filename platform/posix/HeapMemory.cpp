// The memory tiers in the process's heap, each with the size it is given,
// and with the error codes the DOS drivers answer.
#include <algorithm>
#include <cstring>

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

constexpr long kEmsPageBytes = 16384;
constexpr long kPageFramePages = 4;

bool InBlock(const std::vector<uint8_t>& block, long offset, long length) {
  return offset >= 0 && length >= 0 && offset <= static_cast<long>(block.size()) &&
         length <= static_cast<long>(block.size()) - offset;
}

}  // namespace

HeapMemory::HeapMemory(MemorySizes sizes)
    : sizes_(sizes), program_free_(std::max(0L, sizes.conventional_bytes)) {}

HeapMemory::~HeapMemory() = default;

uint16_t HeapMemory::NewHandle() {
  while (next_handle_ == 0 || xms_.contains(next_handle_) || ems_.contains(next_handle_)) ++next_handle_;
  return next_handle_++;
}

bool HeapMemory::XmsPresent() { return sizes_.extended_kb > 0; }

long HeapMemory::XmsFreeKb() { return XmsPresent() ? sizes_.extended_kb - xms_used_kb_ : 0; }

int HeapMemory::XmsAlloc(long kb, uint16_t& handle) {
  if (kb < 0) return kXmsInvalidLength;
  if (kb > XmsFreeKb()) return kXmsOutOfMemory;
  handle = NewHandle();
  xms_[handle].resize(static_cast<std::size_t>(kb) * 1024);
  xms_used_kb_ += kb;
  return 0;
}

int HeapMemory::XmsWrite(uint16_t handle, long offset, const uint8_t* source, long length) {
  const auto it = xms_.find(handle);
  if (it == xms_.end()) return kXmsInvalidHandle;
  if (!InBlock(it->second, offset, length)) return kXmsInvalidLength;
  if (length > 0) std::memcpy(it->second.data() + offset, source, static_cast<std::size_t>(length));
  return 0;
}

int HeapMemory::XmsRead(uint16_t handle, long offset, uint8_t* destination, long length) {
  const auto it = xms_.find(handle);
  if (it == xms_.end()) return kXmsInvalidHandle;
  if (!InBlock(it->second, offset, length)) return kXmsInvalidLength;
  if (length > 0) std::memcpy(destination, it->second.data() + offset, static_cast<std::size_t>(length));
  return 0;
}

int HeapMemory::XmsFree(uint16_t handle) {
  const auto it = xms_.find(handle);
  if (it == xms_.end()) return kXmsInvalidHandle;
  xms_used_kb_ -= static_cast<long>(it->second.size() / 1024);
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
  ems_[handle].resize(static_cast<std::size_t>(pages * kEmsPageBytes));
  ems_used_pages_ += pages;
  return 0;
}

uint8_t* HeapMemory::EmsMap(uint16_t handle) {
  const auto it = ems_.find(handle);
  // The page frame holds four pages; a larger handle cannot be mapped whole.
  if (it == ems_.end() || static_cast<long>(it->second.size()) > kPageFramePages * kEmsPageBytes)
    return nullptr;
  return it->second.data();
}

int HeapMemory::EmsFree(uint16_t handle) {
  const auto it = ems_.find(handle);
  if (it == ems_.end()) return kEmsInvalidHandle;
  ems_used_pages_ -= static_cast<long>(it->second.size()) / kEmsPageBytes;
  ems_.erase(it);
  return 0;
}

long HeapMemory::LargestFreeBlock() { return program_free_; }

uint8_t* HeapMemory::ConventionalAlloc(long bytes) {
  if (bytes <= 0 || bytes > system_free_) return nullptr;
  auto block = std::make_unique_for_overwrite<uint8_t[]>(static_cast<std::size_t>(bytes));
  uint8_t* address = block.get();
  conventional_[address] = std::move(block);
  conventional_sizes_[address] = bytes;
  system_free_ -= bytes;
  return address;
}

void HeapMemory::ConventionalFree(uint8_t* block) {
  const auto it = conventional_sizes_.find(block);
  if (it == conventional_sizes_.end()) return;
  system_free_ += it->second;
  conventional_sizes_.erase(it);
  conventional_.erase(block);
}

void HeapMemory::GiveBackProgramMemory(long bytes) {
  const long given = std::clamp(bytes, 0L, program_free_);
  program_free_ -= given;
  system_free_ += given;
}

}  // namespace platform::posix
