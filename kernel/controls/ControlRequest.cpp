// What the control procedures share about the control request record: its
// reset when a call ends, the face colour it names, and the registry calls.
#include "kernel/Kernel.h"

namespace vexo {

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
