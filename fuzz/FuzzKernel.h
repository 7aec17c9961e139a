// A fresh kernel for each fuzz input: a headless machine in mode 12 with the
// settings defaults, and the input written to a file on drive C. Point
// TMPDIR at a RAM disk (run.sh does) so drive C costs little.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/support/TestKernel.h"

namespace fuzzing {

class FuzzKernel {
 public:
  // Writes the input as C:\<file_name> and starts the kernel.
  FuzzKernel(const uint8_t* data, size_t size, const std::string& file_name);
  testing_support::TestKernel machine;
  vexo::Kernel& k;
};

}  // namespace fuzzing
