// The printer is laid out on a 256 x 256 grid and each shape is filled row
// by row at the icon's own size, its edges on whole pixels: nothing is scaled
// from another size, so no size is blurred. The materials are those of the
// dialog's printer picture: a beige-grey case, a darker top cover with a
// smoked window, fan-fold paper on its rack, the control panel with its
// lamps and the platen knob.
#include "app/PrinterIcon.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace dmpsetup {

namespace {

constexpr double kGrid = 256;

struct Rgb {
  double r = 0, g = 0, b = 0;
};
Rgb Mix(const Rgb& a, const Rgb& b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

const Rgb kCaseLight{228, 227, 220}, kCase{184, 184, 160}, kCaseDark{158, 158, 150};
const Rgb kCaseDeep{112, 112, 104};
const Rgb kCoverLight{178, 174, 150}, kCoverDark{128, 125, 106};
const Rgb kPaper{255, 255, 252}, kPaperShade{214, 214, 212};
const Rgb kSmoke{62, 58, 48}, kSmokeLight{92, 88, 76};
const Rgb kEdge{64, 62, 56}, kInk{96, 96, 96}, kBlack{0, 0, 0}, kWhite{255, 255, 255};
const Rgb kLampGreen{85, 255, 85}, kLampYellow{255, 255, 85}, kLampRed{170, 0, 0};

// A shape whose left and right edges run straight from its top to its
// bottom, in grid units: a rectangle, or a trapezoid seen in perspective.
struct Shape {
  double top, bottom, top_left, top_right, bottom_left, bottom_right;
};
Shape Rect(double left, double top, double right, double bottom) {
  return {top, bottom, left, right, left, right};
}

// The colour of a row by its height on the grid.
using Shade = std::function<Rgb(double grid_y)>;
Shade Flat(Rgb c) {
  return [c](double) { return c; };
}
Shade Vertical(Rgb top, Rgb bottom, double y1, double y2) {
  return [=](double y) { return Mix(top, bottom, (y - y1) / (y2 - y1)); };
}

class Canvas {
 public:
  explicit Canvas(int size) : size_(size), argb_(static_cast<size_t>(size) * size, 0) {}

  int size() const { return size_; }
  int Px(double grid) const { return static_cast<int>(std::lround(grid * size_ / kGrid)); }

  void Fill(const Shape& s, const Shade& shade) {
    Rows(s, [&](int y, int x1, int x2, double grid_y) {
      for (int x = x1; x < x2; ++x) Put(x, y, shade(grid_y));
    });
  }
  // The shape's border, `width` pixels wide, inside its edges.
  void Outline(const Shape& s, Rgb colour, int width = 1) {
    const int first = Px(s.top), last = std::max(first + 1, Px(s.bottom)) - 1;
    Rows(s, [&](int y, int x1, int x2, double) {
      const bool edge_row = y < first + width || y > last - width;
      for (int x = x1; x < x2; ++x)
        if (edge_row || x < x1 + width || x >= x2 - width) Put(x, y, colour);
    });
  }
  void Box(double left, double top, double right, double bottom, Rgb colour) {
    Fill(Rect(left, top, right, bottom), Flat(colour));
  }

  IconPixels Take() && { return {size_, std::move(argb_)}; }

 private:
  // Calls row(y, x1, x2, grid_y) for each pixel row of the shape, x1 to x2
  // exclusive; a shape is at least one pixel high and wide.
  template <class Row>
  void Rows(const Shape& s, Row row) const {
    const int first = Px(s.top), end = std::max(first + 1, Px(s.bottom));
    for (int y = first; y < end; ++y) {
      const double grid_y = std::clamp((y + 0.5) * kGrid / size_, s.top, s.bottom);
      const double t = s.bottom > s.top ? (grid_y - s.top) / (s.bottom - s.top) : 0;
      const int x1 = Px(s.top_left + (s.bottom_left - s.top_left) * t);
      const int x2 = std::max(x1 + 1, Px(s.top_right + (s.bottom_right - s.top_right) * t));
      row(y, x1, x2, grid_y);
    }
  }
  void Put(int x, int y, const Rgb& c) {
    if (x < 0 || y < 0 || x >= size_ || y >= size_) return;
    const auto channel = [](double v) {
      return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 255.0)));
    };
    argb_[static_cast<size_t>(y) * size_ + x] =
        0xFF000000u | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
  }

  int size_;
  std::vector<uint32_t> argb_;
};

// The paper's edges at a height: it leaves the printer at the bottom and
// leans back towards the rack.
constexpr double kPaperTop = 12, kPaperBottom = 118;
double PaperLeft(double y) { return 66 + 8 * (kPaperBottom - y) / (kPaperBottom - kPaperTop); }
double PaperRight(double y) { return 190 - 8 * (kPaperBottom - y) / (kPaperBottom - kPaperTop); }

void PaperRack(Canvas& c) {
  const Shape rack{28, 116, 56, 200, 40, 216};
  c.Fill(rack, Vertical(kCoverLight, kCoverDark, 28, 116));
  c.Outline(rack, kEdge);
}

void Paper(Canvas& c, int detail) {
  const Shape sheet{kPaperTop,
                    kPaperBottom,
                    PaperLeft(kPaperTop),
                    PaperRight(kPaperTop),
                    PaperLeft(kPaperBottom),
                    PaperRight(kPaperBottom)};
  // Each fan-fold page tilts a little differently, so the folds show; the
  // top turns away from the light where it bends back over the rack.
  c.Fill(sheet, [&](double y) {
    const double fold = detail >= 3 ? std::fmod(y - kPaperTop, 52.0) / 52.0 : 0.3;
    return Mix(kPaperShade, Mix(kPaper, kPaperShade, 0.1 + 0.5 * fold), (y - kPaperTop) / 8);
  });
  c.Outline(sheet, kInk);

  // Printed lines, at least two pixels apart; from 48 pixels up, words.
  const double pixel = kGrid / c.size();
  const double spacing = std::max(14.0, 2 * pixel + 2);
  unsigned seed = 7;
  const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16 & 0x7FFF; };
  int line = 0;
  // At the smallest size, one short line keeps the sheet white.
  const double last = detail < 1 ? 60 : kPaperBottom - 12;
  for (double y = detail < 1 ? 56 : 30; y < last; y += spacing, ++line) {
    const double margin = detail < 1 ? 32 : 16;
    const double left = PaperLeft(y) + margin, right = PaperRight(y) - margin - (line % 3) * 18;
    if (detail < 2) {
      c.Box(left, y, right, y + pixel, kInk);
      continue;
    }
    for (double x = left; x < right;) {
      const double word = 10 + next() % 22;
      c.Box(x, y, std::min(x + word, right), y + pixel, kInk);
      x += word + 6;
    }
  }
  if (detail < 2) return;
  // The sprocket holes along both edges, showing the rack through them.
  for (double y = kPaperTop + 10; y < kPaperBottom - 4; y += 12)
    for (double x : {PaperLeft(y) + 7, PaperRight(y) - 11}) c.Box(x, y, x + 4, y + 4, kCoverDark);
}

void TopCover(Canvas& c, int detail) {
  const Shape cover{112, 152, 28, 228, 12, 244};
  c.Fill(cover, Vertical(kCoverDark, kCoverLight, 112, 152));
  // At the smallest size an outline would leave no cover inside it.
  if (detail < 1) return;
  c.Outline(cover, kEdge);
  // The smoked window over the works; from 48 pixels up, the slot the paper
  // comes out of, the print head behind the glass and a reflection on it.
  const Shape window{128, 146, 46, 210, 40, 216};
  c.Fill(window, Vertical(kSmoke, kSmokeLight, 128, 146));
  if (detail < 2) return;
  c.Box(58, 116, 198, 122, Rgb{30, 30, 30});
  c.Fill({129, 145, 150, 162, 140, 152}, Flat(Mix(kSmokeLight, kWhite, 0.3)));
  c.Box(110, 132, 132, 144, Mix(kSmoke, kCaseDark, 0.5));
  c.Outline(window, kBlack);
}

void PlatenKnob(Canvas& c) {
  const Shape knob = Rect(242, 116, 254, 148);
  c.Fill(knob, [](double y) {
    const double t = (y - 116) / 32;
    return Mix(Rgb{24, 24, 24}, Rgb{165, 165, 165}, std::pow(std::sin(t * 3.14159), 0.7) * (1.2 - t));
  });
  c.Outline(knob, kBlack);
}

void ControlPanel(Canvas& c, int detail) {
  const double lamp_x[] = {158, 182, 206};
  const Rgb lamp[] = {kLampGreen, kLampYellow, kLampRed};
  if (detail < 1) {
    // At the smallest size the lit power lamp alone.
    c.Box(lamp_x[0], 172, lamp_x[0] + 12, 184, kLampGreen);
    return;
  }
  const Shape panel = Rect(146, 164, 232, 216);
  c.Fill(panel, Vertical(Rgb{128, 124, 112}, Rgb{100, 97, 88}, 164, 216));
  c.Outline(panel, kBlack);
  for (int i = 0; i < 3; ++i) c.Box(lamp_x[i], 172, lamp_x[i] + 12, 182, lamp[i]);
  if (detail < 2) return;
  // Raised push buttons under the lamps.
  for (const double x : lamp_x) {
    const Shape button = Rect(x - 1, 192, x + 13, 206);
    c.Fill(button, Vertical(kCaseLight, kCaseDark, 192, 206));
    c.Outline(button, kEdge);
  }
}

void Base(Canvas& c, int detail) {
  const double top = 152, bottom = 230;
  const Shape face = Rect(12, top, 244, bottom);
  // Bright where the face turns to the light, darker towards the desk.
  c.Fill(face, [&](double y) {
    return y < top + 10 ? Mix(kCaseLight, kCase, (y - top) / 10) : Mix(kCase, kCaseDark, (y - 200) / 30);
  });
  c.Outline(face, kEdge, c.size() >= 128 ? 2 : 1);
  if (detail < 1) return;
  // The name plate.
  const Shape plate = Rect(26, 166, 110, 192);
  c.Fill(plate, Vertical(Rgb{80, 78, 72}, Rgb{44, 42, 38}, 166, 192));
  if (detail >= 2) c.Box(36, 176, 98, 182, Rgb{200, 200, 196});
  if (detail < 2) return;
  // The feet, and the ventilation slots along the front.
  c.Box(32, bottom, 60, bottom + 8, kBlack);
  c.Box(196, bottom, 224, bottom + 8, kBlack);
  for (double x = 28; x < 110; x += 14) c.Box(x, 206, x + 8, 210, kEdge);
}

}  // namespace

IconPixels PrinterIcon(int size) {
  if (size < 16 || size > 512) throw std::invalid_argument("PrinterIcon: size from 16 to 512");
  // How much is drawn: 0 the outline of the parts, 1 the panel and the
  // window, 2 words, sprocket holes, buttons and feet, 3 the paper's folds.
  const int detail = size >= 128 ? 3 : size >= 48 ? 2 : size >= 32 ? 1 : 0;
  Canvas c(size);
  if (detail >= 1) PaperRack(c);
  Paper(c, detail);
  if (detail >= 1) PlatenKnob(c);
  TopCover(c, detail);
  Base(c, detail);
  ControlPanel(c, detail);
  return std::move(c).Take();
}

}  // namespace dmpsetup
