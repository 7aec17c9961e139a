// ReadLine through a 10 MB configuration file of short lines, against
// std::getline over a buffered stream of the same file.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "bench/Baseline.h"
#include "kernel/Kernel.h"
#include "tests/support/TestKernel.h"

namespace {

using bench_support::AgainstBaseline;

constexpr std::size_t kFileBytes = 10 * 1024 * 1024;

// Short key lines, as a configuration file holds them, ended by CR LF.
std::string ShortLines() {
  std::string text;
  text.reserve(kFileBytes + 32);
  for (int n = 0; text.size() < kFileBytes; ++n) text += "Borderwid=" + std::to_string(n % 10) + "\r\n";
  return text;
}

void ReadLineShortLines(benchmark::State& state) {
  testing_support::TestKernel kernel;
  const std::filesystem::path file = kernel.drive_c.Write("VEXO.INI", ShortLines());
  vexo::Kernel& k = kernel.k;
  long kernel_lines = 0, stream_lines = 0;
  AgainstBaseline(
      state, "x_getline",
      [&] {
        const int16_t handle = vexo::OpenForReading(k, "C:\\VEXO.INI");
        while (vexo::EndOfFile(k, handle) == 0) {
          const std::string line = vexo::ReadLine(k, handle);
          benchmark::DoNotOptimize(line.data());
          ++kernel_lines;
        }
        vexo::CloseFile(k, handle);
      },
      [&] {
        std::ifstream in(file, std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
          benchmark::DoNotOptimize(line.data());
          ++stream_lines;
        }
      });
  if (kernel_lines != stream_lines) state.SkipWithError("ReadLine and getline saw different lines");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFileBytes));
}
BENCHMARK(ReadLineShortLines)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
