// Drawing the printer dialog's controls: a push button and a round option
// with its label, each against filling the button's rectangle.
#include <benchmark/benchmark.h>

#include "bench/Baseline.h"
#include "kernel/Kernel.h"
#include "tests/support/TestKernel.h"

namespace {

using bench_support::AgainstBaseline;

void DrawPushButton(benchmark::State& state) {
  testing_support::TestKernel t;
  t.Start();
  vexo::Kernel& k = t.k;
  AgainstBaseline(
      state, "x_fill",
      [&] {
        vexo::SetPushButtonRequest(k, 488, 184, 72, 36);
        k.controls.request.DrawOnly = -1;
        vexo::PushButton(k, "Cancel");
      },
      [&] { vexo::FillBox(k, 488, 184, 560, 220, 7); });
}
BENCHMARK(DrawPushButton)->UseManualTime();

void DrawRoundOption(benchmark::State& state) {
  testing_support::TestKernel t;
  t.Start();
  vexo::Kernel& k = t.k;
  AgainstBaseline(
      state, "x_fill",
      [&] {
        vexo::SetOptionRequest(k, 360, 120, 13, 13, -1);
        k.controls.request.DrawOnly = k.controls.request.Redraw = -1;
        vexo::OptionButton(k, "17 cpi");
      },
      [&] { vexo::FillBox(k, 360, 120, 374, 134, 7); });
}
BENCHMARK(DrawRoundOption)->UseManualTime();

}  // namespace
