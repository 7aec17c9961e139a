// The push button control procedure: draws and registers the button, or
// runs it while it has the focus until it is pressed, Tab or Shift+Tab
// moves the focus, a click goes to another control, or Esc or an extended
// key ends it.
#include "kernel/Kernel.h"

namespace vexo {

namespace {

// Ticks the pressed look of a keyboard press stays on the screen.
constexpr uint32_t kKeyPressTicks = 5;

constexpr int16_t kTab = 9;
constexpr int16_t kShiftTab = -15;
constexpr int16_t kEnter = 13;
constexpr int16_t kEsc = 27;
constexpr int16_t kSpace = 32;

bool Inside(const PushButtonState& b, int x, int y) { return b.L <= x && x <= b.R && b.T <= y && y <= b.B; }

// The button's focus rectangle as its control draws it: asked for with
// FocusMark, and never drawn while a mouse button is held.
class FocusRectangle {
 public:
  explicit FocusRectangle(Kernel& k) : k_(k) {}

  void Draw() {
    if (k_.controls.request.FocusMark != -1 || k_.mouse.last_buttons != 0) return;
    Mark(true);
    shown_ = true;
  }

  void Erase() {
    if (k_.controls.request.FocusMark != -1) return;
    Mark(false);
    shown_ = false;
  }

  bool shown() const { return shown_; }

 private:
  void Mark(bool shown) {
    const PushButtonState& b = k_.controls.button;
    PushButtonFocus(k_, b.L, b.T, b.R, b.B, shown);
  }

  Kernel& k_;
  bool shown_ = false;
};

// The face alone, at the geometry in the record; a toggle button's state
// is left as it is.
void DrawFace(Kernel& k, std::string_view caption) {
  ControlRequest& c = k.controls.request;
  const int16_t draw_only = c.DrawOnly, redraw = c.Redraw;
  c.DrawOnly = -1;
  c.Redraw = 0;
  ButtonFace(k, caption);
  c.DrawOnly = draw_only;
  c.Redraw = redraw;
}

// Space or Enter: a toggle button changes state; a momentary button shows
// the toggle's pressed look for a moment and is momentary again after it.
void PressFromKeyboard(Kernel& k, std::string_view caption) {
  ControlRequest& c = k.controls.request;
  const bool momentary = c.PressState == 0;
  if (momentary) c.PressState = -1;
  c.Redraw = -1;
  ButtonFace(k, caption);
  if (momentary) {
    const uint32_t start = ReadTicks(k);
    while (ElapsedTicks(start, ReadTicks(k)) < kKeyPressTicks) {
    }
    ButtonFace(k, caption);
    c.PressState = 0;
  }
  c.Redraw = 0;
}

// Where the button's interaction ends: the jump applied, if one is asked for.
int16_t Finish(Kernel& k, FocusRectangle& focus, int16_t result) {
  if (k.controls.request.JumpTo > 0) {
    IssueHotSpotCommand(k, kJumpToControl);
    focus.Erase();
  }
  return result;
}

// The input loop of a button that has the focus.
int16_t RunButton(Kernel& k, std::string_view caption) {
  ControlRequest& c = k.controls.request;
  PushButtonState& b = k.controls.button;
  const MouseState& m = k.mouse;

  while (AltKeyDown(k) != 0) {
  }
  // The click that made this button current is still held: the reading
  // taken before this call already shows it.
  bool skip_reading = (m.last_buttons & kLeftButton) != 0;
  FocusRectangle focus(k);
  focus.Draw();

  for (;;) {
    if (!skip_reading) {
      int16_t x, y, buttons;
      ReadMouse(k, x, y, buttons);
    }
    skip_reading = false;

    if ((m.last_buttons & kLeftButton) != 0 || b.tracking == -1) {
      if (Inside(b, m.last_x, m.last_y)) {
        if (b.tracking != -1) focus.Erase();
        if (ButtonFace(k, caption) == -2) {
          focus.Erase();
          return Finish(k, focus, -2);
        }
      } else {
        // A press carried over from an earlier PollOnce call: the face comes
        // up, unless the pointer is back over it and let go there.
        if (b.tracking == -1 && ButtonFace(k, caption) == -2) {
          focus.Erase();
          return Finish(k, focus, -2);
        }
        if (c.JumpTo > 0) return Finish(k, focus, 0);
        if (IssueHotSpotCommand(k, kMouseHit) == -2) {
          focus.Erase();
          return Finish(k, focus, 0);
        }
        if (!focus.shown()) focus.Draw();
        b.tracking = 0;
      }
    } else {
      // The buttons are up: a press that slid off and was let go elsewhere
      // left the button without its rectangle.
      if (!focus.shown()) focus.Draw();
      const int16_t key = PollKey(k);
      k.registry.LastKey = key;
      if ((key < 0 && key != kShiftTab) || key == kEsc) {
        focus.Erase();
        FlushKeyboard(k);
        return -3;
      }
      if (key != 0) {
        ReadKeyString(k);
        switch (key) {
          case kTab:
            IssueHotSpotCommand(k, kFocusNext);
            focus.Erase();
            return 9;
          case kShiftTab:
            IssueHotSpotCommand(k, kFocusPrevious);
            focus.Erase();
            return -15;
          case kSpace:
          case kEnter:
            focus.Erase();
            PressFromKeyboard(k, caption);
            return Finish(k, focus, -2);
          default:
            break;
        }
      }
    }
    if (c.PollOnce == -1) return 0;
  }
}

}  // namespace

void PushButtonFocus(Kernel& k, int16_t left, int16_t top, int16_t right, int16_t bottom, bool shown) {
  HideMouse(k);
  OutlineBox(k, left + 3, top + 3, right - 3, bottom - 3, k.settings.ControlFacecolr);
  if (shown) {
    k.graphics.LineStyle = static_cast<int16_t>(0xCCCC);
    OutlineBox(k, left + 3, top + 3, right - 3, bottom - 3, k.settings.Outlinecolr);
  }
  ShowMouse(k);
}

int16_t PushButton(Kernel& k, std::string_view caption) {
  ControlRequest& c = k.controls.request;
  PushButtonState& b = k.controls.button;
  const Settings& s = k.settings;
  Registry& r = k.registry;

  if (s.FontNum != c.FontNumber) SelectFont(k, c.FontNumber);

  // A default button's face lies one pixel inside the caller's rectangle,
  // so that the ring fits on its edge.
  const bool default_button = c.DefaultRing != 0;
  if (default_button) {
    ++c.X;
    ++c.Y;
    c.Width = static_cast<int16_t>(c.Width - 2);
    c.Height = static_cast<int16_t>(c.Height - 2);
    DrawFace(k, caption);
  }
  if (c.Width == 0) c.Width = static_cast<int16_t>((caption.size() + 2) * s.CharWidth);
  if (c.Height == 0) c.Height = static_cast<int16_t>(s.CharHeight + 10);

  b.L = c.X;
  b.T = c.Y;
  b.R = static_cast<int16_t>(c.X + c.Width);
  b.B = static_cast<int16_t>(c.Y + c.Height);
  r.HotSpotLeft = b.L;
  r.HotSpotTop = b.T;
  r.HotSpotRight = b.R;
  r.HotSpotBottom = b.B;
  r.HotSpotTabStop = c.TabStop;
  r.HotSpotEnabled = c.Enabled;

  if (c.DrawOnly == -1) ButtonFace(k, caption);
  if (c.Register == -1) IssueHotSpotCommand(k, kRegisterHotSpot);
  if (c.Enabled == -1) {
    IssueHotSpotCommand(k, kEnableHotSpot);
  } else if (c.Enabled == 0) {
    IssueHotSpotCommand(k, kDisableHotSpot);
  }
  if (c.Redraw == -1 && c.Register == 0) ButtonFace(k, caption);

  int16_t result = 0;
  if (c.DrawOnly != -1 && c.Register != -1 && c.Redraw != -1) result = RunButton(k, caption);

  // The record gets the caller's rectangle back. Unless this call only
  // drew the button, the focus is leaving it: the ring goes.
  if (default_button) {
    --c.X;
    --c.Y;
    c.Width = static_cast<int16_t>(c.Width + 2);
    c.Height = static_cast<int16_t>(c.Height + 2);
    if (c.DrawOnly != -1) {
      c.DefaultRing = 0;
      DrawFace(k, caption);
    }
  }
  FinishControlRequest(k, ControlKind::kPushButton);
  return result;
}

}  // namespace vexo
