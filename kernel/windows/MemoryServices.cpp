// The screen store's memory services over the platform's memory tiers:
// extended memory by handle and offset, and the block table that hands out
// expanded-memory pages and conventional-memory paragraphs by number.
#include <vector>

#include "kernel/Kernel.h"

namespace vexo {

namespace {

constexpr int16_t kXmsInvalidLength = 0xA7;
constexpr int16_t kEmsNotEnoughPages = 0x88;
constexpr long kParagraphBytes = 16;
// What the program's memory manager gives back beyond the block itself.
constexpr long kGiveBackMargin = 64;

platform::MemoryTiers& Memory(Kernel& k) { return k.platform.memory; }

// Adding divisor - 1 first makes the truncating division round up: 33 bytes in 16-byte paragraphs
// give 48 / 16 = 3, while 32 give 47 / 16 = 2. Holds for values of zero or more.
long CeilDiv(long value, long divisor) { return (value + divisor - 1) / divisor; }

// Resolves a block number for MapBlock and FreeBlock. Numbers run from 1, so the 0 that AllocBlock
// returns on failure finds nothing, as does a number out of range or one already freed.
MemoryBlock* BlockInUse(Kernel& k, int16_t block) {
  if (block < 1 || block > kMemoryBlocks) return nullptr;
  MemoryBlock& entry = k.memory.MemoryBlockTable[block];
  return entry.in_use == 0 ? nullptr : &entry;
}

// The lowest unused number, or 0 when the table is full. Freed numbers are handed out again, so a
// number kept after FreeBlock may come to name another block.
int16_t FreeEntry(Kernel& k) {
  for (int16_t n = 1; n <= kMemoryBlocks; ++n) {
    if (k.memory.MemoryBlockTable[n].in_use == 0) return n;
  }
  return 0;
}

uint8_t* ConventionalAddress(uintptr_t offset) { return reinterpret_cast<uint8_t*>(offset); }

}  // namespace

int16_t XmsInfo(Kernel& k, long& free_kb) {
  free_kb = 0;
  if (!Memory(k).XmsPresent()) return -1;
  free_kb = Memory(k).XmsFreeKb();
  return 0;
}

int16_t XmsAlloc(Kernel& k, long kb, uint16_t& handle) {
  return static_cast<int16_t>(Memory(k).XmsAlloc(kb, handle));
}

// Handle 0 stands for conventional memory, and the offset beside it is then a plain address; with
// any other handle the offset is passed on to the extended-memory tier.
int16_t XmsMove(Kernel& k, long length, uint16_t source_handle, uintptr_t source_offset,
                uint16_t destination_handle, uintptr_t destination_offset) {
  if (length < 0 || length % 2 != 0) return kXmsInvalidLength;
  platform::MemoryTiers& memory = Memory(k);
  const long source = static_cast<long>(source_offset), destination = static_cast<long>(destination_offset);
  if (source_handle == 0 && destination_handle == 0) {
    CopyFar(ConventionalAddress(source_offset), ConventionalAddress(destination_offset), length);
    return 0;
  }
  if (source_handle == 0) {
    return static_cast<int16_t>(
        memory.XmsWrite(destination_handle, destination, ConventionalAddress(source_offset), length));
  }
  if (destination_handle == 0) {
    return static_cast<int16_t>(
        memory.XmsRead(source_handle, source, ConventionalAddress(destination_offset), length));
  }
  // Each tier call pairs one handle with one ordinary address, so a move between two handles
  // passes through a buffer of the full length. A failed read returns before the destination is
  // written.
  std::vector<uint8_t> between(static_cast<std::size_t>(length));
  if (const int error = memory.XmsRead(source_handle, source, between.data(), length)) {
    return static_cast<int16_t>(error);
  }
  return static_cast<int16_t>(memory.XmsWrite(destination_handle, destination, between.data(), length));
}

int16_t XmsFree(Kernel& k, uint16_t handle) { return static_cast<int16_t>(Memory(k).XmsFree(handle)); }

int16_t EmsInfo(Kernel& k, long& total_pages, long& free_pages) {
  total_pages = free_pages = 0;
  platform::MemoryTiers& memory = Memory(k);
  if (!memory.EmsPresent()) return -1;
  total_pages = memory.EmsTotalPages();
  free_pages = memory.EmsFreePages();
  return free_pages >= 1 ? 0 : kEmsNotEnoughPages;
}

long ExpandedPagesFor(long bytes) { return CeilDiv(bytes, platform::kEmsPageBytes); }

// Returns the new block's number, or 0 on failure. The entry is built aside and enters the table
// only once its memory is held, so a failed request leaves the table unchanged.
int16_t AllocBlock(Kernel& k, long size, int16_t mode) {
  const int16_t n = FreeEntry(k);
  if (n == 0 || size <= 0) return 0;
  platform::MemoryTiers& memory = Memory(k);
  MemoryBlock entry{.in_use = n, .kind = mode};
  if (mode == kExpandedBlock) {
    long total_pages = 0, free_pages = 0;
    entry.size = ExpandedPagesFor(size);
    if (EmsInfo(k, total_pages, free_pages) != 0 || entry.size > free_pages) return 0;
    if (memory.EmsAlloc(entry.size, entry.ems_handle) != 0) return 0;
  } else if (mode == kConventionalBlock) {
    // The size counts paragraphs here but pages for an expanded block. A request of 100 bytes
    // becomes 7 paragraphs, 112 bytes, and a failed first try asks for 176 to be given back.
    entry.size = CeilDiv(size, kParagraphBytes);
    const long bytes = entry.size * kParagraphBytes;
    entry.address = memory.ConventionalAlloc(bytes);
    if (!entry.address) {
      // The program's own memory manager holds the free memory: have it give
      // back enough for the block, then ask once more.
      memory.GiveBackProgramMemory(bytes + kGiveBackMargin);
      entry.address = memory.ConventionalAlloc(bytes);
    }
    if (!entry.address) return 0;
  } else {
    return 0;
  }
  k.memory.MemoryBlockTable[n] = entry;
  return n;
}

uint8_t* MapBlock(Kernel& k, int16_t block) {
  const MemoryBlock* entry = BlockInUse(k, block);
  if (!entry) return nullptr;
  return entry->kind == kExpandedBlock ? Memory(k).EmsMap(entry->ems_handle) : entry->address;
}

int16_t FreeBlock(Kernel& k, int16_t block) {
  MemoryBlock* entry = BlockInUse(k, block);
  if (!entry) return -1;
  if (entry->kind == kExpandedBlock) {
    Memory(k).EmsFree(entry->ems_handle);
  } else {
    Memory(k).ConventionalFree(entry->address);
  }
  *entry = {};
  return 0;
}

// Takes the source first, whereas CopyBytes wants the destination first.
void CopyFar(const uint8_t* source, uint8_t* destination, long length) {
  platform::CopyBytes(destination, source, length);
}

}  // namespace vexo
