/*
 * Checks the memory services at their limits, each test on a kernel given chosen amounts of
 * extended, expanded and conventional memory. Extended memory is used through raw handles; the
 * other two go through a shared block table, where allocation returns an entry number from 1 up,
 * or 0 on failure, and that number is what mapping and freeing take.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "tests/support/TestKernel.h"

namespace {

using testing_support::TestKernel;
using testing_support::TestOptions;

TestOptions WithMemory(long extended_kb, long expanded_pages, long conventional_bytes) {
  TestOptions options;
  options.memory = {extended_kb, expanded_pages, conventional_bytes};
  return options;
}

// In a move, handle 0 means ordinary memory, and the offset is then a plain address like this one.
uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

TEST(MemoryServices, ExtendedMemoryMovesEvenLengthsEitherWay) {
  TestKernel tk(WithMemory(64, 0, 0));
  long free_kb = 0;
  ASSERT_EQ(vexo::XmsInfo(tk.k, free_kb), 0);
  EXPECT_EQ(free_kb, 64);
  uint16_t first = 0, second = 0;
  ASSERT_EQ(vexo::XmsAlloc(tk.k, 1, first), 0);
  ASSERT_EQ(vexo::XmsAlloc(tk.k, 1, second), 0);
  std::array<uint8_t, 6> in{}, out{};
  std::iota(in.begin(), in.end(), 1);
  EXPECT_NE(vexo::XmsMove(tk.k, 5, 0, Address(in.data()), first, 0), 0) << "odd lengths are refused";
  EXPECT_EQ(vexo::XmsMove(tk.k, 6, 0, Address(in.data()), first, 100), 0);
  // 1018 + 6 = 1024, so the data ends exactly at the end of the 1 KB block.
  EXPECT_EQ(vexo::XmsMove(tk.k, 6, first, 100, second, 1018), 0);
  EXPECT_EQ(vexo::XmsMove(tk.k, 6, second, 1018, 0, Address(out.data())), 0);
  EXPECT_EQ(out, in);
  // The length is even, so only the bound can refuse it: 1018 + 8 = 1026, two bytes too many.
  EXPECT_NE(vexo::XmsMove(tk.k, 8, second, 1018, 0, Address(out.data())), 0) << "past the block's end";
  // Two blocks of 1 KB leave 62 of the 64 KB.
  EXPECT_NE(vexo::XmsAlloc(tk.k, 63, first), 0);
  EXPECT_EQ(vexo::XmsFree(tk.k, second), 0);
  EXPECT_NE(vexo::XmsFree(tk.k, second), 0);

  TestKernel none(WithMemory(0, 0, 0));
  EXPECT_EQ(vexo::XmsInfo(none.k, free_kb), -1);
}

TEST(MemoryServices, ExpandedBlocksTakeWholePages) {
  TestKernel tk(WithMemory(0, 3, 0));
  long total = 0, free_pages = 0;
  ASSERT_EQ(vexo::EmsInfo(tk.k, total, free_pages), 0);
  EXPECT_EQ(total, 3);
  // A page is 16384 bytes, so one byte more takes a second page; the entry's size then counts
  // pages.
  const int16_t two_pages = vexo::AllocBlock(tk.k, 16385, 1);
  ASSERT_EQ(two_pages, 1);
  const vexo::MemoryBlock& entry = tk.k.memory.MemoryBlockTable[1];
  EXPECT_EQ(entry.in_use, 1);
  EXPECT_EQ(entry.kind, 1);
  EXPECT_EQ(entry.size, 2);
  EXPECT_EQ(vexo::AllocBlock(tk.k, 16385, 1), 0) << "one page is left";
  const int16_t one_page = vexo::AllocBlock(tk.k, 16384, 1);
  EXPECT_EQ(one_page, 2);
  EXPECT_NE(vexo::EmsInfo(tk.k, total, free_pages), 0) << "no free page: not usable";
  EXPECT_EQ(free_pages, 0);
  uint8_t* mapped = vexo::MapBlock(tk.k, two_pages);
  ASSERT_NE(mapped, nullptr);
  // The last byte of the second page: both pages are mapped as one run of 2 * 16384 bytes.
  mapped[32767] = 7;
  EXPECT_EQ(vexo::FreeBlock(tk.k, two_pages), 0);
  EXPECT_EQ(vexo::FreeBlock(tk.k, two_pages), -1);
  EXPECT_EQ(vexo::MapBlock(tk.k, two_pages), nullptr);
  EXPECT_EQ(tk.k.memory.MemoryBlockTable[1].in_use, 0);

  TestKernel none(WithMemory(0, 0, 0));
  EXPECT_EQ(vexo::EmsInfo(none.k, total, free_pages), -1);
  EXPECT_EQ(vexo::AllocBlock(none.k, 100, 1), 0);
}

TEST(MemoryServices, ConventionalBlocksHaveTheProgramGiveMemoryBack) {
  TestKernel tk(WithMemory(0, 0, 10000));
  const int16_t block = vexo::AllocBlock(tk.k, 17, 2);
  ASSERT_EQ(block, 1);
  EXPECT_EQ(tk.k.memory.MemoryBlockTable[1].size, 2) << "paragraphs";
  EXPECT_EQ(tk.memory.LargestFreeBlock(), 10000 - 32 - 64);
  EXPECT_NE(vexo::MapBlock(tk.k, block), nullptr);
  EXPECT_EQ(vexo::FreeBlock(tk.k, block), 0);
  // 32 bytes need the same two paragraphs as the 17 before, so the old space fits and the free
  // total below does not shrink again.
  EXPECT_EQ(vexo::AllocBlock(tk.k, 32, 2), 1) << "the freed block serves again";
  EXPECT_EQ(tk.memory.LargestFreeBlock(), 10000 - 32 - 64);
  EXPECT_EQ(vexo::AllocBlock(tk.k, 20000, 2), 0);
  EXPECT_EQ(vexo::AllocBlock(tk.k, 0, 2), 0);
  EXPECT_EQ(vexo::AllocBlock(tk.k, 16, 3), 0);
}

TEST(MemoryServices, BlockTableHoldsOneHundredBlocks) {
  TestKernel tk(WithMemory(0, 0, 100000));
  for (int16_t n = 1; n <= 100; ++n) ASSERT_EQ(vexo::AllocBlock(tk.k, 16, 2), n);
  // Only 1,600 of the 100,000 bytes are asked for, so the table is what is full.
  EXPECT_EQ(vexo::AllocBlock(tk.k, 16, 2), 0);
  EXPECT_EQ(vexo::FreeBlock(tk.k, 40), 0);
  EXPECT_EQ(vexo::AllocBlock(tk.k, 16, 2), 40);
  EXPECT_EQ(vexo::MapBlock(tk.k, 0), nullptr);
  EXPECT_EQ(vexo::MapBlock(tk.k, 101), nullptr);
  EXPECT_EQ(vexo::FreeBlock(tk.k, 101), -1);
}

}  // namespace
