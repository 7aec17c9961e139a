#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/wayland/Wayland.h"

namespace platform::wayland {

namespace {

// Logical pixels of `device` device pixels at `scale`, rounded up; the
// slack keeps an exact quotient (1280 of 1920 at 1.5) from rounding up.
int LogicalOf(double device, double scale) { return static_cast<int>(std::ceil(device / scale - 1e-6)); }

int DeviceOf(int logical, double scale) { return static_cast<int>(std::lround(logical * scale)); }

// The smallest number of logical pixels that is a whole number of device
// pixels at `scale` (2 at 1.5), up to the 120ths a fractional scale is
// stated in.
int WholeStep(double scale) {
  for (int step = 1; step < 120; ++step)
    if (std::abs(step * scale - std::round(step * scale)) < 1e-6) return step;
  return 120;
}

// `device` device pixels in logical ones that are a whole number of device
// pixels again: the size the viewport states exactly.
int ExactLogicalOf(int device, double scale) {
  const int step = WholeStep(scale);
  return (LogicalOf(device, scale) + step - 1) / step * step;
}

}  // namespace

WindowFit FitWindow(int logical_width, int logical_height, double scale, int reserved, int requested) {
  int largest = std::max(1, static_cast<int>(std::lround(scale)));
  if (logical_width > 0 && logical_height > 0) {
    const auto fits = [&](int k, int rows_kept) {
      return ExactLogicalOf(kAreaWidth * k, scale) <= logical_width &&
             ExactLogicalOf(kAreaHeight * k, scale) + rows_kept <= logical_height;
    };
    largest = 1;
    for (int k = kMaxScale; k > 1; --k)
      if (fits(k, reserved)) {
        largest = k;
        break;
      }
    // Never smaller than 640 x 480 logical pixels where the output holds
    // that, even without the rows kept free.
    const int whole = std::clamp(static_cast<int>(std::ceil(scale - 1e-6)), 1, kMaxScale);
    if (largest < whole && fits(whole, 0)) largest = whole;
  }
  WindowFit fit;
  fit.lowered = requested > largest;
  fit.picture_scale = requested > 0 ? std::min(requested, largest) : largest;
  fit.width = ExactLogicalOf(kAreaWidth * fit.picture_scale, scale);
  fit.height = ExactLogicalOf(kAreaHeight * fit.picture_scale, scale);
  return fit;
}

std::optional<BufferFit> FitBuffer(int width, int height, int bar, double scale, bool whole_scale) {
  if (!(scale > 0) || scale > kMaxScale || bar < 0 || bar > kMaxBufferSide) return std::nullopt;
  BufferFit fit;
  fit.width = std::clamp(width, 1, kMaxBufferSide);
  fit.height = std::clamp(height, bar + 1, kMaxBufferSide);
  // The scale at which the picture's area fits the window's.
  const double needed = std::max(static_cast<double>(kAreaWidth) / fit.width,
                                 static_cast<double>(kAreaHeight) / (fit.height - bar));
  fit.scale = scale;
  if (needed > scale) fit.scale = std::min<double>(kMaxScale, whole_scale ? std::ceil(needed) : needed);
  // A window too small even then is served at the picture's size.
  fit.width = std::max(fit.width, LogicalOf(kAreaWidth, fit.scale));
  fit.height = std::max(fit.height, bar + LogicalOf(kAreaHeight, fit.scale));
  // A window too large for a buffer is served at the largest that holds.
  const int most = static_cast<int>(std::floor(kMaxBufferSide / fit.scale));
  fit.width = std::min(fit.width, most);
  fit.height = std::min(fit.height, most);
  fit.device_width = DeviceOf(fit.width, fit.scale);
  fit.device_height = DeviceOf(fit.height, fit.scale);
  if (fit.device_width < kAreaWidth || fit.device_height - DeviceOf(bar, fit.scale) < kAreaHeight)
    return std::nullopt;
  return fit;
}

std::optional<size_t> PoolBytes(int width, int height, int count) {
  if (width <= 0 || height <= 0 || count <= 0) return std::nullopt;
  size_t bytes = 0;
  if (__builtin_mul_overflow(static_cast<size_t>(width), static_cast<size_t>(height), &bytes) ||
      __builtin_mul_overflow(bytes, size_t{4} * static_cast<size_t>(count), &bytes) || bytes > INT32_MAX)
    return std::nullopt;
  return bytes;
}

}  // namespace platform::wayland
