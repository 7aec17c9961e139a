// Every copy this processor runs, the narrower ones too that CopyBytes and
// CopyRows pass over here, gives what a plain copy, byte after byte, gives:
// lengths about each piece's width, blocks at odd addresses, rows of odd
// lengths and strides, and nothing written beside the rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/MemoryCopies.h"

namespace {

using platform::MemoryCopies;

std::vector<uint8_t> Numbered(std::size_t size) {
  std::vector<uint8_t> bytes(size);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  return bytes;
}

constexpr uint8_t kUntouched = 0xEE;

// Those this processor runs, ending with the base one, which every
// processor runs.
std::vector<MemoryCopies> Runnable() {
  std::vector<MemoryCopies> copies = platform::RunnableMemoryCopies();
  EXPECT_TRUE(!copies.empty() && std::string(copies.back().instructions) == "base");
  return copies;
}

TEST(MemoryCopies, EachCopiesBytesAsAPlainCopyDoes) {
  // length, where in the source and in the destination it starts
  struct Case {
    std::size_t length, from, to;
  };
  const Case cases[] = {{1, 0, 0},  {15, 1, 3},  {16, 0, 0},  {31, 5, 0},   {32, 0, 32},  {63, 1, 1},
                        {64, 0, 0}, {65, 3, 60}, {127, 0, 1}, {128, 31, 7}, {200, 63, 0}, {4103, 9, 17}};
  for (const MemoryCopies& copies : Runnable()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(copies.instructions) + ": " + std::to_string(c.length) + " bytes from +" +
                   std::to_string(c.from) + " to +" + std::to_string(c.to));
      const std::vector<uint8_t> source = Numbered(c.from + c.length);
      std::vector<uint8_t> destination(c.to + c.length + 2, kUntouched);
      std::vector<uint8_t> expected = destination;
      for (std::size_t i = 0; i < c.length; ++i) expected[1 + c.to + i] = source[c.from + i];
      copies.bytes(destination.data() + 1 + c.to, source.data() + c.from, c.length);
      EXPECT_EQ(destination, expected);
    }
  }
}

TEST(MemoryCopies, EachCopiesRowsAsAPlainCopyDoes) {
  // row length, destination stride, source stride, rows
  struct Case {
    std::size_t bytes;
    long to_stride, from_stride, rows;
  };
  const Case cases[] = {
      {32, 32, 32, 1},    {33, 80, 40, 5},    {40, 80, 80, 14}, {47, 48, 100, 3},
      {63, 64, 63, 4},    {64, 64, 64, 6},    {65, 80, 65, 4},  {80, 80, 80, 10},
      {127, 128, 200, 3}, {200, 256, 300, 3}, {48, 0, 48, 3},  // every row onto one: the last one stays
  };
  for (const MemoryCopies& copies : Runnable()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(copies.instructions) + ": " + std::to_string(c.rows) + " rows of " +
                   std::to_string(c.bytes) + ", strides " + std::to_string(c.to_stride) + " and " +
                   std::to_string(c.from_stride));
      const std::vector<uint8_t> source =
          Numbered(static_cast<std::size_t>(c.from_stride * c.rows) + c.bytes);
      std::vector<uint8_t> destination(static_cast<std::size_t>(c.to_stride * c.rows) + c.bytes + 2,
                                       kUntouched);
      std::vector<uint8_t> expected = destination;
      for (long r = 0; r < c.rows; ++r)
        for (std::size_t i = 0; i < c.bytes; ++i)
          expected[1 + static_cast<std::size_t>(r * c.to_stride) + i] =
              source[static_cast<std::size_t>(r * c.from_stride) + i];
      copies.rows(destination.data() + 1, c.to_stride, source.data(), c.from_stride, c.bytes, c.rows);
      EXPECT_EQ(destination, expected);
    }
  }
}

}  // namespace
