// Painting with the kernel's primitives in 16 colours: any colour is shown
// as the best ordered-dither mix of two palette colours from a chosen set of
// inks, so shapes can carry gradients and shading.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "kernel/Kernel.h"

namespace data_tools {

struct Colour {
  double r = 0, g = 0, b = 0;
};
Colour Blend(const Colour& a, const Colour& b, double t);
// The colour a palette index shows in the kernel palette.
Colour PaletteColour(int index);

// A set of palette colours, bit i for colour index i.
using Inks = uint16_t;
constexpr Inks InkSet(std::initializer_list<int> colours) {
  Inks inks = 0;
  for (int c : colours) inks = static_cast<Inks>(inks | 1 << c);
  return inks;
}

struct Point {
  double x = 0, y = 0;
};

using Shader = std::function<Colour(int x, int y)>;

class Painter {
 public:
  explicit Painter(vexo::Kernel& k) : k_(k) {}

  // One pixel: the colour's mix, by the pixel's place in the dither matrix.
  void Dot(int x, int y, const Colour& colour, Inks inks);
  void Pixel(int x, int y, int index) {
    vexo::SetPixel(k_, static_cast<int16_t>(x), static_cast<int16_t>(y), index);
  }
  void Line(int x1, int y1, int x2, int y2, int index);
  void Box(int x1, int y1, int x2, int y2, int index);

  void FillRect(int x1, int y1, int x2, int y2, const Shader& shader, Inks inks);
  void FillPolygon(const std::vector<Point>& corners, const Shader& shader, Inks inks);
  void FillEllipse(double cx, double cy, double rx, double ry, const Shader& shader, Inks inks);
  // A polygon's edges in one colour.
  void Outline(const std::vector<Point>& corners, int index);

  vexo::Kernel& kernel() { return k_; }

 private:
  struct Mix {
    uint8_t low = 0, high = 0;
    int level = 0;  // of 16: how many dither cells take `high`
  };
  const Mix& MixFor(const Colour& colour, Inks inks);

  vexo::Kernel& k_;
  std::map<uint64_t, Mix> mixes_;
};

}  // namespace data_tools
