// Benchmarks report each figure against a baseline measured in the same
// run, so the result says how far from the plain memory operation the
// kernel is, whatever the machine.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

namespace bench_support {

// Times `work` (the benchmark's own figure) and `baseline` one after the
// other in every iteration and reports the ratio of their total times as
// the counter `name`. Register the benchmark with UseManualTime().
template <typename Work, typename Baseline>
void AgainstBaseline(benchmark::State& state, const char* name, Work work, Baseline baseline) {
  using Clock = std::chrono::steady_clock;
  double work_seconds = 0, baseline_seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    work();
    benchmark::ClobberMemory();
    const auto middle = Clock::now();
    baseline();
    benchmark::ClobberMemory();
    const auto end = Clock::now();
    const double seconds = std::chrono::duration<double>(middle - start).count();
    state.SetIterationTime(seconds);
    work_seconds += seconds;
    baseline_seconds += std::chrono::duration<double>(end - middle).count();
  }
  state.counters[name] = baseline_seconds > 0 ? work_seconds / baseline_seconds : 0;
}

// Times the same work at a large and a small size in every iteration and
// reports the large size's cost per unit (pixel, entry) over the small
// size's as `name`: about 1 when the cost grows linearly with the units
// touched, below 1 when a fixed part weighs more at the small size.
template <typename Large, typename Small>
void AgainstSmaller(benchmark::State& state, const char* name, double large_units, Large large,
                    double small_units, Small small) {
  AgainstBaseline(state, "x_smaller", large, small);
  state.counters[name] = state.counters["x_smaller"].value * small_units / large_units;
  state.counters["units"] = large_units;
}

}  // namespace bench_support
