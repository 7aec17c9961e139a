// What the control procedures and their callers share about the control
// request record: how a push button's and an option's are filled, its reset
// when a call ends, the face colour it names, and the registry calls.
#include "kernel/Kernel.h"

namespace vexo {

namespace {

void SetControlRequest(ControlRequest& c, int16_t x, int16_t y, int16_t width, int16_t height) {
  c.DrawOnly = c.Register = c.Redraw = 0;
  c.TabStop = c.Enabled = c.FocusMark = -1;
  c.PollOnce = 0;
  c.X = x;
  c.Y = y;
  c.Width = width;
  c.Height = height;
  c.PressState = 0;
  c.FontNumber = 1;
  c.Colours = 0;
  c.HotKey = 0;
}

}  // namespace

void SetPushButtonRequest(Kernel& k, int16_t x, int16_t y, int16_t width, int16_t height) {
  ControlRequest& c = k.controls.request;
  SetControlRequest(c, x, y, width, height);
  c.Style = 2;
  c.Outline = -1;
  c.DefaultRing = 0;
  c.JumpTo = 0;
  c.ButtonPicture = c.PictureDX = c.PictureDY = c.PictureMode = 0;
}

void SetOptionRequest(Kernel& k, int16_t x, int16_t y, int16_t width, int16_t height, int16_t value) {
  ControlRequest& c = k.controls.request;
  SetControlRequest(c, x, y, width, height);
  c.RoundLook = 1;
  c.Style = 1;
  c.NoUncheck = -1;
  c.Outline = 0;
  c.GroupFrame = 0;
  c.Value = value;
}

void FinishControlRequest(Kernel& k, ControlKind kind) {
  ControlRequest& c = k.controls.request;
  if (c.KeepRequest == 0) {
    c.DrawOnly = c.Register = c.Redraw = 0;
    c.TabStop = c.Enabled = c.FocusMark = -1;
    c.PollOnce = 0;
    c.Height = c.Width = 0;
    c.Style = 2;
    c.DefaultRing = 0;
    c.Colours = 0;
    c.JumpTo = 0;
    c.RoundLook = 0;
    c.ButtonPicture = c.PictureDX = c.PictureDY = c.PictureMode = 0;
    c.PictureName = "";
    if (kind == ControlKind::kPushButton) {
      c.Value = 0;
    } else {
      c.NoUncheck = 0;
      c.GroupFrame = 0;
    }
  } else if (c.KeepRequest == -1) {
    c.KeepRequest = 0;
  }
}

int32_t ControlFaceColour(const Kernel& k) {
  const int32_t colours = k.controls.request.Colours;
  return colours > 0 ? colours / 256 : k.settings.ControlFacecolr;
}

int16_t IssueHotSpotCommand(Kernel& k, int16_t command) {
  k.registry.HotSpotCommand = command;
  return HotSpotDispatch(k);
}

}  // namespace vexo
