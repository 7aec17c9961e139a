/*
 * Scales by whole numbers and halves the remainder.
 */
#include "platform/PictureArea.h"

#include <algorithm>

namespace platform {

int LargestScale(int width, int height) {
  return std::clamp(std::min(width / kAreaWidth, height / kAreaHeight), 1, kMaxScale);
}

PictureLayout FitPicture(int width, int height) {
  PictureLayout layout;
  // 1920 x 1080 gives min(3, 2) = 2, so left is 320 and top 60.
  layout.scale = LargestScale(width, height);
  layout.left = (width - kAreaWidth * layout.scale) / 2;
  layout.top = (height - kAreaHeight * layout.scale) / 2;
  return layout;
}

}  // namespace platform
