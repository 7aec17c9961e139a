/*
 * Opens a window from the shared request record that callers fill in beforehand: the window is
 * stacked, its title and colour are filed under its number, then client area, frame and title bar
 * are drawn and the window is registered. The request is reset at the end unless it asks to be
 * kept. When the limit is reached a message box says so, and that box comes back through the same
 * entry point to open itself.
 */
#include "kernel/Kernel.h"

namespace vexo {

namespace {

constexpr int16_t kErrorBox = 4;

// Too many windows: says so in a message box, which itself takes the one
// window number kept for it.
int16_t RefuseWindow(Kernel& k) {
  WindowState& w = k.windows;
  // MessageBox calls OpenWindow in turn; with this flag set the limit test there is skipped, so
  // the box gets the spare number instead of being refused by yet another box.
  w.OverflowShowing = -1;
  std::vector<std::string> lines{"", "There are to many Windows Open. The MAXIMUM",
                                 "number of Windows which may be open at one",
                                 "time are: " + FormatSigned(kMaxWindows)};
  std::vector<int16_t> fonts(lines.size(), 1);
  std::string title = "Screen Overflow ERROR!";
  int16_t kind = kErrorBox;
  MessageBox(k, lines, fonts, title, kind);
  w.OverflowShowing = 0;
  return kWindowRefused;
}

void DrawClientArea(Kernel& k, const WindowRequest& r, int b, int32_t colour) {
  const Settings& s = k.settings;
  if (r.WinClientStyle == -1 || r.WinClientStyle == -2) {
    // Style -2 starts the raised panel one row higher, under the title bar.
    const int raise = r.WinClientStyle == -2 ? 1 : 0;
    // Raising takes one row off the start and adds one to the height, so the panel's bottom edge
    // stays at WinBottom - b for both styles.
    Draw3DPanel(k, r.WinLeft + b, r.WinTop + b + 20 - raise, r.WinRight - r.WinLeft - 2 * b,
                r.WinBottom - r.WinTop - 2 * b - 20 + raise, 0, -1, s.WindowFacecolr);
    return;
  }
  FillBox(k, r.WinLeft + b + 1, r.WinTop + b + 20, r.WinRight - b - 1, r.WinBottom - b - 1, colour);
  DrawLine(k, r.WinLeft + b + 1, r.WinTop + b + 20, r.WinRight - b - 1, r.WinTop + b + 20, s.Outlinecolr);
}

void DrawFrame(Kernel& k, const WindowRequest& r) {
  if (r.WinBorderStyle == 0) {
    DrawWindowBorder(k, r.WinLeft, r.WinTop, r.WinRight, r.WinBottom, k.settings.Borderwid,
                     k.settings.Bordercolr);
  } else if (r.WinBorderStyle == -1) {
    OutlineBox(k, r.WinLeft, r.WinTop, r.WinRight, r.WinBottom, k.settings.Outlinecolr);
  }
}

void RecordWindow(Kernel& k, const WindowRequest& r) {
  WindowState& w = k.windows;
  Registry& reg = k.registry;
  w.NewWinFixed = r.WinFixed;
  w.NewWinNoCloseBox = r.WinNoCloseBox;
  w.NewWinNoTitleBar = r.WinNoTitleBar;
  w.NewWinBorderStyle = r.WinBorderStyle;
  reg.HotSpotLeft = r.WinLeft;
  reg.HotSpotTop = r.WinTop;
  reg.HotSpotRight = r.WinRight;
  reg.HotSpotBottom = r.WinBottom;
  IssueHotSpotCommand(k, kRegisterWindow);
}

// WinKeep 0 resets everything but the rectangle, the keep flag and the two
// reserved fields; -1 keeps the request for this one open.
void ResetRequest(WindowRequest& r) {
  if (r.WinKeep == 0) {
    WindowRequest fresh;
    fresh.WinReserved1 = r.WinReserved1;
    fresh.WinReserved2 = r.WinReserved2;
    fresh.WinLeft = r.WinLeft;
    fresh.WinTop = r.WinTop;
    fresh.WinRight = r.WinRight;
    fresh.WinBottom = r.WinBottom;
    r = fresh;
  }
  // -1 falls to 0, so the next open resets the request; any other nonzero value stays and keeps it
  // for later opens too.
  if (r.WinKeep == -1) r.WinKeep = 0;
}

}  // namespace

int16_t OpenWindow(Kernel& k) {
  WindowState& w = k.windows;
  if (w.CurrentWindow == kMaxWindows && w.OverflowShowing == 0) return RefuseWindow(k);
  // Number 8 is the last the table holds; beyond it nothing can be opened.
  if (w.CurrentWindow >= kWindowSlots - 1) return kWindowRefused;

  WindowRequest& r = w.request;
  const Settings& s = k.settings;
  const int b = r.WinBorderStyle == 0 ? s.Borderwid : 0;
  const int32_t colour = r.WinColr > 0 ? r.WinColr : s.ActDialogBoxcolr;

  HideMouse(k);
  int16_t push = 0;
  StackWindow(k, r.WinLeft, r.WinTop, r.WinRight, r.WinBottom, push);
  // Read after the push, so that the title and colour are filed under the new window and not the
  // one below.
  const int16_t n = w.CurrentWindow;
  r.WinTitle = TrimText(r.WinTitle);
  w.table.WinTitles[n] = TrimText(r.WinTitle);
  w.table.WinColrs[n] = (r.WinClientStyle == -1 || r.WinClientStyle == -2) ? s.WindowFacecolr : colour;
  DrawClientArea(k, r, b, colour);
  DrawFrame(k, r);
  RecordWindow(k, r);
  // The table keeps an untitled window's title empty; the placeholder goes only to the title bar.
  std::string title = TrimText(r.WinTitle);
  if (title.empty()) title = "NO Title";
  DrawTitleBar(k, r.WinLeft, r.WinTop, r.WinRight, r.WinBottom, 0, title);
  ResetRequest(r);
  ShowMouse(k);
  return 0;
}

}  // namespace vexo
