// The copies behind CopyBytes and CopyRows, one for each instruction set
// they are built for, so that a test can run each against a plain copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// The least row length CopyRows hands to a variant's `rows`.
constexpr std::size_t kRowCopyLeast = 32;

struct MemoryCopies {
  const char* instructions;
  // Copies between blocks that do not overlap.
  void (*bytes)(uint8_t* destination, const uint8_t* source, std::size_t bytes);
  // Rows of at least kRowCopyLeast bytes, strides not negative, the two
  // blocks apart.
  void (*rows)(uint8_t* destination, long destination_stride, const uint8_t* source, long source_stride,
               std::size_t bytes, long rows);
};

// Those this processor runs, the widest first: CopyBytes and CopyRows use
// the first.
std::vector<MemoryCopies> RunnableMemoryCopies();

}  // namespace platform
