// The kernel at the largest sizes it allows, each against the same work at a
// smaller size in the same iterations: the counter per_unit_x_smaller is the
// cost per pixel (or entry) at the large size over that at the small size,
// about 1 (or less) when the cost grows linearly with what is touched.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "bench/Baseline.h"
#include "kernel/Kernel.h"
#include "tests/support/TestKernel.h"
#include "tools/writers/PictureWriters.h"

namespace {

using bench_support::AgainstSmaller;

std::unique_ptr<testing_support::TestKernel> FreshKernel() {
  auto kernel = std::make_unique<testing_support::TestKernel>();
  kernel->Start();
  return kernel;
}

// Seven windows of the same size opened one over the other, then closed:
// every open saves the area below it, every close puts it back.
void StackAndPop(vexo::Kernel& k, int16_t right, int16_t bottom) {
  vexo::WindowRequest& request = k.windows.request;
  for (int n = 0; n < vexo::kMaxWindows; ++n) {
    request.WinLeft = 0;
    request.WinTop = 0;
    request.WinRight = right;
    request.WinBottom = bottom;
    request.WinTitle = "Window";
    vexo::OpenWindow(k);
  }
  for (int n = 0; n < vexo::kMaxWindows; ++n) {
    // Closing reads the mouse; a pointer that moved between two reads keeps
    // the headless machine from taking the program for one that waits for
    // input (its script is empty).
    k.platform.pointer.Move(600 + n, 470);
    vexo::CloseWindow(k);
  }
}

void SevenWindowsStackedAndPopped(benchmark::State& state) {
  const auto kernel = FreshKernel();
  vexo::Kernel& k = kernel->k;
  AgainstSmaller(
      state, "per_unit_x_smaller", 7.0 * 640 * 480, [&] { StackAndPop(k, 639, 479); }, 7.0 * 320 * 240,
      [&] { StackAndPop(k, 319, 239); });
  if (k.windows.CurrentWindow != 0) state.SkipWithError("the windows did not all close");
}
BENCHMARK(SevenWindowsStackedAndPopped)->UseManualTime();

// A mouse poll over a window whose 255 hot spots fill the table: the pointer
// lies in the last entry the scan reaches, against one in entry 64.
void HotSpotsHitTested(benchmark::State& state) {
  const auto kernel = FreshKernel();
  vexo::Kernel& k = kernel->k;
  vexo::WindowRequest& request = k.windows.request;
  request.WinLeft = 0;
  request.WinTop = 0;
  request.WinRight = 639;
  request.WinBottom = 479;
  request.WinTitle = "Hot spots";
  vexo::OpenWindow(k);
  // A grid of 15 columns by 17 rows of 40 x 24 cells under the title bar.
  vexo::Registry& registry = k.registry;
  for (int entry = 0; entry < vexo::kHotSpots; ++entry) {
    registry.HotSpotLeft = static_cast<int16_t>(10 + entry % 15 * 40);
    registry.HotSpotTop = static_cast<int16_t>(40 + entry / 15 * 24);
    registry.HotSpotRight = static_cast<int16_t>(registry.HotSpotLeft + 38);
    registry.HotSpotBottom = static_cast<int16_t>(registry.HotSpotTop + 22);
    vexo::IssueHotSpotCommand(k, vexo::kRegisterHotSpot);
  }
  vexo::IssueHotSpotCommand(k, vexo::kSelectWindow);
  const auto poll_at = [&](int entry) {
    const vexo::HotSpot& spot = registry.HotSpotTable[entry];
    k.mouse.last_x = static_cast<int16_t>(spot.left + 5);
    k.mouse.last_y = static_cast<int16_t>(spot.top + 5);
    if (vexo::IssueHotSpotCommand(k, vexo::kMouseHit) != -2 || registry.CurrentControl != entry)
      state.SkipWithError("the poll missed its hot spot");
  };
  AgainstSmaller(
      state, "per_unit_x_smaller", vexo::kHotSpots, [&] { poll_at(vexo::kHotSpots); }, 64,
      [&] { poll_at(64); });
}
BENCHMARK(HotSpotsHitTested)->UseManualTime();

// The whole screen flood-filled inside an outline along its edges, against a
// quarter of it inside an outline of its own.
void FloodFillInside(vexo::Kernel& k, int16_t left, int16_t top, int16_t right, int16_t bottom, int colour) {
  vexo::OutlineBox(k, left, top, right, bottom, colour);
  vexo::FloodFill(k, static_cast<int16_t>((left + right) / 2), static_cast<int16_t>((top + bottom) / 2),
                  colour);
}

void FullScreenFloodFill(benchmark::State& state) {
  const auto kernel = FreshKernel();
  vexo::Kernel& k = kernel->k;
  int colour = 0;
  const auto next_colour = [&] { return colour = colour % 15 + 1; };
  AgainstSmaller(
      state, "per_unit_x_smaller", 638.0 * 478, [&] { FloodFillInside(k, 0, 0, 639, 479, next_colour()); },
      318.0 * 238, [&] { FloodFillInside(k, 160, 120, 479, 359, next_colour()); });
}
BENCHMARK(FullScreenFloodFill)->UseManualTime();

// A picture of runs of one to sixteen pixels in random colours, about as
// compressible as a drawing.
picture_writers::IndexedImage Runs(int width, int height) {
  picture_writers::IndexedImage image(width, height);
  std::mt19937 random(7);
  for (std::size_t i = 0; i < image.pixels.size();) {
    const uint8_t colour = static_cast<uint8_t>(random() % 16);
    for (std::size_t run = 1 + random() % 16; run > 0 && i < image.pixels.size(); --run)
      image.pixels[i++] = colour;
  }
  return image;
}

// The widest GIF the reader takes, 1536 x 480, drawn on the screen (which
// shows its first 640 columns), against one of 768 x 480.
void WideGif(benchmark::State& state) {
  const auto kernel = FreshKernel();
  vexo::Kernel& k = kernel->k;
  picture_writers::WriteFile(kernel->drive_c.path() / "WIDE.GIF",
                             picture_writers::EncodeGif(Runs(1536, 480)));
  picture_writers::WriteFile(kernel->drive_c.path() / "HALF.GIF", picture_writers::EncodeGif(Runs(768, 480)));
  int16_t result = 0;
  AgainstSmaller(
      state, "per_unit_x_smaller", 1536.0 * 480,
      [&] { result |= vexo::DrawGifFile(k, "WIDE.GIF", 0, 0, 639, 479, 0, 0); }, 768.0 * 480,
      [&] { result |= vexo::DrawGifFile(k, "HALF.GIF", 0, 0, 639, 479, 0, 0); });
  if (result != 0) state.SkipWithError("a GIF was not drawn");
}
BENCHMARK(WideGif)->UseManualTime();

}  // namespace
