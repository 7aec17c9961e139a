// Opening and closing the printer dialog's window against filling its
// rectangle, and a mouse press that misses every control of a full
// hot-spot table against a plain scan of the same entries.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/Baseline.h"
#include "kernel/Kernel.h"
#include "tests/support/TestKernel.h"

namespace {

using bench_support::AgainstBaseline;

// Each close reads the mouse once; a headless run needs a script step for
// every few reads, so the benchmark runs a fixed number of times.
constexpr int kOpenings = 4000;

testing_support::TestOptions QuietScript() {
  testing_support::TestOptions options;
  options.script.assign(kOpenings, testing_support::Wait(0));
  return options;
}

void OpenAndCloseDialogWindow(benchmark::State& state) {
  testing_support::TestKernel t(QuietScript());
  t.Start();
  vexo::Kernel& k = t.k;
  AgainstBaseline(
      state, "x_fill",
      [&] {
        vexo::WindowRequest& r = k.windows.request;
        r.WinLeft = 64;
        r.WinTop = 80;
        r.WinRight = 584;
        r.WinBottom = 356;
        r.WinFixed = -1;
        r.WinNoCloseBox = -1;
        r.WinTitle = "Your friend the TANDY DMP 440";
        vexo::OpenWindow(k);
        vexo::CloseWindow(k);
      },
      [&] { vexo::FillBox(k, 64, 80, 584, 356, 7); });
}
BENCHMARK(OpenAndCloseDialogWindow)->UseManualTime()->Iterations(kOpenings);

void MousePressMissingFullTable(benchmark::State& state) {
  testing_support::TestKernel t;
  t.Start();
  vexo::Kernel& k = t.k;
  vexo::WindowRequest& r = k.windows.request;
  r.WinLeft = 0;
  r.WinTop = 0;
  r.WinRight = 639;
  r.WinBottom = 479;
  vexo::OpenWindow(k);
  vexo::Registry& reg = k.registry;
  for (int i = 1; i <= vexo::kHotSpots; ++i) {
    reg.HotSpotLeft = static_cast<int16_t>(i);
    reg.HotSpotTop = 400;
    reg.HotSpotRight = static_cast<int16_t>(i + 2);
    reg.HotSpotBottom = 402;
    reg.HotSpotCommand = vexo::kRegisterHotSpot;
    vexo::HotSpotDispatch(k);
  }
  reg.HotSpotCommand = vexo::kSelectWindow;
  vexo::HotSpotDispatch(k);
  k.mouse.last_x = 320;
  k.mouse.last_y = 200;
  const int x = k.mouse.last_x, y = k.mouse.last_y;
  AgainstBaseline(
      state, "x_scan",
      [&] {
        reg.HotSpotCommand = vexo::kMouseHit;
        benchmark::DoNotOptimize(vexo::HotSpotDispatch(k));
      },
      [&] {
        const auto& table = reg.HotSpotTable;
        benchmark::DoNotOptimize(std::find_if(table.begin() + 1, table.end(), [&](const vexo::HotSpot& s) {
          return s.left < x && x < s.right && s.top < y && y < s.bottom;
        }));
      });
}
BENCHMARK(MousePressMissingFullTable)->UseManualTime();

}  // namespace
