// One kernel on the headless platform, started once and shared by the
// benchmarks of a run: mode 12, default settings, the arrow pointer shown.
#pragma once

#include "tests/support/TestKernel.h"

namespace bench_support {

inline testing_support::TestKernel& StartedKernel() {
  static testing_support::TestKernel* kernel = [] {
    auto* started = new testing_support::TestKernel();
    started->Start();
    return started;
  }();
  return *kernel;
}

}  // namespace bench_support
