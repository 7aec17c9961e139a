// The drawing primitives against plain memory operations on the same bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench/Baseline.h"
#include "bench/StartedKernel.h"
#include "kernel/Kernel.h"

namespace {

using bench_support::AgainstBaseline;
using bench_support::StartedKernel;

constexpr int kVisibleBytes = 80 * 480;

// The visible page of every plane set to the colour's bits, a plane at once.
void MemsetScreen(platform::FrameBuffer& frame, int colour) {
  for (int plane = 0; plane < 4; ++plane)
    std::memset(frame.planes[plane].data(), (colour >> plane) & 1 ? 0xFF : 0x00, kVisibleBytes);
}

// The same bytes as a box of whole bytes, a row of a plane at a time.
void MemsetRows(platform::FrameBuffer& frame, int first_byte, int bytes_per_row, int top, int rows,
                int colour) {
  for (int plane = 0; plane < 4; ++plane)
    for (int r = 0; r < rows; ++r)
      std::memset(frame.planes[plane].data() + (top + r) * 80 + first_byte,
                  (colour >> plane) & 1 ? 0xFF : 0x00, bytes_per_row);
}

void FullScreenFilledBox(benchmark::State& state) {
  vexo::Kernel& k = StartedKernel().k;
  int colour = 0;
  AgainstBaseline(
      state, "x_memset", [&] { vexo::FillBox(k, 0, 0, 639, 479, ++colour & 15); },
      [&] { MemsetScreen(vexo::Frame(k), ++colour & 15); });
  state.SetBytesProcessed(state.iterations() * 4 * kVisibleBytes);
}
BENCHMARK(FullScreenFilledBox)->UseManualTime();

// A window-sized box whose edges fall inside bytes: masked end bytes, whole
// bytes between, row by row.
void WindowFilledBox(benchmark::State& state) {
  vexo::Kernel& k = StartedKernel().k;
  int colour = 0;
  AgainstBaseline(
      state, "x_memset", [&] { vexo::FillBox(k, 61, 53, 580, 429, ++colour & 15); },
      [&] { MemsetRows(vexo::Frame(k), 7, 66, 53, 377, ++colour & 15); });
}
BENCHMARK(WindowFilledBox)->UseManualTime();

// A fan of lines from the centre to every 8th pixel of the screen's edge,
// against the same lines into a byte-per-pixel buffer.
std::vector<std::pair<int, int>> FanEnds() {
  std::vector<std::pair<int, int>> ends;
  for (int x = 0; x < 640; x += 8) ends.insert(ends.end(), {{x, 0}, {x, 479}});
  for (int y = 0; y < 480; y += 8) ends.insert(ends.end(), {{0, y}, {639, y}});
  return ends;
}

void PlainLine(std::vector<uint8_t>& pixels, int x1, int y1, int x2, int y2, uint8_t colour) {
  const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    pixels[y1 * 640 + x1] = colour;
    if (x1 == x2 && y1 == y2) break;
    const int e2 = 2 * error;
    if (e2 >= dy) error += dy, x1 += sx;
    if (e2 <= dx) error += dx, y1 += sy;
  }
}

void LineFan(benchmark::State& state) {
  vexo::Kernel& k = StartedKernel().k;
  const auto ends = FanEnds();
  std::vector<uint8_t> plain(640 * 480);
  int colour = 0;
  AgainstBaseline(
      state, "x_byte_per_pixel",
      [&] {
        ++colour;
        for (auto [x, y] : ends) vexo::DrawLine(k, 320, 240, x, y, colour & 15);
      },
      [&] {
        ++colour;
        for (auto [x, y] : ends) PlainLine(plain, 320, 240, x, y, colour & 15);
        benchmark::DoNotOptimize(plain.data());
      });
  state.counters["lines"] = static_cast<double>(ends.size());
}
BENCHMARK(LineFan)->UseManualTime();

void HorizontalLines(benchmark::State& state) {
  vexo::Kernel& k = StartedKernel().k;
  int colour = 0;
  AgainstBaseline(
      state, "x_memset",
      [&] {
        ++colour;
        for (int y = 0; y < 480; ++y) vexo::DrawLine(k, 3, y, 636, y, colour & 15);
      },
      [&] { MemsetRows(vexo::Frame(k), 0, 80, 0, 480, ++colour & 15); });
}
BENCHMARK(HorizontalLines)->UseManualTime();

// A full screen of character cells: 30 rows of 79 cells of the 8 x 16 set.
void FullScreenText(benchmark::State& state) {
  vexo::Kernel& k = StartedKernel().k;
  std::string line(79, ' ');
  for (size_t i = 0; i < line.size(); ++i) line[i] = static_cast<char>(32 + i);
  int colour = 0;
  AgainstBaseline(
      state, "x_memset",
      [&] {
        ++colour;
        for (int row = 0; row < 30; ++row) {
          int16_t hot_key = 0;
          vexo::DrawTextInCells(k, 1, static_cast<int16_t>(row * 16), line, hot_key, (colour & 15) + 256 * 1);
        }
      },
      [&] { MemsetRows(vexo::Frame(k), 0, 79, 0, 480, ++colour & 15); });
  state.counters["cells"] = 30 * 79;
}
BENCHMARK(FullScreenText)->UseManualTime();

// A 520 x 277 block saved and put back, against copying its bytes out and in.
void ScreenBlockRoundTrip(benchmark::State& state) {
  vexo::Kernel& k = StartedKernel().k;
  const int16_t left = static_cast<int16_t>(state.range(0)), top = 100;
  vexo::ScreenBlock block;
  std::vector<uint8_t> copy(4 + 4 * 65 * 277);
  AgainstBaseline(
      state, "x_memcpy",
      [&] {
        vexo::SaveScreenBlock(k, left, top, left + 519, top + 276, block);
        vexo::PutScreenBlock(k, left, top, block, 0);
      },
      [&] {
        platform::FrameBuffer& frame = vexo::Frame(k);
        uint8_t* out = copy.data() + 4;
        for (int r = 0; r < 277; ++r)
          for (int plane = 0; plane < 4; ++plane, out += 65)
            std::memcpy(out, frame.planes[plane].data() + (top + r) * 80 + left / 8, 65);
        const uint8_t* in = copy.data() + 4;
        for (int r = 0; r < 277; ++r)
          for (int plane = 0; plane < 4; ++plane, in += 65)
            std::memcpy(frame.planes[plane].data() + (top + r) * 80 + left / 8, in, 65);
      });
}
BENCHMARK(ScreenBlockRoundTrip)->Arg(64)->Arg(61)->UseManualTime();

}  // namespace
