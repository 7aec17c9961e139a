// The chooser: one fixed window in the dialog's look that lists the printers
// found here as a group of round options, one selected for where GO sends
// now, with Save and Cancel. Save stores the option chosen and says in a
// message box where GO sends then.
#include "app/PrinterChooser.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "app/Program.h"
#include "app/WrappedText.h"
#include "platform/QuotedName.h"

namespace dmpsetup {
namespace {

using platform::printer::PrinterCandidate;
using platform::printer::PrinterKind;

constexpr int16_t kSave = 1;
constexpr int16_t kCancel = 2;
constexpr int16_t kFirstOption = 3;
constexpr std::array<std::string_view, 2> kButtonCaptions = {"Save", "Cancel"};

// The window, and everything in it from its corner.
constexpr int16_t kLeft = 16, kTop = 24, kRight = 624, kBottom = 440;
constexpr int16_t kHeadingY = 28;      // two lines where GO sends now
constexpr int16_t kHeadingColumn = 4;  // 1-based character cell, 8 pixels after the left edge
constexpr std::size_t kHeadingWidth = 74;
constexpr int16_t kFrameTop = 60, kFrameBottom = 356;
constexpr int16_t kOptionX = 16;  // the option's button; its label starts at cell kOptionX / 8 + 4
constexpr int16_t kFirstRowY = 68;
constexpr int16_t kRowHeight = 40;
constexpr int kRows = 7;
// A label's focus rectangle stays inside the frame.
constexpr std::size_t kLabelWidth = 69;
constexpr int16_t kDetailY = 19;        // below the row's top: two lines of the small font
constexpr std::size_t kNoteWidth = 72;  // a note's lines start where the option's button does
constexpr int16_t kButtonsY = 368;
constexpr std::array<int16_t, 2> kButtonX = {216, 320};

constexpr int16_t kLabelFont = 1;   // 8 x 14, as the dialog's labels
constexpr int16_t kDetailFont = 4;  // 8 x 8
constexpr int16_t kDetailHeight = 8;
constexpr int16_t kLabelHeight = 14;

// The message box: its lines with an icon, the height its text may take.
constexpr std::size_t kBoxWidth = 42;
constexpr int kBoxTextHeight = 60;

// One option: the candidate's name, what it is and how it stands, and the
// value Save stores for it.
struct Row {
  std::string label;
  std::vector<std::string> details;
  std::string value;
};

// What the window shows below the heading: the options and then the notes,
// a row each.
struct Layout {
  std::vector<std::string> heading;
  std::vector<Row> rows;
  std::vector<int16_t> values;  // -1 for the option selected, 0 for the others
  std::vector<std::vector<std::string>> notes;
};

bool IsNow(const PrinterCandidate& candidate, const PrinterChoice& now) {
  return candidate.kind == PrinterKind::kCupsQueue ? now.queue == candidate.name
                                                   : now.queue.empty() && now.printer == candidate.name;
}

Layout LayOut(const ChooserContents& contents) {
  Layout layout;
  layout.heading =
      WrappedText("GO sends to " + contents.now.Shown() + ": " + contents.now.reason + ".", kHeadingWidth, 2);
  if (contents.candidates.empty())
    layout.notes.push_back(
        WrappedText("No printer device and no CUPS queue was found on this machine.", kNoteWidth, 2));
  if (!contents.queues_problem.empty())
    layout.notes.push_back(WrappedText(contents.queues_problem + ": no CUPS queues listed.", kNoteWidth, 2));
  for (const std::string& problem : contents.setting_problems)
    if (layout.notes.size() + 1 < kRows) layout.notes.push_back(WrappedText(problem, kNoteWidth, 2));
  std::size_t shown = contents.candidates.size();
  if (shown + layout.notes.size() > kRows) {
    shown = kRows - layout.notes.size() - 1;
    layout.notes.insert(layout.notes.begin(),
                        WrappedText("and " + std::to_string(contents.candidates.size() - shown) +
                                        " more: dmpsetup --list-printers lists them all.",
                                    kNoteWidth, 2));
  }
  for (std::size_t i = 0; i < shown; ++i) {
    const PrinterCandidate& candidate = contents.candidates[i];
    const std::string name = CandidateName(candidate);
    const std::string line = CandidateLine(candidate);
    const std::string_view kind = KindName(candidate.kind);
    layout.rows.push_back(
        {std::string(kind) + " " + EndOfText(platform::Quoted(candidate.name), kLabelWidth - kind.size() - 1),
         WrappedText(std::string_view(line).substr(name.size() + 2), kLabelWidth, 2), SettingOfCandidate(candidate)});
    layout.values.push_back(IsNow(candidate, contents.now) ? -1 : 0);
  }
  return layout;
}

int16_t RowY(std::size_t row) { return static_cast<int16_t>(kTop + kFirstRowY + kRowHeight * row); }

// Lines of text in a character set, one under the other, on the client's
// own colour.
void DrawLines(vexo::Kernel& k, int16_t column, int16_t y, const std::vector<std::string>& lines,
               int16_t font) {
  vexo::SelectFont(k, font);
  for (const std::string& line : lines) {
    int16_t no_hot_key = 0;
    k.graphics.TransparentText = -1;
    vexo::DrawTextInCells(k, column, y, line, no_hot_key, -1);
    y = static_cast<int16_t>(y + k.settings.CharHeight);
  }
}

void SetButtonFields(vexo::Kernel& k, int16_t control) {
  vexo::SetPushButtonRequest(k, static_cast<int16_t>(kLeft + kButtonX[control - kSave]),
                             static_cast<int16_t>(kTop + kButtonsY), 72, 36);
  k.controls.request.PictureDX = k.controls.request.PictureDY = 5;
}

void SetOptionFields(vexo::Kernel& k, const Layout& layout, std::size_t row) {
  vexo::SetOptionRequest(k, kLeft + kOptionX, RowY(row), 13, 13, layout.values[row]);
  k.controls.request.FontNumber = kLabelFont;
}

int16_t OptionColumn() { return (kLeft + kOptionX) / 8 + 4; }

void DrawChooser(vexo::Kernel& k, const Layout& layout) {
  OpenDialogLookWindow(k, kLeft, kTop, kRight, kBottom, "Choose the Printer");
  DrawLines(k, kHeadingColumn, kTop + kHeadingY, layout.heading, kLabelFont);
  for (const int16_t control : {kSave, kCancel}) {
    SetButtonFields(k, control);
    vexo::ControlRequest& c = k.controls.request;
    c.DrawOnly = c.Register = c.Redraw = -1;
    vexo::PushButton(k, kButtonCaptions[control - kSave]);
  }
  vexo::OutlineBox(k, kLeft + 8, kTop + kFrameTop, kRight - 8, kTop + kFrameBottom, k.settings.Outlinecolr);
  for (std::size_t row = 0; row < layout.rows.size(); ++row) {
    SetOptionFields(k, layout, row);
    vexo::ControlRequest& c = k.controls.request;
    c.DrawOnly = c.Register = c.Redraw = -1;
    vexo::OptionButton(k, layout.rows[row].label);
    DrawLines(k, OptionColumn(), static_cast<int16_t>(RowY(row) + kDetailY), layout.rows[row].details,
              kDetailFont);
  }
  for (std::size_t note = 0; note < layout.notes.size(); ++note)
    DrawLines(k, (kLeft + kOptionX) / 8 + 1, RowY(layout.rows.size() + note), layout.notes[note], kLabelFont);
  vexo::IssueHotSpotCommand(k, vexo::kSelectWindow);
  k.registry.CurrentControl = kSave;
}

// Runs one option; when it was chosen, it becomes the group's one selected
// entry and the group is drawn again.
void RunOption(vexo::Kernel& k, Layout& layout, std::size_t row) {
  SetOptionFields(k, layout, row);
  const int16_t before = k.controls.request.Value;
  vexo::OptionButton(k, layout.rows[row].label);
  const int16_t after = k.controls.request.Value;
  if (after == before) return;
  std::fill(layout.values.begin(), layout.values.end(), 0);
  layout.values[row] = after;
  for (std::size_t entry = 0; entry < layout.rows.size(); ++entry) {
    SetOptionFields(k, layout, entry);
    k.controls.request.Redraw = -1;
    vexo::OptionButton(k, layout.rows[entry].label);
  }
}

// A message box of `kind` with its lines: the first in the dialog's
// character set, the rest in the small one, as many as the box shows.
void ShowBox(vexo::Kernel& k, int16_t kind, std::string title, std::string_view first,
             std::string_view rest) {
  std::vector<std::string> lines{""};
  std::vector<int16_t> fonts{0};
  const std::vector<std::string> large =
      WrappedText(first, kBoxWidth, rest.empty() ? kBoxTextHeight / kLabelHeight + 1 : 3);
  lines.insert(lines.end(), large.begin(), large.end());
  fonts.resize(lines.size(), kLabelFont);
  const int room = kBoxTextHeight - kLabelHeight * static_cast<int>(large.size());
  if (!rest.empty() && room >= 0) {
    const std::vector<std::string> small = WrappedText(rest, kBoxWidth, room / kDetailHeight + 1);
    lines.insert(lines.end(), small.begin(), small.end());
    fonts.resize(lines.size(), kDetailFont);
  }
  vexo::MessageBox(k, lines, fonts, title, kind);
}

enum class SaveResult { kSaved, kFailed, kNothingChosen };

// Saves the option selected.
SaveResult Save(vexo::Kernel& k, const ChooserContents& contents, const Layout& layout) {
  const auto selected = std::find(layout.values.begin(), layout.values.end(), -1);
  if (selected == layout.values.end()) {
    ShowBox(k, 2, "Choose the Printer", "Choose a printer in the list first, then Save.", "");
    return SaveResult::kNothingChosen;
  }
  try {
    // The last line tells where GO sends now.
    const std::vector<std::string> told =
        contents.save(layout.rows[static_cast<std::size_t>(selected - layout.values.begin())].value);
    ShowBox(k, 1, "Printer Saved", told.empty() ? "Saved." : told.back() + ".", "");
    return SaveResult::kSaved;
  } catch (const SettingError& error) {
    ShowBox(k, 4, "Not Saved", "The printer is not saved:", error.what());
    return SaveResult::kFailed;
  }
}

}  // namespace

int PrinterChooser(vexo::Kernel& k, const ChooserContents& contents) {
  Layout layout = LayOut(contents);
  DrawChooser(k, layout);
  int status = 0;
  try {
    for (;;) {
      const int16_t control = k.registry.CurrentControl;
      if (control == kSave || control == kCancel) {
        SetButtonFields(k, control);
        if (vexo::PushButton(k, kButtonCaptions[control - kSave]) != -2) continue;
        if (control == kCancel) break;
        const SaveResult saved = Save(k, contents, layout);
        if (saved == SaveResult::kSaved) {
          status = 0;
          break;
        }
        if (saved == SaveResult::kFailed) status = 1;
      } else if (control >= kFirstOption &&
                 control < kFirstOption + static_cast<int16_t>(layout.rows.size())) {
        RunOption(k, layout, static_cast<std::size_t>(control - kFirstOption));
      } else {
        k.registry.CurrentControl = kSave;
      }
    }
  } catch (const platform::QuitRequested&) {
    // The window was closed: Cancel, the status of the last Save kept.
    return status;
  }
  vexo::CloseWindow(k);
  return status;
}

}  // namespace dmpsetup
