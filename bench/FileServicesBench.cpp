// ReadLine through a 10 MB configuration file of short lines, and the
// start's reading of a 100 MB one, against std::getline over a buffered
// stream of the same file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "bench/Baseline.h"
#include "kernel/Kernel.h"
#include "tests/support/TestKernel.h"

namespace {

using bench_support::AgainstBaseline;

constexpr std::size_t kFileBytes = 10 * 1024 * 1024;
constexpr std::size_t kStartFileBytes = 100 * 1024 * 1024;

// Short key lines, as a configuration file holds them, ended by CR LF.
std::string ShortLines(std::size_t bytes) {
  std::string text;
  text.reserve(bytes + 32);
  for (int n = 0; text.size() < bytes; ++n) text += "Borderwid=" + std::to_string(n % 10) + "\r\n";
  return text;
}

// Lines std::getline finds in the file.
long GetlineLines(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  long lines = 0;
  while (std::getline(in, line)) {
    benchmark::DoNotOptimize(line.data());
    ++lines;
  }
  return lines;
}

void ReadLineShortLines(benchmark::State& state) {
  testing_support::TestKernel kernel;
  const std::filesystem::path file = kernel.drive_c.Write("VEXO.INI", ShortLines(kFileBytes));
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
      [&] { stream_lines += GetlineLines(file); });
  if (kernel_lines != stream_lines) state.SkipWithError("ReadLine and getline saw different lines");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFileBytes));
}
BENCHMARK(ReadLineShortLines)->UseManualTime()->Unit(benchmark::kMillisecond);

// What the start does with VEXO.INI: every line read and applied (each one
// sets the border width). Its time is the benchmark's; the whole start adds
// a few milliseconds to it.
void StartWithLargeConfig(benchmark::State& state) {
  testing_support::TestKernel kernel;
  const std::string text = ShortLines(kStartFileBytes);
  const std::filesystem::path file = kernel.drive_c.Write("VEXO.INI", text);
  // The last line's width, as the setting keeps it (2 to 8).
  const int last_width = std::clamp(text[text.size() - 3] - '0', 2, 8);
  vexo::Kernel& k = kernel.k;
  AgainstBaseline(
      state, "x_getline", [&] { vexo::ReadConfig(k, "C:\\VEXO.INI"); },
      [&] { benchmark::DoNotOptimize(GetlineLines(file)); });
  if (k.settings.Borderwid != last_width) state.SkipWithError("the settings were not read");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kStartFileBytes));
}
BENCHMARK(StartWithLargeConfig)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
