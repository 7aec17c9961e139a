// The dot-matrix printer of the setup dialog: a wide case in beige-grey with
// a darker top cover and a smoked window, fan-fold paper rising from the
// tractor feed onto the paper rack, the platen knob, the control panel, and
// the shading that gives it volume, lit from the upper left.
#include <cmath>

#include "tools/data/DataFiles.h"
#include "tools/data/Painter.h"

namespace data_tools {

namespace {

constexpr int kClient = 7;  // light grey, the window's client colour
constexpr int kBlack = 0, kDarkGrey = 8, kLightGrey = 7, kWhite = 15;

// Materials: the colours a surface is painted with and the inks that may mix them.
const Inks kCaseInks = InkSet({0, 3, 7, 8, 15});
const Inks kGreyInks = InkSet({0, 7, 8, 15});
const Inks kSmokeInks = InkSet({0, 3, 8, 7});

const Colour kCaseLight{228, 227, 220}, kCase{184, 184, 160}, kCaseDark{158, 158, 150};
const Colour kCaseDeep{112, 112, 104};
const Colour kCoverLight{178, 174, 150}, kCoverDark{128, 125, 106};
const Colour kPaper{255, 255, 252}, kPaperShade{214, 214, 212};

Shader Flat(Colour c) {
  return [c](int, int) { return c; };
}
// From `top` at row y1 to `bottom` at row y2.
Shader Vertical(Colour top, Colour bottom, int y1, int y2) {
  return [=](int, int y) { return Blend(top, bottom, double(y - y1) / std::max(1, y2 - y1)); };
}

// Left and right edges of the case's top surface, which narrows towards the
// back (one-point perspective, the eye above the front edge).
constexpr double kTopBack = 90, kTopFront = 136;
double CaseLeft(double y) { return 28 - 14 * (y - kTopBack) / (kTopFront - kTopBack); }
double CaseRight(double y) { return 236 + 14 * (y - kTopBack) / (kTopFront - kTopBack); }

void GroundShadow(Painter& p) {
  p.FillEllipse(
      132, 199, 126, 11,
      [](int x, int) {
        const double edge = std::abs(x - 132) / 126.0;
        return Blend(Colour{120, 120, 120}, Colour{190, 190, 190}, edge * edge);
      },
      InkSet({7, 8}));
}

void Base(Painter& p) {
  // The front face, rounded at its lower corners, lighter at the top where
  // the light falls on it and darker towards the desk.
  const int left = 14, right = 250, top = 137, bottom = 194;
  const Shader face = [&](int, int y) {
    // A bright band where the face turns to the light, an even face, and
    // shade where it turns under towards the desk.
    return y < top + 7 ? Blend(kCaseLight, kCase, (y - top) / 7.0)
                       : Blend(kCase, kCaseDark, std::max(0.0, (y - bottom + 16.0) / 16.0));
  };
  p.FillRect(left, top, right, bottom - 6, face, kCaseInks);
  p.FillPolygon({{left, bottom - 6.0},
                 {right + 1.0, bottom - 6.0},
                 {right - 5.0, bottom + 1.0},
                 {left + 6.0, bottom + 1.0}},
                face, kCaseInks);
  // The underside's rounded band and the feet.
  p.FillRect(left + 6, bottom - 2, right - 6, bottom, Flat(kCaseDeep), kCaseInks);
  p.Box(30, bottom + 1, 50, bottom + 3, kBlack);
  p.Box(214, bottom + 1, 234, bottom + 3, kBlack);
  // Outline and the edge highlight along the top of the front face.
  p.Line(left, top, left, bottom - 6, kDarkGrey);
  p.Line(right, top, right, bottom - 6, kDarkGrey);
  p.Line(left, bottom - 6, left + 6, bottom, kDarkGrey);
  p.Line(right, bottom - 6, right - 6, bottom, kDarkGrey);
  p.Line(left + 6, bottom, right - 6, bottom, kBlack);
  p.Line(left + 1, top + 1, right - 1, top + 1, kWhite);
  p.Line(left + 1, top + 2, left + 1, bottom - 7, kWhite);
  // The seam where the top cover meets the base.
  p.Line(left, top, right, top, kDarkGrey);
  // A groove along the front, and the ventilation slots under it.
  p.Line(left + 6, 176, 168, 176, kDarkGrey);
  p.Line(left + 6, 177, 168, 177, kWhite);
  for (int x = 26; x <= 150; x += 8) {
    p.Line(x, 182, x + 4, 182, kDarkGrey);
    p.Line(x, 183, x + 4, 183, kWhite);
  }
}

void NamePlate(Painter& p) {
  // A dark plate with the model name in the small character set.
  p.FillRect(24, 147, 92, 163, Vertical({80, 78, 72}, {44, 42, 38}, 147, 163), kGreyInks);
  p.Line(24, 164, 92, 164, kWhite);
  p.Line(93, 147, 93, 164, kWhite);
  p.Line(23, 146, 92, 146, kDarkGrey);
  p.Line(23, 146, 23, 164, kDarkGrey);
  vexo::Kernel& k = p.kernel();
  vexo::SelectFont(k, 4);
  int16_t hot_key = 0;
  vexo::DrawTextAt(k, 30, 151, "DMP 440", hot_key, kWhite + 256 * 255);
  vexo::SelectFont(k, 0);
}

void ControlPanel(Painter& p) {
  // A recessed panel: shadow on its upper and left inner edges, light on the
  // lower and right ones.
  const int left = 176, top = 145, right = 238, bottom = 184;
  p.FillRect(left, top, right, bottom, Vertical({128, 124, 112}, {100, 97, 88}, top, bottom), kCaseInks);
  p.Line(left, top, right, top, kBlack);
  p.Line(left, top, left, bottom, kBlack);
  p.Line(left + 1, bottom, right, bottom, kWhite);
  p.Line(right, top + 1, right, bottom, kWhite);
  // Lamps: power (green, lit), on line (yellow, lit), paper out (red, dark).
  struct Lamp {
    int x, lit, dark;
    bool on;
  };
  for (const Lamp lamp : {Lamp{186, 10, 2, true}, Lamp{202, 11, 3, true}, Lamp{218, 9, 1, false}}) {
    p.Box(lamp.x - 2, 151, lamp.x + 3, 155, kBlack);
    p.Box(lamp.x - 1, 152, lamp.x + 2, 154, lamp.on ? lamp.lit : lamp.dark);
    if (lamp.on) p.Pixel(lamp.x, 152, kWhite);
    // Its label: a short printed mark.
    p.Line(lamp.x - 2, 159, lamp.x + 3, 159, kLightGrey);
  }
  // Three push buttons: raised, light on top and left.
  for (int x : {182, 198, 214}) {
    p.FillRect(x, 167, x + 10, 177, Vertical(kCaseLight, kCaseDark, 167, 177), kCaseInks);
    p.Line(x, 167, x + 10, 167, kWhite);
    p.Line(x, 167, x, 177, kWhite);
    p.Line(x + 1, 178, x + 11, 178, kBlack);
    p.Line(x + 11, 167, x + 11, 178, kBlack);
  }
  p.Line(230, 171, 233, 171, kLightGrey);
}

void PaperRack(Painter& p) {
  // The rack behind the paper, leaning back, in the cover's plastic.
  const std::vector<Point> rack = {{48, 92}, {218, 92}, {204, 18}, {62, 18}};
  p.FillPolygon(
      rack,
      [](int x, int y) {
        return Blend(Blend(kCoverLight, kCoverDark, (y - 18) / 74.0), kCaseDeep, (x - 60) / 400.0);
      },
      kCaseInks);
  p.Outline(rack, kDarkGrey);
  p.Line(63, 19, 203, 19, kWhite);
  p.Line(62, 19, 49, 91, kWhite);
}

// The paper's edges at row y: it leaves the printer at row 100 and leans back.
double PaperLeft(double y) { return 60 + 10 * (100 - y) / 96; }
double PaperRight(double y) { return 204 - 10 * (100 - y) / 96; }

void Paper(Painter& p) {
  const int top = 4, exit = 100;
  // The sheet, each fan-fold page tilted a little differently so that the
  // folds show, and turning away from the light where it bends back at the
  // top.
  const Shader sheet = [&](int, int y) {
    const double fold = std::fmod(y - top + 200, 46.0) / 46.0;
    const Colour c = Blend(kPaper, kPaperShade, 0.1 + 0.5 * fold);
    return Blend(Colour{150, 150, 150}, c, (y - top) / 9.0);
  };
  p.FillPolygon({{PaperLeft(top), double(top)},
                 {PaperRight(top), double(top)},
                 {PaperRight(exit), double(exit)},
                 {PaperLeft(exit), double(exit)}},
                sheet, kGreyInks);
  // The top edge curls back over the rack.
  for (int x = static_cast<int>(PaperLeft(top)); x <= static_cast<int>(PaperRight(top)); ++x) {
    p.Pixel(x, top - 1, kDarkGrey);
    p.Dot(x, top, {170, 170, 170}, kGreyInks);
  }
  p.Line(static_cast<int>(PaperLeft(top)), top, static_cast<int>(PaperLeft(exit)), exit, kDarkGrey);
  p.Line(static_cast<int>(PaperRight(top)), top, static_cast<int>(PaperRight(exit)), exit, kDarkGrey);

  for (int y = top + 2; y < exit; ++y) {
    const double l = PaperLeft(y), r = PaperRight(y);
    // The perforations that free the tractor strips.
    if (y % 2 == 0) {
      p.Pixel(static_cast<int>(l + 10), y, kLightGrey);
      p.Pixel(static_cast<int>(r - 10), y, kLightGrey);
    }
    // The sprocket holes, every six rows, showing the rack through them.
    if (y % 6 == 0) {
      for (double cx : {l + 5, r - 5}) {
        const int x = static_cast<int>(cx);
        p.Box(x - 1, y - 1, x + 1, y + 1, kDarkGrey);
        p.Pixel(x - 1, y - 1, kLightGrey);
        p.Pixel(x + 1, y + 1, kLightGrey);
        p.Pixel(x, y, kBlack);
      }
    }
  }
  // Page perforations where the paper folds.
  for (int y = top + 38; y < exit; y += 46)
    for (int x = static_cast<int>(PaperLeft(y)) + 1; x < PaperRight(y); x += 2) p.Pixel(x, y, kDarkGrey);
  // Lines already printed: dots of the print head in rows of words.
  unsigned seed = 7;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int y = top + 8; y < exit - 10; y += 5) {
    if ((y - top) % 46 > 36) continue;
    int x = static_cast<int>(PaperLeft(y)) + 16;
    const int end = static_cast<int>(PaperRight(y)) - 16 - static_cast<int>(next() % 40);
    while (x < end) {
      const int word = 3 + static_cast<int>(next() % 12);
      for (int i = 0; i < word && x + i < end; ++i)
        if (next() % 5) p.Pixel(x + i, y, next() % 3 ? kDarkGrey : kBlack);
      x += word + 3;
    }
  }
}

void TractorFeed(Painter& p) {
  // The two tractors at the paper's edges, their pins through its holes.
  for (double edge : {PaperLeft(100) + 5, PaperRight(100) - 5}) {
    const int cx = static_cast<int>(edge);
    p.FillRect(cx - 8, 88, cx + 8, 101, Vertical({96, 96, 96}, {40, 40, 40}, 88, 101), kGreyInks);
    p.Line(cx - 8, 88, cx + 8, 88, kLightGrey);
    p.Line(cx - 8, 88, cx - 8, 101, kLightGrey);
    p.Line(cx + 8, 88, cx + 8, 101, kBlack);
    // The hinged cover over the pins, and the pins in the strip's holes.
    p.FillRect(cx - 6, 90, cx + 6, 93, Flat({150, 150, 150}), kGreyInks);
    p.Line(cx - 6, 94, cx + 6, 94, kBlack);
    for (int y = 96; y <= 100; y += 4) {
      p.Box(cx - 1, y - 1, cx + 1, y, kWhite);
      p.Pixel(cx, y, kBlack);
    }
  }
}

void TopCover(Painter& p) {
  // The cover's surface, from the back edge to the front edge, in a darker
  // plastic than the base.
  const std::vector<Point> top = {{CaseLeft(kTopBack), kTopBack},
                                  {CaseRight(kTopBack), kTopBack},
                                  {CaseRight(kTopFront), kTopFront},
                                  {CaseLeft(kTopFront), kTopFront}};
  p.FillPolygon(
      top, [](int, int y) { return Blend(kCoverDark, kCoverLight, (y - kTopBack) / (kTopFront - kTopBack)); },
      kCaseInks);
  p.Outline(top, kDarkGrey);
  p.Line(static_cast<int>(CaseLeft(kTopBack)) + 1, kTopBack + 1, static_cast<int>(CaseRight(kTopBack)) - 1,
         kTopBack + 1, kLightGrey);
  // The slot the paper comes out of.
  p.FillRect(static_cast<int>(PaperLeft(100)) - 12, 100, static_cast<int>(PaperRight(100)) + 12, 103,
             Vertical({30, 30, 30}, {80, 76, 66}, 100, 103), kSmokeInks);
}

void SmokedWindow(Painter& p) {
  // A tinted window in the cover, with the works of the printer faintly
  // behind it: the platen, the ribbon and the print head on its rail.
  const double back = 106, front = 128;
  auto left = [](double y) { return CaseLeft(y) + 16; };
  auto right = [](double y) { return CaseRight(y) - 16; };
  const std::vector<Point> window = {
      {left(back), back}, {right(back), back}, {right(front), front}, {left(front), front}};
  p.FillPolygon(
      window,
      [&](int x, int y) {
        Colour c = Blend(Colour{58, 54, 46}, Colour{84, 80, 68}, (y - back) / (front - back));
        // The works behind the glass.
        if (y >= 108 && y <= 112) c = Blend(c, Colour{20, 20, 20}, 0.7);  // platen
        if (y >= 115 && y <= 118) c = Blend(c, Colour{10, 10, 10}, 0.5);  // ribbon
        if (x >= 112 && x <= 134 && y >= 112 && y <= 125) c = Blend(c, Colour{150, 150, 150}, 0.45);  // head
        if (y == 121) c = Blend(c, Colour{200, 200, 200}, 0.35);                                      // rail
        // Reflections: two bright diagonal streaks.
        const double d = x - 1.6 * (y - back);
        if ((d > 52 && d < 64) || (d > 70 && d < 74)) c = Blend(c, Colour{255, 255, 255}, 0.3);
        return c;
      },
      kSmokeInks);
  p.Outline(window, kBlack);
  p.Line(static_cast<int>(left(front)) + 1, static_cast<int>(front) + 1, static_cast<int>(right(front)) - 1,
         static_cast<int>(front) + 1, kWhite);
}

void PlatenKnob(Painter& p) {
  // The knob at the platen's right end: a ribbed dark cylinder seen from the
  // side, its round end face catching the light.
  const int left = 242, right = 255, top = 88, bottom = 118;
  p.FillRect(236, 100, 242, 106, Vertical({90, 90, 90}, {30, 30, 30}, 100, 106), kGreyInks);
  const Shader barrel = [&](int, int y) {
    const double t = (y - top) / double(bottom - top);
    const double light = std::pow(std::sin(t * 3.14159), 0.7) * (1.2 - t);
    return Blend(Colour{18, 18, 18}, Colour{165, 165, 165}, light);
  };
  p.FillRect(left, top + 2, right, bottom - 2, barrel, kGreyInks);
  p.FillRect(left + 1, top, right - 1, top + 1, barrel, kGreyInks);
  p.FillRect(left + 1, bottom - 1, right - 1, bottom, barrel, kGreyInks);
  for (int x = left + 1; x < right; x += 2) p.Line(x, top + 2, x, bottom - 2, kBlack);
  p.FillEllipse(right, (top + bottom) / 2.0, 3.0, (bottom - top) / 2.0,
                Vertical({210, 210, 210}, {70, 70, 70}, top, bottom), kGreyInks);
  p.Line(left, top + 2, left, bottom - 2, kBlack);
}

}  // namespace

picture_writers::Bytes PrinterPicture(HeadlessKernel& kernel) {
  vexo::Kernel& k = *kernel;
  vexo::FillBox(k, 0, 0, kPrinterPictureWidth - 1, kPrinterPictureHeight - 1, kClient);
  Painter p(k);
  GroundShadow(p);
  PaperRack(p);
  TopCover(p);
  Paper(p);
  TractorFeed(p);
  SmokedWindow(p);
  Base(p);
  NamePlate(p);
  ControlPanel(p);
  PlatenKnob(p);

  picture_writers::IndexedImage image(kPrinterPictureWidth, kPrinterPictureHeight);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) image.At(x, y) = static_cast<uint8_t>(vexo::GetPixel(k, x, y));
  return picture_writers::EncodePcx(image);
}

}  // namespace data_tools
