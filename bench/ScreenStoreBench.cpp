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
constexpr std::size_t kAreaBytes = 4 * 67 * 278;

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
  const uint8_t* screen = vexo::Frame(k).planes[0].data();
  uint8_t* screen_back = vexo::Frame(k).planes[1].data();
  AgainstBaseline(
      state, "x_memcpy",
      [&] {
        vexo::ScreenStore(k, kLeft, kTop, kRight, kBottom, 8, 0);
        vexo::ScreenStore(k, kLeft, kTop, kRight, kBottom, 8, -1);
      },
      [&] {
        std::memcpy(copy.data(), screen, kAreaBytes);
        std::memcpy(screen_back, copy.data(), kAreaBytes);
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
