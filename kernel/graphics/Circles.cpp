#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "kernel/Kernel.h"
#include "kernel/graphics/Raster.h"

namespace vexo {

namespace {

constexpr double kRadiansPerDegree = 0.0174532925;
constexpr double kTwoPi = 2 * 3.14159265358979323846;
constexpr double kAngleSlack = 1e-6;

// Offsets from the centre of the outline's pixels with x >= 0 and y >= 0
// (y upwards), each once: an ellipse of whole-pixel radii traced by the
// integer midpoint method, in its two regions.
std::vector<std::pair<int, int>> QuadrantOutline(long rx, long ry) {
  std::vector<std::pair<int, int>> points;
  if (rx == 0 || ry == 0) {
    for (long i = 0; i <= std::max(rx, ry); ++i) points.emplace_back(rx ? i : 0, ry ? i : 0);
    return points;
  }
  const long long two_a2 = 2LL * rx * rx, two_b2 = 2LL * ry * ry;
  // Where the slope is steeper than -1: y steps, x follows.
  long long x = rx, y = 0;
  long long x_change = 1LL * ry * ry * (1 - 2 * rx), y_change = 1LL * rx * rx, error = 0;
  long long stop_x = two_b2 * rx, stop_y = 0;
  while (stop_x >= stop_y) {
    points.emplace_back(x, y);
    ++y;
    stop_y += two_a2;
    error += y_change;
    y_change += two_a2;
    if (2 * error + x_change > 0) {
      --x;
      stop_x -= two_b2;
      error += x_change;
      x_change += two_b2;
    }
  }
  // Where it is flatter: x steps, y follows.
  x = 0;
  y = ry;
  x_change = 1LL * ry * ry;
  y_change = 1LL * rx * rx * (1 - 2 * ry);
  error = 0;
  stop_x = 0;
  stop_y = two_a2 * ry;
  while (stop_x <= stop_y) {
    points.emplace_back(x, y);
    ++x;
    stop_x += two_b2;
    error += x_change;
    x_change += two_b2;
    if (2 * error + y_change > 0) {
      --y;
      stop_y -= two_a2;
      error += y_change;
      y_change += two_a2;
    }
  }
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

// Draws the outline of the circle, or of its part from start to end
// counter-clockwise (radians, 0 at 3 o'clock), each pixel once so that XOR
// leaves no gaps. At 640 x 350 the vertical radius is scaled so that the
// circle is round on a 4:3 display.
void DrawOutline(Kernel& k, double centre_x, double centre_y, double radius, int colour, bool arc,
                 double start, double end) {
  if (!(radius >= 0) || !std::isfinite(centre_x) || !std::isfinite(centre_y) || radius > 32767) return;
  const int height = k.settings.ScreenMaxY + 1;
  const double aspect = height * 4.0 / (platform::kScreenWidth * 3.0);
  const long cx = RoundHalfEven(std::clamp(centre_x, -65536.0, 65536.0));
  const long cy = RoundHalfEven(std::clamp(centre_y, -65536.0, 65536.0));
  const long rx = RoundHalfEven(radius), ry = RoundHalfEven(radius * aspect);

  double span = 0;
  if (arc) {
    start = std::fmod(start, kTwoPi);
    if (start < 0) start += kTwoPi;
    span = std::fmod(end - start, kTwoPi);
    if (span < 0) span += kTwoPi;
  }
  auto on_arc = [&](int dx, int dy_up) {
    if (!arc) return true;
    double angle =
        std::atan2(ry ? dy_up / static_cast<double>(ry) : 0.0, rx ? dx / static_cast<double>(rx) : 0.0);
    double offset = std::fmod(angle - start, kTwoPi);
    if (offset < 0) offset += kTwoPi;
    // The factor of degrees to radians puts 90 degrees just short of pi / 2,
    // and -90 degrees just past -pi / 2: a millionth of a radian on either
    // side keeps such end points on the arc.
    if (offset > kTwoPi - kAngleSlack) offset -= kTwoPi;
    return offset <= span + kAngleSlack;
  };

  platform::FrameBuffer& frame = Frame(k);
  const ScreenArea area = VisibleArea(k);
  const PixelOp op = PixelOpOf(k.graphics.circle_raster_op);
  for (auto [px, py] : QuadrantOutline(rx, ry)) {
    // Mirror into the four quadrants; points on an axis only once.
    const int xs[2] = {px, -px}, ys[2] = {py, -py};
    for (int i = 0; i < (px ? 2 : 1); ++i)
      for (int j = 0; j < (py ? 2 : 1); ++j)
        if (on_arc(xs[i], ys[j])) PutPixel(frame, area, cx + xs[i], cy - ys[j], colour, op);
  }
}

// Circles and arcs honour a pending RasterOp through SetRasterOp, and put
// the selection back to replace afterwards; RasterOp itself stays.
template <typename Draw>
void WithRasterOp(Kernel& k, Draw draw) {
  const int16_t op = k.graphics.RasterOp;
  const bool combine = op >= 1 && op <= 3;
  PointerHidden pointer(k);
  if (combine) SetRasterOp(k, op);
  draw();
  if (combine) SetRasterOp(k, 0);
}

}  // namespace

int16_t DrawCircle(Kernel& k, float centre_x, float centre_y, float radius, int32_t colour) {
  WithRasterOp(k, [&] { DrawOutline(k, centre_x, centre_y, radius, colour, false, 0, 0); });
  return 0;
}

int16_t DrawArc(Kernel& k, float left_x, float top_y, float right_x, int32_t colour, float start_angle,
                float end_angle) {
  const double radius = (static_cast<double>(right_x) - left_x) / 2;
  WithRasterOp(k, [&] {
    DrawOutline(k, left_x + radius, top_y + radius, radius, colour, true, start_angle * kRadiansPerDegree,
                end_angle * kRadiansPerDegree);
  });
  return 0;
}

}  // namespace vexo
