/*
 * Exercises the extended, expanded and conventional memory of HeapMemory against small pools whose
 * sizes are set in the constructor. Each test builds its own object with the other pools at zero,
 * then fills its pool, oversteps it and gives memory back. Order matters within a test, since each
 * expected figure follows from the calls before it.
 */
#include <gtest/gtest.h>

#include "platform/posix/Posix.h"

namespace {

using platform::posix::HeapMemory;
using platform::posix::MemorySizes;

TEST(HeapMemory, ExtendedPoolHoldsItsSizeAndChecksEveryMove) {
  HeapMemory memory({.extended_kb = 8, .expanded_pages = 0, .conventional_bytes = 0});
  ASSERT_TRUE(memory.XmsPresent());
  uint16_t a = 0, b = 0;
  // Six of the 8 KB go to this handle, so 2 remain and the request for 3 below must be refused.
  EXPECT_EQ(memory.XmsAlloc(6, a), 0);
  EXPECT_NE(a, 0) << "handle 0 stands for conventional memory";
  EXPECT_EQ(memory.XmsFreeKb(), 2);
  EXPECT_NE(memory.XmsAlloc(3, b), 0);
  const uint8_t in[4] = {1, 2, 3, 4};
  uint8_t out[4] = {};
  EXPECT_EQ(memory.XmsWrite(a, 6 * 1024 - 4, in, 4), 0);
  EXPECT_EQ(memory.XmsRead(a, 6 * 1024 - 4, out, 4), 0);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(in, in + 4));
  // The write at 6140 ended exactly at the block's 6144 bytes; from 6142 four bytes would run two
  // past the end.
  EXPECT_NE(memory.XmsWrite(a, 6 * 1024 - 2, in, 4), 0);
  EXPECT_NE(memory.XmsRead(a, -1, out, 1), 0);
  EXPECT_EQ(memory.XmsFree(a), 0);
  EXPECT_NE(memory.XmsFree(a), 0);
  EXPECT_EQ(memory.XmsFreeKb(), 8);
  EXPECT_FALSE(HeapMemory(MemorySizes{.extended_kb = 0}).XmsPresent());
}

TEST(HeapMemory, ExpandedPagesMapOnlyWhenTheyFitThePageFrame) {
  HeapMemory memory({.extended_kb = 0, .expanded_pages = 6, .conventional_bytes = 0});
  ASSERT_TRUE(memory.EmsPresent());
  uint16_t small = 0, large = 0, more = 0;
  EXPECT_EQ(memory.EmsAlloc(1, small), 0);
  EXPECT_EQ(memory.EmsAlloc(5, large), 0);
  EXPECT_EQ(memory.EmsFreePages(), 0);
  EXPECT_EQ(memory.EmsTotalPages(), 6);
  EXPECT_NE(memory.EmsAlloc(1, more), 0);
  EXPECT_NE(memory.EmsMap(small), nullptr);
  // Allocating five pages works, but they are more than the four that the EMS page frame holds at
  // once.
  EXPECT_EQ(memory.EmsMap(large), nullptr);
  EXPECT_EQ(memory.EmsFree(large), 0);
  EXPECT_EQ(memory.EmsFreePages(), 5);
  EXPECT_EQ(memory.EmsMap(large), nullptr);
  EXPECT_FALSE(HeapMemory().EmsPresent());
}

TEST(HeapMemory, ConventionalBlocksComeFromMemoryGivenBack) {
  HeapMemory memory({.extended_kb = 0, .expanded_pages = 0, .conventional_bytes = 1000});
  EXPECT_EQ(memory.LargestFreeBlock(), 1000);
  // All 1000 bytes still count as the program's own, so there is nothing to allocate from yet.
  EXPECT_EQ(memory.ConventionalAlloc(100), nullptr);
  memory.GiveBackProgramMemory(300);
  EXPECT_EQ(memory.LargestFreeBlock(), 700);
  uint8_t* block = memory.ConventionalAlloc(300);
  ASSERT_NE(block, nullptr);
  block[299] = 1;
  EXPECT_EQ(memory.ConventionalAlloc(1), nullptr);
  memory.ConventionalFree(block);
  EXPECT_NE(memory.ConventionalAlloc(300), nullptr) << "a freed block is the system's again";
  // More than the program has left: its share stops at 0, and the 700 bytes it held become
  // available beside the 300 in use.
  memory.GiveBackProgramMemory(5000);
  EXPECT_EQ(memory.LargestFreeBlock(), 0);
  EXPECT_NE(memory.ConventionalAlloc(700), nullptr);
}

}  // namespace
