// Presenting the screen: the four planes through the palette to 32-bit
// pixels with the pointer composed, against copying the same output; and an
// unchanged screen, which must cost no conversion and no upload.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "bench/Baseline.h"
#include "bench/StartedKernel.h"
#include "platform/sdl/Sdl.h"

namespace {

using bench_support::AgainstBaseline;
using bench_support::StartedKernel;

constexpr int kHeight = 480;
constexpr std::size_t kOutputBytes = std::size_t{640} * kHeight * sizeof(uint32_t);  // 1,228,800
constexpr std::size_t kPageBytes = std::size_t{platform::kBytesPerRow} * kHeight;

// A visible page of noise: every row differs from the same row of a page
// made from another seed.
platform::FrameBuffer NoisePage(unsigned seed) {
  platform::FrameBuffer frame;
  std::mt19937 random(seed);
  for (auto& plane : frame.planes)
    for (std::size_t i = 0; i < kPageBytes; ++i) plane[i] = static_cast<uint8_t>(random());
  return frame;
}

// The arrow as the started kernel shows it, in the middle of the screen.
platform::PointerView Arrow() {
  platform::PointerView pointer = StartedKernel().machine.Pointer();
  pointer.visible = true;
  pointer.x = 320;
  pointer.y = 240;
  return pointer;
}

// Two pages shown in turn: every row of every frame has changed.
void ChangedFullFrame(benchmark::State& state) {
  static const platform::FrameBuffer pages[2] = {NoisePage(1), NoisePage(2)};
  const auto palette = platform::StandardPalette();
  const auto pointer = Arrow();
  platform::sdl::FrameTracker tracker;
  std::vector<uint32_t> copy(kOutputBytes / sizeof(uint32_t));
  int turn = 0;
  std::size_t rows = 0;
  AgainstBaseline(
      state, "x_memcpy",
      [&] {
        for (const platform::RowSpan& run : tracker.Update(pages[++turn & 1], kHeight, palette, pointer))
          rows += run.last - run.first;
      },
      [&] {
        std::memcpy(copy.data(), tracker.Pixels().data(), kOutputBytes);
        benchmark::DoNotOptimize(copy.data());
      });
  state.counters["rows_per_frame"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kOutputBytes));
}
BENCHMARK(ChangedFullFrame)->UseManualTime();

// The same page again: the tracker must find nothing to convert. Against
// comparing the visible page with a copy of it, the least that noticing
// "nothing changed" can cost.
void UnchangedFrame(benchmark::State& state) {
  static const platform::FrameBuffer page = NoisePage(1);
  static const platform::FrameBuffer same = page;
  const auto palette = platform::StandardPalette();
  const auto pointer = Arrow();
  platform::sdl::FrameTracker tracker;
  tracker.Update(page, kHeight, palette, pointer);
  int64_t conversions = 0;
  AgainstBaseline(
      state, "x_memcmp", [&] { conversions += !tracker.Update(page, kHeight, palette, pointer).empty(); },
      [&] {
        int differ = 0;
        for (int plane = 0; plane < 4; ++plane)
          differ |= std::memcmp(page.planes[plane].data(), same.planes[plane].data(), kPageBytes);
        benchmark::DoNotOptimize(differ);
      });
  state.counters["conversions"] = static_cast<double>(conversions);
}
BENCHMARK(UnchangedFrame)->UseManualTime();

// The SDL machine itself (SDL's dummy video driver, a software renderer):
// clock reads while the screen stays as it is present nothing after the
// first frame.
void UnchangedFrameThroughSdl(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  platform::sdl::Machine machine({1, false});
  if (!machine.ProbeFlags()) {
    state.SkipWithError("no SDL video");
    return;
  }
  machine.SetMode(12);
  machine.Frame() = NoisePage(1);
  // Reads until the first frame is out.
  while (machine.Presents() == 0) machine.Ticks();
  const int before = machine.Presents();
  int64_t reads = 0;
  for (auto _ : state)
    for (int i = 0; i < 64; ++i, ++reads) machine.Ticks();
  state.counters["reads"] = static_cast<double>(reads);
  state.counters["presents"] = machine.Presents() - before;
  machine.SetMode(0);
}
BENCHMARK(UnchangedFrameThroughSdl)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
