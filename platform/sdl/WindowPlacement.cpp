/*
 * Works out the scale and position at which the window, frame included, fits a display's usable
 * area. UsableArea and ReportedFrame fetch the measurements from SDL, PlaceWindow turns them into
 * a placement, and FrameFits tests a window already placed. Positions are those of the window's
 * inside, not of its frame.
 */
#include <algorithm>

#include "platform/sdl/Sdl.h"

namespace platform::sdl {

namespace {

// The first pixel of a span of `length` centred in `room` pixels from
// `start`, never before `start`.
int Centred(int start, int room, int length) { return start + std::max(0, (room - length) / 2); }

}  // namespace

WindowPlacement PlaceWindow(const SDL_Rect& usable, const WindowFrame& frame, int requested) {
  const int room_w = usable.w - frame.left - frame.right, room_h = usable.h - frame.top - frame.bottom;
  // In 1920 x 1080 with a frame of 30 on top and 1 elsewhere, 1918 / 640 and 1049 / 480 both allow
  // 2.
  int largest = std::min({kMaxScale, room_w / kAreaWidth, room_h / kAreaHeight});
  // Where not even scale 1 fits, the window keeps it and may run over the right or bottom edge.
  largest = std::max(largest, 1);
  WindowPlacement place;
  place.scale = requested > 0 ? std::min(requested, largest) : largest;
  // A request of 0 or less takes the largest scale and never counts as lowered.
  place.lowered = requested > largest;
  const int outer_w = kAreaWidth * place.scale + frame.left + frame.right;
  const int outer_h = kAreaHeight * place.scale + frame.top + frame.bottom;
  place.x = Centred(usable.x, usable.w, outer_w) + frame.left;
  place.y = Centred(usable.y, usable.h, outer_h) + frame.top;
  return place;
}

bool FrameFits(const SDL_Rect& usable, const WindowFrame& frame, const SDL_Rect& window) {
  return window.x - frame.left >= usable.x && window.y - frame.top >= usable.y &&
         window.x + window.w + frame.right <= usable.x + usable.w &&
         window.y + window.h + frame.bottom <= usable.y + usable.h;
}

std::optional<WindowFrame> ReportedFrame(SDL_Window* window) {
  WindowFrame frame;
  if (SDL_GetWindowBordersSize(window, &frame.top, &frame.left, &frame.bottom, &frame.right) != 0)
    return std::nullopt;
  // No window manager, or one that does not tell.
  if (frame.top == 0 && frame.left == 0 && frame.bottom == 0 && frame.right == 0) return std::nullopt;
  return frame;
}

SDL_Rect UsableArea(SDL_Window* window) {
  // A negative index, SDL's error, becomes the first display.
  const int display = window ? std::max(0, SDL_GetWindowDisplayIndex(window)) : 0;
  SDL_Rect area{0, 0, kAreaWidth, kAreaHeight};
  if (SDL_GetDisplayUsableBounds(display, &area) != 0) SDL_GetDisplayBounds(display, &area);
  return area;
}

}  // namespace platform::sdl
