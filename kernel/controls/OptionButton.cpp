// The option control (option buttons and check boxes): a square box with a
// check mark, cross or dot, or a round button, with its label to the right;
// drawn and registered, or run while it has the focus.
#include "kernel/Kernel.h"

namespace vexo {

namespace {

constexpr int16_t kTab = 9;
constexpr int16_t kShiftTab = -15;
constexpr int16_t kEnter = 13;
constexpr int16_t kEsc = 27;
constexpr int16_t kSpace = 32;

// The side of the square box the pointer operates, less one.
constexpr int kBoxSpan = 13;

bool IsRound(const ControlRequest& c) { return c.RoundLook == 1; }

// The width the frames leave for the label.
int LabelSpan(const Kernel& k, std::string_view caption) {
  return static_cast<int>(caption.size()) * k.settings.CharWidth + k.settings.CharHeight;
}

// The square box's mark for Value, by Style: check mark, cross or dot.
void DrawSquareMark(Kernel& k) {
  const ControlRequest& c = k.controls.request;
  const Settings& s = k.settings;
  const int32_t face = ControlFaceColour(k);
  const int32_t mark = s.ChkBoxcolr;
  const bool selected = c.Value == -1;
  auto line = [&](int x1, int y1, int x2, int y2, int32_t colour) {
    DrawLine(k, c.X + x1, c.Y + y1, c.X + x2, c.Y + y2, colour);
  };
  auto fill = [&](int x1, int y1, int x2, int y2, int32_t colour) {
    FillBox(k, c.X + x1, c.Y + y1, c.X + x2, c.Y + y2, colour);
  };
  HideMouse(k);
  switch (c.Style) {
    case 0:
      if (selected) {
        line(3, 6, 5, 8, mark);
        line(3, 7, 5, 9, mark);
        line(5, 8, 9, 4, mark);
        line(5, 9, 10, 4, mark);
        line(6, 9, 10, 5, s.ColrDarkGrey);
      } else {
        fill(3, 3, 10, 10, face);
      }
      break;
    case 3:
      if (selected) {
        line(4, 4, 9, 9, mark);
        line(9, 4, 4, 9, mark);
        line(5, 4, 9, 8, mark);
        line(4, 8, 8, 4, mark);
      } else {
        fill(3, 3, 10, 10, face);
      }
      break;
    default:
      fill(5, 5, 8, 8, selected ? mark : face);
      break;
  }
  ShowMouse(k);
}

// The mark or dot that shows Value.
void ShowValue(Kernel& k) {
  ControlRequest& c = k.controls.request;
  if (!IsRound(c)) {
    DrawSquareMark(k);
    return;
  }
  const int16_t redraw = c.Redraw;
  c.Redraw = -1;
  RoundOption(k, "");
  c.Redraw = redraw;
}

// The focus rectangle around control and label: dotted in Outlinecolr,
// erased in the client colour of the window.
void DrawFocus(Kernel& k, int span, bool erase) {
  const ControlRequest& c = k.controls.request;
  if (c.FocusMark != -1) return;
  int32_t colour = k.settings.Outlinecolr;
  if (erase) {
    colour = k.windows.table.WinColrs[k.windows.CurrentWindow];
  } else {
    k.graphics.LineStyle = static_cast<int16_t>(0xCCCC);
  }
  OutlineBox(k, c.X - 3, c.Y - 3, c.X + span + 11, c.Y + 17, colour);
}

void DrawLabel(Kernel& k, std::string_view caption) {
  const ControlRequest& c = k.controls.request;
  const Settings& s = k.settings;
  const int32_t colour = c.Colours > 0 ? c.Colours % 256 : s.ActDialogBoxtextcolr;
  const int column = c.X / s.CharWidth + 4;
  const long row = RoundHalfEven(c.Y + (c.Height - s.CharHeight) / 2.0 + 1);
  int16_t hot_key = c.HotKey;
  k.graphics.TransparentText = -1;
  // A label that does not fit leaves the one-shot option set; clear it.
  if (DrawTextInCells(k, static_cast<int16_t>(column), static_cast<int16_t>(row), caption, hot_key, colour) !=
      0) {
    k.graphics.TransparentText = 0;
  }
}

void DrawGroupFrame(Kernel& k, int span) {
  const ControlRequest& c = k.controls.request;
  const Settings& s = k.settings;
  if (c.GroupFrame != -1 && c.GroupFrame != -2) return;
  const bool sunken = c.GroupFrame == -1;
  const int32_t upper = sunken ? s.ColrDarkGrey : s.ColrWhite;
  const int32_t lower = sunken ? s.ColrWhite : s.ColrDarkGrey;
  const int l = c.X - 5, t = c.Y - 5, r = c.X + span + 13, b = c.Y + 19;
  DrawLine(k, l, t, r, t, upper);
  DrawLine(k, l, t, l, b, upper);
  DrawLine(k, l, b, r, b, lower);
  DrawLine(k, r, t, r, b, lower);
}

void DrawOption(Kernel& k, std::string_view caption, int span) {
  ControlRequest& c = k.controls.request;
  if (IsRound(c)) {
    RoundOption(k, "");
  } else {
    // A bevelled box with an outline and no inner frame.
    const int16_t hot_key = c.HotKey, outline = c.Outline, style = c.Style;
    c.HotKey = 0;
    c.Outline = -1;
    c.Style = 0;
    ButtonFace(k, "");
    c.HotKey = hot_key;
    c.Outline = outline;
    c.Style = style;
  }
  DrawLabel(k, caption);
  if (c.Outline == -1) OutlineBox(k, c.X - 4, c.Y - 4, c.X + span + 12, c.Y + 18, k.settings.Outlinecolr);
  DrawGroupFrame(k, span);
}

// A press on the box: -2 when it ended over the box and the control took
// it, 0 when the control keeps polling.
int16_t PressOnBox(Kernel& k) {
  ControlRequest& c = k.controls.request;
  if (IsRound(c)) return RoundOption(k, "");
  const int16_t style = c.Style;
  c.Style = 0;
  const int16_t result = ButtonFace(k, "");
  c.Style = style;
  if (result != -2) {
    if (c.Value == -1) DrawSquareMark(k);
    return 0;
  }
  if (c.NoUncheck == -1 && c.Value == -1) return 0;
  c.Value = c.Value == 0 ? -1 : 0;
  DrawSquareMark(k);
  return -2;
}

// The input loop of an option control that has the focus.
int16_t RunOption(Kernel& k, int span) {
  ControlRequest& c = k.controls.request;
  Registry& r = k.registry;
  DrawFocus(k, span, false);
  while (AltKeyDown(k) != 0) {
  }
  for (;;) {
    int16_t x, y, buttons;
    ReadMouse(k, x, y, buttons);
    if ((buttons & kLeftButton) != 0) {
      r.LastKey = 0;
      const bool on_box = c.X <= x && x <= c.X + kBoxSpan && c.Y <= y && y <= c.Y + kBoxSpan;
      if (on_box) {
        if (PressOnBox(k) == -2) return -2;
      } else if (IssueHotSpotCommand(k, kMouseHit) == -2) {
        DrawFocus(k, span, true);
        return 0;
      }
      continue;
    }
    const int16_t key = PollKey(k);
    r.LastKey = key;
    if (key == 0) continue;
    if (key == kTab || key == kShiftTab || key == kSpace) {
      FlushKeyboard(k);
      if (key == kSpace) {
        // A selected radio option stays selected.
        if (c.NoUncheck == -1 && c.Value == -1) continue;
        c.Value = c.Value == 0 ? -1 : 0;
        ShowValue(k);
        return -3;
      }
      IssueHotSpotCommand(k, key == kTab ? kFocusNext : kFocusPrevious);
      DrawFocus(k, span, true);
      return 0;
    }
    if (key < 0 || key == kEsc || key == kEnter) {
      DrawFocus(k, span, true);
      FlushKeyboard(k);
      return -3;
    }
    FlushKeyboard(k);
  }
}

}  // namespace

int16_t OptionButton(Kernel& k, std::string_view caption) {
  ControlRequest& c = k.controls.request;
  Registry& r = k.registry;
  c.PollOnce = 0;
  if (k.settings.FontNum != c.FontNumber) SelectFont(k, c.FontNumber);
  const int span = LabelSpan(k, caption);

  if (c.DrawOnly == -1) DrawOption(k, caption, span);

  r.HotSpotLeft = c.X;
  r.HotSpotTop = c.Y;
  r.HotSpotRight = static_cast<int16_t>(c.X + kBoxSpan);
  r.HotSpotBottom = static_cast<int16_t>(c.Y + kBoxSpan);
  r.HotSpotTabStop = c.TabStop;
  r.HotSpotEnabled = c.Enabled;
  if (c.Register == -1) {
    IssueHotSpotCommand(k, kRegisterHotSpot);
    if (c.Enabled == -1) {
      IssueHotSpotCommand(k, kEnableHotSpot);
    } else if (c.Enabled == 0) {
      IssueHotSpotCommand(k, kDisableHotSpot);
    }
  }
  if (c.Redraw == -1) ShowValue(k);

  int16_t result = 0;
  // Drawing, registering and redrawing calls return without interaction.
  if (c.DrawOnly == -1 || c.Register == -1 || c.Redraw == -1) {
    if (c.DrawOnly == 0) DrawFocus(k, span, true);
  } else {
    result = RunOption(k, span);
  }
  FinishControlRequest(k, ControlKind::kOption);
  return result;
}

}  // namespace vexo
