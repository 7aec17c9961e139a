// The screen store saving and restoring the printer dialog's area through
// each tier, against a plain copy of the same bytes out and back.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/Baseline.h"
#include "kernel/Kernel.h"
#include "tests/support/TestKernel.h"

namespace {

using bench_support::AgainstBaseline;

// The dialog's window and the bytes its saved area holds: 67 bytes x 278
// rows in each of four planes.
constexpr int16_t kLeft = 64, kTop = 80, kRight = 584, kBottom = 356;
constexpr std::size_t kPlaneShare = 67 * 278;
constexpr std::size_t kAreaBytes = 4 * kPlaneShare;

std::unique_ptr<testing_support::TestKernel> KernelWith(platform::posix::MemorySizes memory) {
  testing_support::TestOptions options;
  options.memory = memory;
  auto kernel = std::make_unique<testing_support::TestKernel>(options);
  kernel->Start();
  kernel->environment.values["TEMP"] = "C:\\";
  return kernel;
}

void SaveAndRestoreDialog(benchmark::State& state, platform::posix::MemorySizes memory,
                          vexo::StorageKind expected) {
  const auto kernel = KernelWith(memory);
  vexo::Kernel& k = kernel->k;
  std::vector<uint8_t> copy(kAreaBytes);
  auto& planes = vexo::Frame(k).planes;
  AgainstBaseline(
      state, "x_memcpy",
      [&] {
        vexo::ScreenStore(k, kLeft, kTop, kRight, kBottom, 8, 0);
        vexo::ScreenStore(k, kLeft, kTop, kRight, kBottom, 8, -1);
      },
      [&] {
        // The area's share of each plane, from its first row on, out and back.
        for (int plane = 0; plane < 4; ++plane)
          std::memcpy(copy.data() + plane * kPlaneShare, planes[plane].data() + kTop * 80, kPlaneShare);
        for (int plane = 0; plane < 4; ++plane)
          std::memcpy(planes[plane].data() + kTop * 80, copy.data() + plane * kPlaneShare, kPlaneShare);
      });
  vexo::ScreenStore(k, kLeft, kTop, kRight, kBottom, 8, 0);
  if (k.store.levels[1].kind != expected) state.SkipWithError("the area went to another tier");
  vexo::ScreenStore(k, kLeft, kTop, kRight, kBottom, 8, -1);
  state.SetBytesProcessed(state.iterations() * 2 * static_cast<int64_t>(kAreaBytes));
}

void StoreExtended(benchmark::State& state) {
  SaveAndRestoreDialog(state, {16384, 0, 0}, vexo::StorageKind::kExtended);
}
BENCHMARK(StoreExtended)->UseManualTime();

void StoreExpanded(benchmark::State& state) {
  SaveAndRestoreDialog(state, {0, 64, 0}, vexo::StorageKind::kBlocks);
}
BENCHMARK(StoreExpanded)->UseManualTime();

void StoreConventional(benchmark::State& state) {
  SaveAndRestoreDialog(state, {0, 0, 393216}, vexo::StorageKind::kBlocks);
}
BENCHMARK(StoreConventional)->UseManualTime();

void StoreFiles(benchmark::State& state) {
  SaveAndRestoreDialog(state, {0, 0, 0}, vexo::StorageKind::kFiles);
}
BENCHMARK(StoreFiles)->UseManualTime();

}  // namespace
