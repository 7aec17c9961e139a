/*
 * Turns smooth colours into dot patterns of palette colours. The fill methods decide which pixels
 * lie inside a shape, call the shader for each one and hand its colour to Dot, which asks MixFor
 * for two inks and a level and lets the pixel's position choose between them. Line, Box and
 * Outline bypass the dithering and draw a plain palette index. Mixes are cached per Painter, so a
 * repeated colour and ink set costs only a lookup.
 */
#include "tools/data/Painter.h"

#include <algorithm>
#include <cmath>

#include "tools/writers/PictureWriters.h"

namespace data_tools {

namespace {

// Each value from 0 to 15 occurs once, so level n picks exactly n cells of 16; level 4 takes
// values 0 to 3, which is every other pixel of every other row.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Squared difference weighted by how much each primary adds to brightness.
double Distance(const Colour& a, const Colour& b) {
  const double dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return 0.299 * dr * dr + 0.587 * dg * dg + 0.114 * db * db;
}

}  // namespace

Colour PaletteColour(int index) {
  const picture_writers::Rgb c = picture_writers::KernelPalette()[index];
  return {double(c.r), double(c.g), double(c.b)};
}

Colour Blend(const Colour& a, const Colour& b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

const Painter::Mix& Painter::MixFor(const Colour& colour, Inks inks) {
  auto channel = [](double v) { return static_cast<uint64_t>(std::clamp(std::lround(v), 0L, 255L)); };
  // Colours that round to the same three bytes share the mix found for the first of them; the ink
  // set fills the low 16 bits.
  const uint64_t key = channel(colour.r) << 40 | channel(colour.g) << 32 | channel(colour.b) << 24 | inks;
  if (auto found = mixes_.find(key); found != mixes_.end()) return found->second;
  // Mixing two far-apart colours looks grainy; such pairs pay for the
  // distance between them.
  constexpr double kGrainPenalty = 0.12;
  Mix best;
  double best_error = 1e30;
  for (int a = 0; a < 16; ++a) {
    if (!(inks >> a & 1)) continue;
    for (int b = a; b < 16; ++b) {
      if (!(inks >> b & 1)) continue;
      const Colour ca = PaletteColour(a), cb = PaletteColour(b);
      const double spread = Distance(ca, cb);
      // Even levels only: their patterns are regular, so gradients show as
      // calm bands.
      for (int level = 0; level <= 16; level += 2) {
        const double t = level / 16.0;
        // The penalty peaks at an even mix: black and white have a spread of 65025, so half of
        // each costs about 1951 extra, and a single grey within 44 steps of the target beats it.
        const double error = Distance(colour, Blend(ca, cb, t)) + kGrainPenalty * spread * t * (1 - t);
        // The strict comparison keeps the first of equal candidates; an empty ink set leaves the
        // default mix, index 0.
        if (error < best_error) {
          best_error = error;
          best = {static_cast<uint8_t>(a), static_cast<uint8_t>(b), level};
        }
      }
    }
  }
  return mixes_[key] = best;
}

void Painter::Dot(int x, int y, const Colour& colour, Inks inks) {
  const Mix& mix = MixFor(colour, inks);
  Pixel(x, y, kBayer[y & 3][x & 3] < mix.level ? mix.high : mix.low);
}

void Painter::Line(int x1, int y1, int x2, int y2, int index) {
  vexo::DrawLine(k_, static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2),
                 static_cast<int16_t>(y2), index);
}

void Painter::Box(int x1, int y1, int x2, int y2, int index) {
  vexo::FillBox(k_, static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2),
                static_cast<int16_t>(y2), index);
}

void Painter::FillRect(int x1, int y1, int x2, int y2, const Shader& shader, Inks inks) {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) Dot(x, y, shader(x, y), inks);
}

void Painter::FillPolygon(const std::vector<Point>& corners, const Shader& shader, Inks inks) {
  double top = 1e9, bottom = -1e9;
  for (const Point& p : corners) {
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  for (int y = static_cast<int>(std::floor(top)); y <= static_cast<int>(std::ceil(bottom)); ++y) {
    const double sample = y + 0.5;
    std::vector<double> crossings;
    for (std::size_t i = 0; i < corners.size(); ++i) {
      const Point& a = corners[i];
      const Point& b = corners[(i + 1) % corners.size()];
      // An edge counts only if its ends fall on different sides of the row's centre line, so a
      // corner the outline passes through counts once and a level edge never causes a division by
      // zero.
      if ((a.y <= sample) == (b.y <= sample)) continue;
      crossings.push_back(a.x + (sample - a.y) * (b.x - a.x) / (b.y - a.y));
    }
    std::sort(crossings.begin(), crossings.end());
    // Sorted crossings pair up as entry and exit, and a pixel is filled when its centre lies
    // between them: 2.0 to 5.0 fills pixels 2 to 4.
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2)
      for (int x = static_cast<int>(std::ceil(crossings[i] - 0.5));
           x <= static_cast<int>(std::floor(crossings[i + 1] - 0.5)); ++x)
        Dot(x, y, shader(x, y), inks);
  }
}

void Painter::FillEllipse(double cx, double cy, double rx, double ry, const Shader& shader, Inks inks) {
  for (int y = static_cast<int>(std::floor(cy - ry)); y <= static_cast<int>(std::ceil(cy + ry)); ++y)
    for (int x = static_cast<int>(std::floor(cx - rx)); x <= static_cast<int>(std::ceil(cx + rx)); ++x) {
      const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      if (dx * dx + dy * dy <= 1) Dot(x, y, shader(x, y), inks);
    }
}

void Painter::Outline(const std::vector<Point>& corners, int index) {
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const Point& a = corners[i];
    const Point& b = corners[(i + 1) % corners.size()];
    Line(static_cast<int>(std::lround(a.x)), static_cast<int>(std::lround(a.y)),
         static_cast<int>(std::lround(b.x)), static_cast<int>(std::lround(b.y)), index);
  }
}

}  // namespace data_tools
