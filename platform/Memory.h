// The memory tiers the screen store can place saved areas in: extended
// memory (a pool addressed by handle and offset), expanded memory (16 KB
// pages mapped into a page frame) and conventional memory. Each tier can be
// absent or sized, so every path of the store can be exercised.
#pragma once

#include <cstdint>

namespace platform {

// Copies bytes between blocks of memory (overlapping ones too). Distinct
// blocks go in pieces of 64 bytes, which the compiler moves with the widest
// vector registers the processor has: a long copy through the library or a
// string-move instruction runs many times slower on some machines when the
// destination lies just above the source modulo 4 KB, as a saved piece and
// the staging area may.
void CopyBytes(uint8_t* destination, const uint8_t* source, long length);

// Copies `rows` rows of `count` bytes, row r from source + r * source_stride
// to destination + r * destination_stride, one row after the other; rows
// that overlap are moved the safe way.
void CopyRows(uint8_t* destination, long destination_stride, const uint8_t* source, long source_stride,
              long count, long rows);

constexpr long kEmsPageBytes = 16384;

class MemoryTiers {
 public:
  virtual ~MemoryTiers() = default;

  // Extended memory. Results are 0 on success or a driver error code.
  virtual bool XmsPresent() = 0;
  virtual long XmsFreeKb() = 0;
  virtual int XmsAlloc(long kb, uint16_t& handle) = 0;
  // Copies length bytes between conventional memory and a block.
  virtual int XmsWrite(uint16_t handle, long offset, const uint8_t* source, long length) = 0;
  virtual int XmsRead(uint16_t handle, long offset, uint8_t* destination, long length) = 0;
  virtual int XmsFree(uint16_t handle) = 0;

  // Expanded memory: pages of 16,384 bytes.
  virtual bool EmsPresent() = 0;
  virtual long EmsFreePages() = 0;
  virtual long EmsTotalPages() = 0;
  virtual int EmsAlloc(long pages, uint16_t& handle) = 0;
  // Maps all pages of the handle into the page frame and returns its start.
  virtual uint8_t* EmsMap(uint16_t handle) = 0;
  virtual int EmsFree(uint16_t handle) = 0;

  // Conventional memory. The program's own memory manager holds the free
  // memory; the system allocates blocks only from what it has been given
  // back (and from blocks freed again).
  // The largest free block the program's memory manager holds.
  virtual long LargestFreeBlock() = 0;
  // nullptr when the system has no block of that size.
  virtual uint8_t* ConventionalAlloc(long bytes) = 0;
  virtual void ConventionalFree(uint8_t* block) = 0;
  // Gives up to `bytes` of the program's free memory back to the system.
  virtual void GiveBackProgramMemory(long bytes) = 0;
};

}  // namespace platform
