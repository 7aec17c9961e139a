/*
 * Draws window frames and raised or sunken panels from filled boxes and lines. Both functions work
 * from the back forward, so later lines cover the edges of earlier fills, and both keep the mouse
 * hidden from the first drawing call to the last.
 */
#include "kernel/Kernel.h"

namespace vexo {

int16_t DrawWindowBorder(Kernel& k, int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t width,
                         int32_t colour) {
  const int32_t outline = k.settings.Outlinecolr;
  HideMouse(k);
  OutlineBox(k, left, top, right, bottom, outline);
  // Width 0 leaves just the outer outline.
  if (width != 0) {
    // A negative width draws the frame without its corner marks.
    const bool corner_marks = width > 0;
    const int16_t w = static_cast<int16_t>(width < 0 ? -width : width);
    FillBox(k, left + 1, top + 1, right - 1, top + w, colour);
    FillBox(k, left + 1, top + 1, left + w, bottom - 1, colour);
    FillBox(k, right - 1, top + 1, right - w, bottom - 1, colour);
    FillBox(k, left + 1, bottom - w, right - 1, bottom - 1, colour);
    // Shares its edge with the strips, so it must follow them: left 10 and width 4 fill 11 to 14,
    // then the outline takes 14.
    OutlineBox(k, left + w, top + w, right - w, bottom - w, outline);
    if (corner_marks) {
      // Marks cross the frame 20 pixels past its inner edge; width 4 puts them 24 from each
      // corner.
      const int d = w + 20;
      DrawLine(k, left, top + d, left + w, top + d, outline);
      DrawLine(k, left, bottom - d, left + w, bottom - d, outline);
      DrawLine(k, right, top + d, right - w, top + d, outline);
      DrawLine(k, right, bottom - d, right - w, bottom - d, outline);
      DrawLine(k, left + d, top, left + d, top + w, outline);
      DrawLine(k, right - d, top, right - d, top + w, outline);
      DrawLine(k, left + d, bottom, left + d, bottom - w, outline);
      DrawLine(k, right - d, bottom, right - d, bottom - w, outline);
    }
  }
  ShowMouse(k);
  return 0;
}

int16_t Draw3DPanel(Kernel& k, int16_t x, int16_t y, int16_t width, int16_t height, int16_t sunken,
                    int16_t outline, int32_t colour) {
  const Settings& s = k.settings;
  const int16_t x2 = static_cast<int16_t>(x + width);
  const int16_t y2 = static_cast<int16_t>(y + height);
  const bool raised = sunken == 0;
  // For a sunken panel the two shades swap, so the top and left edges turn dark.
  const int32_t light = raised ? s.ColrWhite : s.ColrDarkGrey;
  const int32_t dark = raised ? s.ColrDarkGrey : s.ColrWhite;
  HideMouse(k);
  FillBox(k, x, y, x2, y2, colour == -1 ? s.ColrLightGrey : colour);
  // Insets the shaded edges by one when a raised panel's outline occupies the rim; a sunken panel
  // has its outline inside them instead.
  int16_t i = 0;
  if (outline == -1) {
    if (raised) {
      OutlineBox(k, x, y, x2, y2, s.Outlinecolr);
      i = 1;
    } else {
      OutlineBox(k, x + 1, y + 1, x2 - 1, y2 - 1, s.Outlinecolr);
    }
  }
  DrawLine(k, x + i, y + i, x2 - i, y + i, light);
  DrawLine(k, x + i, y + i, x + i, y2 - i, light);
  // Drawn after the light edges, so this shade takes the top right and bottom left corners.
  DrawLine(k, x2 - i, y + i, x2 - i, y2 - i, dark);
  DrawLine(k, x + i, y2 - i, x2 - i, y2 - i, dark);
  ShowMouse(k);
  return 0;
}

}  // namespace vexo
