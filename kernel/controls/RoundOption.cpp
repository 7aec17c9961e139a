// The round look of the option control: a 3-D disc with a dot, and the
// press that sinks it while the mouse button is held over it.
#include "kernel/Kernel.h"

namespace vexo {

namespace {

// The side of the square the round button answers to, less one.
constexpr int kRoundSpan = 14;

// A disc: its circle, then the inside filled up to the circle.
void FillDisc(Kernel& k, int x, int y, int radius, int32_t colour) {
  DrawCircle(k, static_cast<float>(x), static_cast<float>(y), static_cast<float>(radius), colour);
  FloodFill(k, static_cast<int16_t>(x), static_cast<int16_t>(y), colour);
}

// The light arc on the upper left and the grey one on the lower right;
// a press swaps them.
void DrawArcs(Kernel& k, bool pressed) {
  const ControlRequest& c = k.controls.request;
  const int32_t white = 15;
  const int32_t grey = k.settings.ColrLightGrey;
  const float left = static_cast<float>(c.X + 2), top = static_cast<float>(c.Y + 2);
  const float right = static_cast<float>(c.X + 12);
  DrawArc(k, left, top, right, pressed ? grey : white, 60, 200);
  DrawArc(k, left, top, right, pressed ? white : grey, 240, 340);
}

// The dot of the value around (x, y): ChkBoxcolr when selected, the face
// colour when not.
void DrawDot(Kernel& k, int x, int y) {
  const int16_t value = k.controls.request.Value;
  if (value == -1) {
    FillDisc(k, x, y, 2, k.settings.ChkBoxcolr);
  } else if (value == 0) {
    FillDisc(k, x, y, 2, ControlFaceColour(k));
  }
}

bool OnButton(const ControlRequest& c, int x, int y) {
  return c.X <= x && x <= c.X + kRoundSpan && c.Y <= y && y <= c.Y + kRoundSpan;
}

// The dot of the current value back at the centre, the arcs back in place;
// the arcs go last so that the inner disc never covers them.
void ShowRaised(Kernel& k) {
  const ControlRequest& c = k.controls.request;
  HideMouse(k);
  FillDisc(k, c.X + 7, c.Y + 7, 4, ControlFaceColour(k));
  DrawDot(k, c.X + 7, c.Y + 7);
  DrawArcs(k, false);
  ShowMouse(k);
}

}  // namespace

int16_t RoundOption(Kernel& k, std::string_view) {
  ControlRequest& c = k.controls.request;
  const int cx = c.X + 7, cy = c.Y + 7;

  if (c.DrawOnly == -1) {
    HideMouse(k);
    FillDisc(k, cx, cy, 5, ControlFaceColour(k));
    DrawArcs(k, false);
    DrawCircle(k, static_cast<float>(cx), static_cast<float>(cy), 6, k.settings.Outlinecolr);
    ShowMouse(k);
  }
  if (c.Redraw == -1) {
    HideMouse(k);
    DrawDot(k, cx, cy);
    ShowMouse(k);
  }
  const MouseState& m = k.mouse;
  if (c.DrawOnly == -1 || c.Redraw == -1 || (m.last_buttons & kLeftButton) == 0 ||
      !OnButton(c, m.last_x, m.last_y)) {
    return 0;
  }

  // Pressed: the arcs swap and the dot moves one pixel right and down.
  HideMouse(k);
  FillDisc(k, cx, cy, 4, ControlFaceColour(k));
  if (c.Value == -1) FillDisc(k, cx + 1, cy + 1, 2, k.settings.ChkBoxcolr);
  DrawArcs(k, true);
  ShowMouse(k);
  const int16_t value = c.Value;

  // Leaving the button is checked first, so a release off it changes nothing.
  for (;;) {
    int16_t x, y, buttons;
    ReadMouse(k, x, y, buttons);
    if (!OnButton(c, x, y)) {
      c.Value = value;
      ShowRaised(k);
      return 0;
    }
    if ((buttons & kLeftButton) == 0) {
      if (!(c.NoUncheck == -1 && c.Value == -1)) c.Value = c.Value == 0 ? -1 : 0;
      ShowRaised(k);
      return -2;
    }
  }
}

}  // namespace vexo
