// The message box: a modal window with an icon, a few lines of text and one
// or two push buttons, run until the user answers; it may be moved by its
// title bar and closed by its close box.
#include <array>

#include "kernel/Kernel.h"

namespace vexo {

namespace {

constexpr int16_t kFirstAnswer = 13;
constexpr int16_t kSecondAnswer = 27;
constexpr int16_t kClosedAnswer = -1;

// The most the text lines may fill before no further line is drawn.
constexpr int kTextHeight = 60;
constexpr int16_t kButtonWidth = 76;
// Lines without a character set of their own.
constexpr int16_t kDefaultLineFont = 1;

struct KindLook {
  const char* icon;  // empty: none
  const char* first;
  const char* second;  // empty: one button
};

// Kinds 1 ... 6.
constexpr std::array<KindLook, 7> kKinds{{{"", "", ""},
                                          {"QXINFO.ICN", "OK", ""},
                                          {"QXWARN.ICN", "OK", ""},
                                          {"QXSTOP.ICN", "Retry", "Cancel"},
                                          {"QXEROR.ICN", "OK", ""},
                                          {"", "OK", "Cancel"},
                                          {"", "Yes", "No"}}};

struct Rectangle {
  int16_t left, top, right, bottom;
};

// What a box shows, fixed once the kind is normalised.
struct BoxContents {
  std::string icon;  // file name without IconPath; empty: none
  KindLook look;
  std::string title;
};

BoxContents Normalise(const std::vector<std::string>& lines, int16_t kind, std::string_view title) {
  BoxContents box;
  int n = kind;
  const bool own_icon = n >= -6 && n <= -1;
  if (n < 0) n = -n;
  if (n < 1 || n > 6) n = 1;
  box.look = kKinds[n];
  box.icon = own_icon ? (lines.empty() ? "" : TrimText(lines[0])) : box.look.icon;
  box.title = TrimText(title);
  if (box.title.empty()) box.title = "Message Box";
  return box;
}

void FillWindowRequest(Kernel& k, const Rectangle& r, const std::string& title) {
  WindowRequest& w = k.windows.request;
  w.WinSpare1 = w.WinSpare2 = 0;
  w.WinLeft = r.left;
  w.WinTop = r.top;
  w.WinRight = r.right;
  w.WinBottom = r.bottom;
  w.WinFixed = w.WinNoCloseBox = w.WinNoTitleBar = w.WinBorderStyle = 0;
  w.WinClientStyle = 0;
  w.WinTitleAlign = 0;
  w.WinTitle = title;
}

void DrawLines(Kernel& k, const Rectangle& r, const BoxContents& box, const std::vector<std::string>& lines,
               const std::vector<int16_t>& fonts) {
  const bool icon = !box.icon.empty();
  const int16_t column = static_cast<int16_t>(r.left / 8 + (icon ? 12 : 3));
  const std::size_t limit = icon ? 42 : 54;
  int height = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    SelectFont(k, i < fonts.size() ? fonts[i] : kDefaultLineFont);
    int16_t no_hot_key = 0;
    k.graphics.TransparentText = -1;
    // A line that does not fit leaves the one-shot option set; clear it.
    if (DrawTextInCells(k, column, static_cast<int16_t>(r.top + 32 + height), lines[i].substr(0, limit),
                        no_hot_key, -1) != 0) {
      k.graphics.TransparentText = 0;
    }
    height += k.settings.CharHeight;
    if (height > kTextHeight) break;
  }
}

// The record for one of the box's buttons; height 0 gives the character
// height and 10 pixels.
void SetButtonFields(Kernel& k, int16_t x, int16_t y) { SetPushButtonRequest(k, x, y, kButtonWidth, 0); }

int16_t ButtonX(const Rectangle& r, int16_t control) {
  return static_cast<int16_t>(r.left + (control == 1 ? 28 : 132));
}

int16_t ButtonY(const Rectangle& r) { return static_cast<int16_t>(r.top + 116); }

// Opens the box at `r` and draws its contents; false when the window was
// refused.
bool OpenBox(Kernel& k, const Rectangle& r, const BoxContents& box, const std::vector<std::string>& lines,
             const std::vector<int16_t>& fonts) {
  FillWindowRequest(k, r, box.title);
  if (OpenWindow(k) != 0) return false;
  if (!box.icon.empty()) {
    std::string name = k.settings.IconPath + box.icon;
    int16_t action = 0;
    const int16_t drawn =
        DrawImageFile(k, name, static_cast<int16_t>(r.left + 20), static_cast<int16_t>(r.top + 40), action);
    ReportUnshownPicture(k, name, drawn, "the message box shows no icon");
  }
  DrawLines(k, r, box, lines, fonts);

  ControlRequest& c = k.controls.request;
  SetButtonFields(k, ButtonX(r, 1), ButtonY(r));
  c.DrawOnly = c.Register = -1;
  PushButton(k, box.look.first);
  SetButtonFields(k, ButtonX(r, 2), ButtonY(r));
  c.Register = -1;
  // A one-button box still holds the second hot spot, disabled, so that
  // neither a click nor Tab reaches it.
  if (*box.look.second != '\0') {
    c.DrawOnly = -1;
  } else {
    c.Enabled = 0;
  }
  PushButton(k, box.look.second);

  IssueHotSpotCommand(k, kSelectWindow);
  k.registry.CurrentControl = 1;
  return true;
}

// Runs the box's controls until the user answers.
int16_t RunBox(Kernel& k, Rectangle& r, const BoxContents& box, const std::vector<std::string>& lines,
               const std::vector<int16_t>& fonts) {
  Registry& reg = k.registry;
  for (;;) {
    const int16_t control = reg.CurrentControl;
    if (control == 1 || control == 2) {
      SetButtonFields(k, ButtonX(r, control), ButtonY(r));
      const int16_t result = PushButton(k, control == 1 ? box.look.first : box.look.second);
      if (result == -2) return control == 1 ? kFirstAnswer : kSecondAnswer;
      if (result == -3 && (reg.LastKey == kFirstAnswer || reg.LastKey == kSecondAnswer)) return reg.LastKey;
    } else if (control == -1) {
      return kClosedAnswer;
    } else if (control == 0) {
      // Moved by its title bar: the box opens again at its new place.
      int16_t pop = -1;
      StackWindow(k, r.left, r.top, r.right, r.bottom, pop);
      r = {reg.MovedLeft, reg.MovedTop, reg.MovedRight, reg.MovedBottom};
      OpenBox(k, r, box, lines, fonts);
    } else {
      reg.CurrentControl = 1;
    }
  }
}

}  // namespace

int16_t MessageBox(Kernel& k, std::vector<std::string>& lines, std::vector<int16_t>& fonts,
                   std::string& title, int16_t& kind) {
  Settings& s = k.settings;
  const int32_t dialog_colour = s.ActDialogBoxcolr;
  const int32_t dialog_text_colour = s.ActDialogBoxtextcolr;
  s.ActDialogBoxcolr = s.ColrWhite;
  s.ActDialogBoxtextcolr = s.ColrBlack;
  const int16_t font = s.FontNum;
  SelectFont(k, 0);

  const BoxContents box = Normalise(lines, kind, title);
  title = box.title;
  Rectangle r{104, 164, 536, 320};
  // A box that got no window of its own (too many open) answers as if
  // cancelled and leaves the window below it alone.
  int16_t answer = kSecondAnswer;
  const bool opened = OpenBox(k, r, box, lines, fonts);
  if (opened) answer = RunBox(k, r, box, lines, fonts);
  // The dialog colours come back before the close, which redraws the
  // window below with them.
  s.ActDialogBoxcolr = dialog_colour;
  s.ActDialogBoxtextcolr = dialog_text_colour;
  if (opened) {
    FillWindowRequest(k, r, box.title);
    CloseWindow(k);
  }

  kind = 1;
  lines.assign(1, std::string());
  fonts.assign(1, 0);
  SelectFont(k, font);
  return answer;
}

}  // namespace vexo
