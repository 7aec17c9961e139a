/*
 * Chooses the whole-number scale at which the picture area fits a given size, and either centres
 * the area there or caps a requested scale by it.
 */
#include <algorithm>

#include "platform/wayland/Wayland.h"

namespace platform::wayland {

namespace {

constexpr int kAreaWidth = kScreenWidth, kAreaHeight = 480;

int LargestScale(int width, int height) {
  return std::clamp(std::min(width / kAreaWidth, height / kAreaHeight), 1, kMaxScale);
}

}  // namespace

PictureLayout FitPicture(int width, int height) {
  PictureLayout layout;
  // 1920 x 1080 gives min(3, 2) = 2, so left is 320 and top 60.
  layout.scale = LargestScale(width, height);
  layout.left = (width - kAreaWidth * layout.scale) / 2;
  layout.top = (height - kAreaHeight * layout.scale) / 2;
  return layout;
}

int WindowScale(int width, int height, int reserved, int requested, bool& lowered) {
  const int largest = LargestScale(width, height - reserved);
  lowered = requested > largest;
  return requested > 0 ? std::min(requested, largest) : largest;
}

}  // namespace platform::wayland
