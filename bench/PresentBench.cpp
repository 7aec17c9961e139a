// Presenting the screen: the four planes through the palette to 32-bit
// pixels with the pointer composed, unscaled and scaled twice into a window
// surface, against copying the same output; and an unchanged screen, which
// must cost no conversion and no upload.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <functional>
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
constexpr int kScale = 2;
constexpr std::size_t kScaledBytes = kOutputBytes * kScale * kScale;  // 4,915,200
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

// Two pages shown in turn, so that every row of every frame has changed:
// `update` converts a page, against copying the `output_bytes` it wrote.
void ChangedFrames(benchmark::State& state, std::size_t output_bytes,
                   const std::function<std::vector<platform::RowSpan>(const platform::FrameBuffer&)>& update,
                   const std::function<const uint32_t*()>& output) {
  static const platform::FrameBuffer pages[2] = {NoisePage(1), NoisePage(2)};
  std::vector<uint32_t> copy(output_bytes / sizeof(uint32_t));
  int turn = 0;
  std::size_t rows = 0;
  AgainstBaseline(
      state, "x_memcpy",
      [&] {
        for (const platform::RowSpan& run : update(pages[++turn & 1])) rows += run.last - run.first;
      },
      [&] {
        std::memcpy(copy.data(), output(), output_bytes);
        benchmark::DoNotOptimize(copy.data());
      });
  state.counters["rows_per_frame"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(output_bytes));
}

void ChangedFullFrame(benchmark::State& state) {
  const auto palette = platform::StandardPalette();
  const auto pointer = Arrow();
  platform::FrameTracker tracker;
  ChangedFrames(
      state, kOutputBytes,
      [&](const platform::FrameBuffer& page) { return tracker.Update(page, kHeight, palette, pointer); },
      [&] { return tracker.Pixels().data(); });
}
BENCHMARK(ChangedFullFrame)->UseManualTime();

// The same into a window surface of 1280 x 960 pixels.
void ChangedFullFrameScaled(benchmark::State& state) {
  const auto palette = platform::StandardPalette();
  const auto pointer = Arrow();
  platform::FrameTracker tracker;
  std::vector<uint32_t> surface(kScaledBytes / sizeof(uint32_t));
  const platform::PixelTarget target{surface.data(), 640 * kScale, kScale, 0, 0, kHeight, {}};
  ChangedFrames(
      state, kScaledBytes,
      [&](const platform::FrameBuffer& page) {
        return tracker.Update(page, kHeight, palette, pointer, target);
      },
      [&] { return surface.data(); });
}
BENCHMARK(ChangedFullFrameScaled)->UseManualTime();

// The same page again: the tracker must find nothing to convert. Against
// comparing the visible page with a copy of it, the least that noticing
// "nothing changed" can cost.
void UnchangedFrame(benchmark::State& state) {
  static const platform::FrameBuffer page = NoisePage(1);
  static const platform::FrameBuffer same = page;
  const auto palette = platform::StandardPalette();
  const auto pointer = Arrow();
  platform::FrameTracker tracker;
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

// The SDL machine itself (SDL's dummy video driver and its window surface):
// clock reads while the screen stays as it is present nothing after the
// first frame.
void UnchangedFrameThroughSdl(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  platform::sdl::Options options;
  options.scale = 1;
  platform::sdl::Machine machine(std::move(options));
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
