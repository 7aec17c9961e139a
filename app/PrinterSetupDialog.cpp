// The printer setup dialog: one fixed window with the printer's picture, the
// pitch and quality groups of round options, and GO and Cancel. GO sends the
// chosen codes to the printer.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "app/Program.h"

namespace dmpsetup {
namespace {

constexpr int16_t kGo = 1;
constexpr int16_t kCancel = 2;
constexpr int16_t kFirstPitch = 3;
constexpr int16_t kFirstQuality = 6;
constexpr int16_t kLastQuality = 7;

constexpr std::array<std::string_view, 2> kButtonCaptions = {"GO", "Cancel"};
constexpr std::array<std::string_view, 3> kPitchCaptions = {"10 cpi", "12 cpi", "17 cpi"};
constexpr std::array<int16_t, 3> kPitchRows = {40, 80, 120};
constexpr std::array<std::string_view, 2> kQualityCaptions = {"draft", "NLQ"};
constexpr std::array<int16_t, 2> kQualityRows = {192, 232};

// Where the window stands; everything in it is placed from its corner.
struct Placement {
  int16_t left = 64, top = 80, right = 584, bottom = 356;
};

// One group of options: -1 marks the selected entry, 0 the others.
struct OptionGroup {
  int16_t x_offset;                    // from the window's left edge
  std::span<const int16_t> y_offsets;  // from its top edge
  std::span<const std::string_view> captions;
  std::vector<int16_t> values;
};

// Each run starts with "10 cpi" and "draft".
OptionGroup PitchGroup() { return {296, kPitchRows, kPitchCaptions, {-1, 0, 0}}; }
OptionGroup QualityGroup() { return {300, kQualityRows, kQualityCaptions, {-1, 0}}; }

void OpenDialogWindow(vexo::Kernel& k, const Placement& at) {
  OpenDialogLookWindow(k, at.left, at.top, at.right, at.bottom, "Your friend the TANDY DMP 440");
}

// The push buttons' place in the window and their size.
constexpr int16_t kButtonX = 424, kGoY = 104, kCancelY = 160;
constexpr int16_t kButtonWidth = 72, kButtonHeight = 36;

void SetButtonFields(vexo::Kernel& k, const Placement& at, int16_t control) {
  vexo::SetPushButtonRequest(k, static_cast<int16_t>(at.left + kButtonX),
                             static_cast<int16_t>(at.top + (control == kGo ? kGoY : kCancelY)), kButtonWidth,
                             kButtonHeight);
  k.controls.request.PictureDX = k.controls.request.PictureDY = 5;
}

void SetOptionFields(vexo::Kernel& k, const Placement& at, const OptionGroup& group, size_t entry) {
  vexo::SetOptionRequest(k, static_cast<int16_t>(at.left + group.x_offset),
                         static_cast<int16_t>(at.top + group.y_offsets[entry]), 13, 13, group.values[entry]);
}

void DrawButton(vexo::Kernel& k, const Placement& at, int16_t control) {
  SetButtonFields(k, at, control);
  vexo::ControlRequest& c = k.controls.request;
  c.DrawOnly = c.Register = c.Redraw = -1;
  vexo::PushButton(k, kButtonCaptions[control - kGo]);
}

void DrawGroup(vexo::Kernel& k, const Placement& at, const OptionGroup& group) {
  for (size_t entry = 0; entry < group.values.size(); ++entry) {
    SetOptionFields(k, at, group, entry);
    vexo::ControlRequest& c = k.controls.request;
    c.DrawOnly = c.Register = c.Redraw = -1;
    vexo::OptionButton(k, group.captions[entry]);
  }
}

// Draws each option's dot for its value, which also takes the focus
// rectangle off the one that had it.
void RedrawGroup(vexo::Kernel& k, const Placement& at, const OptionGroup& group) {
  for (size_t entry = 0; entry < group.values.size(); ++entry) {
    SetOptionFields(k, at, group, entry);
    k.controls.request.Redraw = -1;
    vexo::OptionButton(k, group.captions[entry]);
  }
}

void DrawDialog(vexo::Kernel& k, const Placement& at, const OptionGroup& pitch, const OptionGroup& quality) {
  OpenDialogWindow(k, at);
  std::string picture = "C:\\ZORP\\DMP16.PCX";
  const int16_t shown = vexo::ShowPicture(k, picture, at.left + 12, at.top + 40, at.left + 276, at.top + 256,
                                          -1, k.settings.Outlinecolr);
  vexo::ReportUnshownPicture(k, picture, shown, "the dialog shows no picture of the printer");
  DrawButton(k, at, kGo);
  DrawButton(k, at, kCancel);
  vexo::OutlineBox(k, at.left + 288, at.top + 32, at.left + 400, at.top + 156, k.settings.Outlinecolr);
  vexo::OutlineBox(k, at.left + 288, at.top + 176, at.left + 400, at.top + 264, k.settings.Outlinecolr);
  DrawGroup(k, at, pitch);
  DrawGroup(k, at, quality);
  vexo::IssueHotSpotCommand(k, vexo::kSelectWindow);
  k.registry.CurrentControl = kGo;
}

// Runs one option; when its value changed, it becomes the group's one
// selected entry.
void RunOption(vexo::Kernel& k, const Placement& at, OptionGroup& group, size_t entry) {
  SetOptionFields(k, at, group, entry);
  const int16_t before = k.controls.request.Value;
  vexo::OptionButton(k, group.captions[entry]);
  const int16_t after = k.controls.request.Value;
  if (after == before) return;
  std::fill(group.values.begin(), group.values.end(), 0);
  group.values[entry] = after;
  RedrawGroup(k, at, group);
}

int SelectedEntry(const OptionGroup& group) {
  const auto selected =
      std::find_if(group.values.begin(), group.values.end(), [](int16_t v) { return v != 0; });
  return selected == group.values.end() ? 0 : static_cast<int>(selected - group.values.begin()) + 1;
}

void SendCodes(vexo::Kernel& k, const OptionGroup& pitch, const OptionGroup& quality) {
  if (const int failure = SendPrinterCodes(k.platform.printer, SelectedEntry(pitch), SelectedEntry(quality));
      failure != 0) {
    throw vexo::RuntimeError{static_cast<int16_t>(failure)};
  }
}

void RunDialog(vexo::Kernel& k) {
  const Placement at;
  OptionGroup pitch = PitchGroup();
  OptionGroup quality = QualityGroup();
  DrawDialog(k, at, pitch, quality);
  for (;;) {
    const int16_t control = k.registry.CurrentControl;
    if (control == kGo || control == kCancel) {
      SetButtonFields(k, at, control);
      if (vexo::PushButton(k, kButtonCaptions[control - kGo]) != -2) continue;
      if (control == kGo) SendCodes(k, pitch, quality);
      break;
    }
    if (control >= kFirstPitch && control < kFirstQuality) {
      RunOption(k, at, pitch, control - kFirstPitch);
    } else if (control >= kFirstQuality && control <= kLastQuality) {
      RunOption(k, at, quality, control - kFirstQuality);
    }
  }
  vexo::CloseWindow(k);
}

platform::ScreenRect DialogButton(int16_t control) {
  const Placement at;
  const int left = at.left + kButtonX, top = at.top + (control == kGo ? kGoY : kCancelY);
  return {left, top, left + kButtonWidth, top + kButtonHeight};
}

}  // namespace

platform::ScreenRect DialogCancelButton() { return DialogButton(kCancel); }

void ShowDialogFocus(vexo::Kernel& k, bool on_cancel) {
  const auto mark = [&k](int16_t control, bool shown) {
    const platform::ScreenRect b = DialogButton(control);
    vexo::PushButtonFocus(k, static_cast<int16_t>(b.left), static_cast<int16_t>(b.top),
                          static_cast<int16_t>(b.right), static_cast<int16_t>(b.bottom), shown);
  };
  mark(on_cancel ? kGo : kCancel, false);
  mark(on_cancel ? kCancel : kGo, true);
}

int16_t PrinterSetupDialog(vexo::Kernel& k) {
  // The dialog's own error handler: every run-time error ends the run
  // through the kernel's unrecoverable-error report.
  try {
    RunDialog(k);
  } catch (const vexo::RuntimeError& error) {
    k.ErrorNumber = error.number;
    vexo::ErrorMessageBox(k, error.number, "", "");
  }
  return 0;
}

}  // namespace dmpsetup
