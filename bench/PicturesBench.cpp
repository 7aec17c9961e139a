// The picture readers against stb_image decoding the same pictures in the
// same run: a 640 x 480 16-colour GIF and 4-bit BMP drawn onto the screen,
// and a 4-plane PCX of the same picture against stb_image reading it as the
// uncompressed 4-bit BMP.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#include <stb_image.h>

#include "bench/Baseline.h"
#include "kernel/Kernel.h"
#include "tests/support/TestKernel.h"
#include "tools/writers/PictureWriters.h"

namespace {

using bench_support::AgainstBaseline;
using picture_writers::IndexedImage;

// A full screen of the kind 16-colour pictures are: smoothly shaded areas
// in ordered dither above, flat shapes with hard edges below.
IndexedImage Scene() {
  static constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  IndexedImage image(640, 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      uint8_t colour;
      if (y < 240) {
        const double v = 7.5 + 3.5 * std::sin(x / 37.0) + 2.5 * std::cos(y / 23.0) + 1.5 * std::sin((x + y) / 51.0);
        const double level = v + (kBayer[y & 3][x & 3] + 0.5) / 16.0 - 0.5;
        colour = static_cast<uint8_t>(std::clamp(static_cast<int>(level), 0, 15));
      } else {
        const int cell = (x / 80) + 8 * ((y - 240) / 60);
        const double dx = x % 80 - 40, dy = (y - 240) % 60 - 30;
        colour = static_cast<uint8_t>(dx * dx + dy * dy < 500 ? (cell * 5) % 16 : (cell * 3 + 1) % 16);
      }
      image.At(x, y) = colour;
    }
  return image;
}

struct Pictures {
  testing_support::TestKernel t;
  std::string gif, bmp;  // host paths, for stb_image
  Pictures() {
    t.Start();
    const IndexedImage scene = Scene();
    gif = Put("SCENE.GIF", picture_writers::EncodeGif(scene));
    bmp = Put("SCENE.BMP", picture_writers::EncodeBmp(scene));
    Put("SCENE.PCX", picture_writers::EncodePcx(scene));
  }
  std::string Put(const std::string& name, const picture_writers::Bytes& bytes) {
    return t.drive_c.Write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))
        .string();
  }
  void Show(const char* name) {
    std::string file = name;
    if (vexo::ShowPicture(t.k, file, 0, 0, 639, 479, 0, 0) != 0) std::abort();
  }
};

Pictures& Files() {
  static Pictures* pictures = new Pictures();
  return *pictures;
}

void StbLoad(const std::string& path) {
  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &channels, 0);
  if (!pixels || width != 640 || height != 480) std::abort();
  benchmark::DoNotOptimize(pixels);
  stbi_image_free(pixels);
}

void GifOntoScreen(benchmark::State& state) {
  Pictures& p = Files();
  AgainstBaseline(state, "x_stb_image", [&] { p.Show("SCENE.GIF"); }, [&] { StbLoad(p.gif); });
}
BENCHMARK(GifOntoScreen)->UseManualTime();

void Bmp4OntoScreen(benchmark::State& state) {
  Pictures& p = Files();
  AgainstBaseline(state, "x_stb_image", [&] { p.Show("SCENE.BMP"); }, [&] { StbLoad(p.bmp); });
}
BENCHMARK(Bmp4OntoScreen)->UseManualTime();

void PcxOntoScreenAgainstBmp(benchmark::State& state) {
  Pictures& p = Files();
  AgainstBaseline(state, "x_stb_image", [&] { p.Show("SCENE.PCX"); }, [&] { StbLoad(p.bmp); });
}
BENCHMARK(PcxOntoScreenAgainstBmp)->UseManualTime();

}  // namespace
