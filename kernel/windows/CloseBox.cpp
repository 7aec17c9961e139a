#include "kernel/Kernel.h"

namespace vexo {

namespace {

struct Square {
  int16_t x1, y1, x2, y2;
};

// The 17 x 17 box at the title bar's left end of the current window.
Square CloseBoxSquare(Kernel& k, int16_t left, int16_t top) {
  const int16_t b = FrameInset(k, k.windows.CurrentWindow);
  return {static_cast<int16_t>(left + b + 2), static_cast<int16_t>(top + b + 2),
          static_cast<int16_t>(left + b + 18), static_cast<int16_t>(top + b + 18)};
}

void DrawNormalFace(Kernel& k, const Square& box) {
  const Settings& s = k.settings;
  Draw3DPanel(k, box.x1, box.y1, 16, 16, 0, -1, s.ControlFacecolr);
  HideMouse(k);
  FillBox(k, box.x1 + 4, box.y1 + 7, box.x2 - 4, box.y2 - 7, s.ControlShadowcolr);
  FillBox(k, box.x1 + 4, box.y1 + 7, box.x2 - 4, box.y2 - 8, 0);
  ShowMouse(k);
}

// Sunk in, with the bar one pixel further right and down.
void DrawPressedFace(Kernel& k, const Square& box) {
  const Settings& s = k.settings;
  HideMouse(k);
  FillBox(k, box.x1, box.y1, box.x2, box.y2, s.ControlFacecolr);
  OutlineBox(k, box.x1, box.y1, box.x2, box.y2, 0);
  DrawLine(k, box.x1 + 1, box.y1 + 1, box.x2 - 1, box.y1 + 1, 0);
  DrawLine(k, box.x1 + 1, box.y1 + 1, box.x1 + 1, box.y2 - 1, 0);
  FillBox(k, box.x1 + 5, box.y1 + 8, box.x2 - 3, box.y2 - 6, s.ControlShadowcolr);
  FillBox(k, box.x1 + 5, box.y1 + 8, box.x2 - 3, box.y2 - 7, 0);
  ShowMouse(k);
}

bool Inside(const Square& box, int x, int y) {
  return box.x1 <= x && x <= box.x2 && box.y1 <= y && y <= box.y2;
}

}  // namespace

int16_t CloseBox(Kernel& k, int16_t left, int16_t top, int16_t& mode) {
  const Square box = CloseBoxSquare(k, left, top);
  if (mode == -1) {
    DrawNormalFace(k, box);
    mode = 0;
    return 0;
  }
  if (mode != 0 || !Inside(box, k.mouse.last_x, k.mouse.last_y)) return 0;
  DrawPressedFace(k, box);
  int16_t result;
  for (;;) {
    int16_t x, y, buttons;
    ReadMouse(k, x, y, buttons);
    // The position first: a release read together with a move off the box
    // is a release outside it.
    if (!Inside(box, x, y)) {
      result = -1;
      break;
    }
    if (buttons == 0) {
      result = -2;
      break;
    }
  }
  DrawNormalFace(k, box);
  return result;
}

}  // namespace vexo
