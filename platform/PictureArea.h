// Where the screen's 640 x 480 area goes in a rectangle of pixels (a
// window, a buffer): the largest whole scale that fits, centred between
// black bars. A rectangle smaller than the area gets scale 1 and a
// negative left or top.
#pragma once

#include "platform/Platform.h"

namespace platform {

constexpr int kMaxScale = 8;
constexpr int kAreaWidth = kScreenWidth, kAreaHeight = 480;

struct PictureLayout {
  int scale = 1;
  int left = 0, top = 0;  // of the area in the rectangle
};

// The largest whole scale at which the area fits width x height, from 1 to
// kMaxScale.
int LargestScale(int width, int height);
PictureLayout FitPicture(int width, int height);

}  // namespace platform
