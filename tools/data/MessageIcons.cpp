// The message box icons, 32 x 32: information, warning, stop and error.
// Each is drawn on a key colour that no icon uses; what keeps the key colour
// is transparent.
#include <cmath>
#include <utility>

#include "tools/data/DataFiles.h"
#include "tools/data/Painter.h"

namespace data_tools {

namespace {

constexpr int kSize = 32;
constexpr int kKey = 13;  // magenta: no icon uses it
constexpr int kBlack = 0, kDarkRed = 1, kDarkYellow = 3, kDarkBlue = 4, kRed = 9, kYellow = 11, kBlue = 12;
constexpr int kWhite = 15;


// A disc lit from the upper left: its face in one colour, a crescent of
// shade on the lower right, a small glint at the upper left.
void Disc(Painter& p, int face, int shade) {
  const Colour face_colour = PaletteColour(face), shade_colour = PaletteColour(shade);
  p.FillEllipse(
      16, 16, 14.6, 14.6,
      [&](int x, int y) {
        const double dx = x + 0.5 - 14.6, dy = y + 0.5 - 14.6;
        return dx * dx + dy * dy < 14.2 * 14.2 ? face_colour : shade_colour;
      },
      InkSet({face, shade}));
  vexo::DrawCircle(p.kernel(), 15.5f, 15.5f, 14.5f, kBlack);
  for (const auto& [x, y] : {std::pair{6, 11}, {7, 10}, {7, 9}, {8, 8}, {9, 7}, {10, 7}, {11, 6}})
    p.Pixel(x, y, kWhite);
}

// A drop shadow to the lower right of the shape, in dark grey.
void Shadow(Painter& p, const std::vector<Point>& shape) {
  std::vector<Point> moved = shape;
  for (Point& c : moved) c = {c.x + 1.5, c.y + 1.5};
  p.FillPolygon(
      moved,
      [](int, int) {
        return Colour{125, 125, 125};
      },
      InkSet({8}));
}

void Information(Painter& p) {
  p.FillEllipse(
      17.5, 17.5, 14.6, 14.6,
      [](int, int) {
        return Colour{125, 125, 125};
      },
      InkSet({8}));
  Disc(p, kBlue, kDarkBlue);
  // The letter: a round dot and a stem with serifs.
  p.Box(14, 6, 17, 9, kWhite);
  p.Pixel(14, 6, kBlue);
  p.Pixel(17, 9, kBlue);
  p.Box(14, 12, 17, 24, kWhite);
  p.Box(12, 12, 13, 13, kWhite);
  p.Box(12, 24, 19, 25, kWhite);
  p.Line(18, 13, 18, 23, kDarkBlue);
  p.Line(13, 26, 20, 26, kDarkBlue);
}

void Warning(Painter& p) {
  const std::vector<Point> triangle = {{16, 1.5}, {31, 29}, {1, 29}};
  Shadow(p, triangle);
  p.FillPolygon(
      triangle, [](int, int) { return PaletteColour(kYellow); }, InkSet({kYellow}));
  p.Outline({{16, 1}, {30, 28}, {1, 28}}, kBlack);
  p.Line(15, 1, 1, 27, kBlack);
  p.Line(16, 2, 2, 28, kBlack);
  p.Line(2, 28, 30, 28, kBlack);
  // The exclamation mark: a tapering bar and a dot.
  p.Box(14, 9, 17, 19, kBlack);
  p.Box(15, 20, 16, 21, kBlack);
  p.Box(14, 23, 17, 25, kBlack);
  p.Line(18, 10, 18, 19, kDarkYellow);
}

void Stop(Painter& p) {
  // An octagon in red inside a white rim and a black edge.
  auto octagon = [](double r) {
    std::vector<Point> corners;
    for (int i = 0; i < 8; ++i) {
      const double a = (22.5 + 45 * i) * 3.14159265 / 180;
      corners.push_back({16 + r * std::cos(a), 16 + r * std::sin(a)});
    }
    return corners;
  };
  Shadow(p, octagon(15.8));
  p.FillPolygon(
      octagon(15.8),
      [](int, int) {
        return Colour{0, 0, 0};
      },
      InkSet({0}));
  p.FillPolygon(
      octagon(14.6),
      [](int, int) {
        return Colour{255, 255, 255};
      },
      InkSet({15}));
  p.FillPolygon(
      octagon(12.6), [](int x, int y) { return PaletteColour(x + y > 44 ? kDarkRed : kRed); },
      InkSet({kDarkRed, kRed}));
  // "STOP" in letters of 3 x 5 pixels.
  static const char* const kLetters[4][5] = {{"###", "#..", "###", "..#", "###"},
                                             {"###", ".#.", ".#.", ".#.", ".#."},
                                             {"###", "#.#", "#.#", "#.#", "###"},
                                             {"###", "#.#", "###", "#..", "#.."}};
  for (int letter = 0; letter < 4; ++letter)
    for (int row = 0; row < 5; ++row)
      for (int column = 0; column < 3; ++column)
        if (kLetters[letter][row][column] == '#') p.Pixel(8 + letter * 4 + column, 14 + row, kWhite);
}

void Error(Painter& p) {
  p.FillEllipse(
      17.5, 17.5, 14.6, 14.6,
      [](int, int) {
        return Colour{125, 125, 125};
      },
      InkSet({8}));
  Disc(p, kRed, kDarkRed);
  // A white cross, three pixels thick, with a dark edge below it.
  for (int i = 9; i <= 22; ++i) {
    for (int d = -1; d <= 1; ++d) {
      p.Pixel(i + d, i, kWhite);
      p.Pixel(31 - i + d, i, kWhite);
    }
    p.Pixel(i - 1, i + 1, kDarkRed);
    p.Pixel(32 - i, i + 1, kDarkRed);
  }
}

}  // namespace

picture_writers::Bytes MessageIconFile(HeadlessKernel& kernel, MessageIcon icon) {
  vexo::Kernel& k = *kernel;
  vexo::FillBox(k, 0, 0, kSize - 1, kSize - 1, kKey);
  Painter p(k);
  switch (icon) {
    case MessageIcon::kInformation:
      Information(p);
      break;
    case MessageIcon::kWarning:
      Warning(p);
      break;
    case MessageIcon::kStop:
      Stop(p);
      break;
    case MessageIcon::kError:
      Error(p);
      break;
  }
  picture_writers::IndexedImage image(kSize, kSize);
  std::vector<bool> transparent(kSize * kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const int colour = vexo::GetPixel(k, x, y);
      transparent[y * kSize + x] = colour == kKey;
      image.At(x, y) = static_cast<uint8_t>(colour == kKey ? 0 : colour);
    }
  return picture_writers::EncodeIcon(image, transparent);
}

}  // namespace data_tools
