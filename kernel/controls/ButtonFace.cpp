// The push button's face: drawing it (fill, ring and outline, bevel,
// picture, caption, inner frame), the pressed and released looks, and
// following a mouse press until the button is let go or left.
#include "kernel/Kernel.h"

namespace vexo {

namespace {

bool Inside(const PushButtonState& b, int x, int y) { return b.L <= x && x <= b.R && b.T <= y && y <= b.B; }

// The one-pixel bevel inside the button's edge: top and left in `light`,
// bottom and right in `dark`.
void DrawBevel(Kernel& k, const PushButtonState& b, int32_t light, int32_t dark) {
  DrawLine(k, b.L + 1, b.T + 1, b.R - 1, b.T + 1, light);
  DrawLine(k, b.L + 1, b.T + 1, b.L + 1, b.B - 1, light);
  DrawLine(k, b.L + 2, b.B - 1, b.R - 1, b.B - 1, dark);
  DrawLine(k, b.R - 1, b.T + 2, b.R - 1, b.B - 1, dark);
}

// Draws the picture file and gives its size.
void DrawButtonPicture(Kernel& k, int16_t& width, int16_t& height) {
  ControlRequest& c = k.controls.request;
  std::string name = TrimText(c.PictureName);
  if (FileExists(k, name) != -1) name = k.settings.IconPath + name;
  DrawImageFile(k, name, static_cast<int16_t>(c.X + c.PictureDX), static_cast<int16_t>(c.Y + c.PictureDY),
                c.PictureMode);
  int16_t kind = 0;
  GetLastImageInfo(k, width, height, kind);
}

// Centred on the face, or beside the picture, or under it when the caption
// does not fit beside it; not drawn at all when it fits nowhere.
void DrawCaption(Kernel& k, std::string_view caption, bool picture, int picture_width, int picture_height) {
  const ControlRequest& c = k.controls.request;
  const Settings& s = k.settings;
  const int text_width = static_cast<int>(caption.size()) * s.CharWidth;
  int cx = (c.Width - text_width) / 2;
  int cy = static_cast<int>(RoundHalfEven((c.Height - s.CharHeight) / 2.0)) + 1;
  int x = c.X + cx;
  int y = c.Y + cy;
  if (picture) {
    cx = (c.Width - picture_width - c.PictureDX - text_width) / 2;
    x = c.X + c.PictureDX + picture_width + cx;
    if (cx < 0) {
      cx = (c.Width - text_width) / 2;
      cy =
          static_cast<int>(RoundHalfEven((c.Height - picture_height - c.PictureDY - s.CharHeight) / 2.0)) + 1;
      x = c.X + cx;
      y = c.Y + c.PictureDY + picture_height + cy;
    }
  }
  if (cx < 0 || cy < 0) return;
  const int32_t face = ControlFaceColour(k);
  const int32_t foreground = c.Colours > 0 ? c.Colours % 256 : 0;
  // The record keeps its hot key for the next drawing.
  int16_t hot_key = c.HotKey;
  DrawTextAt(k, static_cast<int16_t>(x), static_cast<int16_t>(y), caption, hot_key, foreground + 256 * face);
}

void DrawInnerFrame(Kernel& k, const PushButtonState& b) {
  const Settings& s = k.settings;
  const int16_t l = b.L + 4, t = b.T + 4, r = b.R - 4, bottom = b.B - 4;
  switch (k.controls.request.Style) {
    case 1:
      OutlineBox(k, l, t, r, bottom, s.ControlShadowcolr);
      DrawLine(k, r, t, r, bottom, s.ColrWhite);
      DrawLine(k, l, bottom, r, bottom, s.ColrWhite);
      break;
    case 2:
      OutlineBox(k, l, t, r, bottom, s.ColrWhite);
      DrawLine(k, r, t, r, bottom, s.ControlShadowcolr);
      DrawLine(k, l, bottom, r, bottom, s.ControlShadowcolr);
      break;
    case 3:
      OutlineBox(k, b.L + 2, b.T + 2, b.R - 2, b.B - 2, s.ColrWhite);
      DrawLine(k, b.R - 2, b.T + 3, b.R - 2, b.B - 2, s.ControlShadowcolr);
      DrawLine(k, b.L + 3, b.B - 2, b.R - 2, b.B - 2, s.ControlShadowcolr);
      break;
    default:
      break;
  }
}

void DrawButton(Kernel& k, std::string_view caption) {
  const ControlRequest& c = k.controls.request;
  const PushButtonState& b = k.controls.button;
  const Settings& s = k.settings;
  HideMouse(k);
  FillBox(k, b.L, b.T, b.R, b.B, ControlFaceColour(k));
  if (c.DefaultRing != 0) OutlineBox(k, b.L - 1, b.T - 1, b.R + 1, b.B + 1, s.Outlinecolr);
  if (c.Outline == -1) OutlineBox(k, b.L, b.T, b.R, b.B, s.Outlinecolr);
  DrawBevel(k, b, s.ColrWhite, s.ControlShadowcolr);
  const bool picture = c.ButtonPicture == -1;
  int16_t picture_width = 0, picture_height = 0;
  if (picture) DrawButtonPicture(k, picture_width, picture_height);
  if (!caption.empty()) DrawCaption(k, caption, picture, picture_width, picture_height);
  DrawInnerFrame(k, b);
  ShowMouse(k);
}

// A momentary button shows its interior shifted one pixel right and down;
// a toggle button going down shows it inverted as well, with a dark edge
// along its top and left.
void DrawPressedLook(Kernel& k) {
  const ControlRequest& c = k.controls.request;
  if (c.PressState != 0 && c.PressState != -1) return;
  PushButtonState& b = k.controls.button;
  const Settings& s = k.settings;
  HideMouse(k);
  SaveScreenBlock(k, b.L + 2, b.T + 2, b.R - 2, b.B - 2, b.buffer);
  b.tracking = -1;
  DrawBevel(k, b, s.Outlinecolr, ControlFaceColour(k));
  if (c.PressState == 0) {
    PutScreenBlock(k, b.L + 3, b.T + 3, b.buffer, 0);
  } else {
    PutScreenBlock(k, b.L + 3, b.T + 3, b.buffer, 1);
    DrawLine(k, b.L + 2, b.T + 2, b.R - 1, b.T + 2, s.Outlinecolr);
    DrawLine(k, b.L + 2, b.T + 2, b.L + 2, b.B - 1, s.Outlinecolr);
  }
  ShowMouse(k);
}

// A toggle button coming up is drawn afresh: what the screen shows of its
// down look may have been painted over by the focus rectangle since.
void DrawReleasedLook(Kernel& k, std::string_view caption) {
  const ControlRequest& c = k.controls.request;
  PushButtonState& b = k.controls.button;
  if (c.PressState == 0) {
    const Settings& s = k.settings;
    HideMouse(k);
    PutScreenBlock(k, b.L + 2, b.T + 2, b.buffer, 0);
    DrawBevel(k, b, s.ColrWhite, s.ControlShadowcolr);
    ShowMouse(k);
  } else if (c.PressState == -1) {
    DrawButton(k, caption);
  }
  b.tracking = 0;
}

void FlipToggle(ControlRequest& c) {
  if (c.PressState == -1) {
    c.PressState = -2;
  } else if (c.PressState == -2) {
    c.PressState = -1;
  }
}

// Follows the press: -2 when it ends over the button, 0 when the pointer
// leaves the button (checked first, so a release off the button never
// presses it) or after one reading with PollOnce.
int16_t FollowPress(Kernel& k, std::string_view caption) {
  ControlRequest& c = k.controls.request;
  const PushButtonState& b = k.controls.button;
  for (;;) {
    int16_t x, y, buttons;
    ReadMouse(k, x, y, buttons);
    if (!Inside(b, x, y)) {
      DrawReleasedLook(k, caption);
      return 0;
    }
    if (buttons == 0) {
      FlipToggle(c);
      DrawReleasedLook(k, caption);
      return -2;
    }
    if (c.PollOnce == -1) return 0;
  }
}

}  // namespace

int16_t ButtonFace(Kernel& k, std::string_view caption) {
  ControlRequest& c = k.controls.request;
  PushButtonState& b = k.controls.button;
  b.L = c.X;
  b.T = c.Y;
  b.R = static_cast<int16_t>(c.X + c.Width);
  b.B = static_cast<int16_t>(c.Y + c.Height);

  if (c.DrawOnly == -1) DrawButton(k, caption);
  if (c.Redraw == -1 && c.Register == 0) {
    if (c.PressState == -1) {
      DrawPressedLook(k);
      c.PressState = -2;
    } else if (c.PressState == -2) {
      c.PressState = -1;
      DrawReleasedLook(k, caption);
    }
    b.tracking = 0;
    b.buffer.clear();
    return 0;
  }
  if (c.DrawOnly == -1 || c.Redraw == -1) return 0;

  const MouseState& m = k.mouse;
  const bool pressed_here = (m.last_buttons & kLeftButton) != 0 && Inside(b, m.last_x, m.last_y);
  if (!pressed_here && b.tracking != -1) return 0;
  if (b.tracking == 0) DrawPressedLook(k);
  const int16_t result = FollowPress(k, caption);
  if (b.tracking != -1) b.buffer.clear();
  return result;
}

}  // namespace vexo
