/*
 * Paints a window's title bar and repaints a window's frame and bar in the active or inactive
 * look. DrawTitleBar gets its rectangle from the caller but reads flags, alignment and inset from
 * the table entry of CurrentWindow, so that number has to name the window being drawn.
 * ShowWindowActivation sees to this by switching CurrentWindow while it draws; the window stack
 * calls it when a push or pop changes which window is active.
 */
#include "kernel/Kernel.h"

namespace vexo {

int16_t DrawTitleBar(Kernel& k, int16_t left, int16_t top, int16_t right, int16_t /*bottom*/, int16_t mode,
                     std::string_view title) {
  const int16_t n = k.windows.CurrentWindow;
  const WindowTable& t = k.windows.table;
  if (t.WinNoTitleBarFlags[n] == 0) {
    const Settings& s = k.settings;
    const int16_t previous_font = s.FontNum;
    SelectFont(k, 1);
    const bool inactive = mode == -1;
    const int32_t bar = inactive ? s.InActTitlebarcolr : s.Titlebarcolr;
    const int32_t text = inactive ? s.InActTitlebartextcolr : s.Titlebartextcolr;
    const int b = FrameInset(k, n);
    const int h = s.CharHeight;

    HideMouse(k);
    FillBox(k, left + b + 1, top + b + 1, right - b - 1, top + b + h + 5, s.ActDialogBoxcolr);
    int close_area = 1;
    if (t.WinNoCloseBoxFlags[n] == 0) {
      int16_t draw = -1;
      CloseBox(k, left, top, draw);
      // The coloured bar starts at left + b + 21 beside a close box, and at left + b + 3 without
      // one.
      close_area = 19;
    }
    FillBox(k, left + b + 1 + close_area + 1, top + b + 3, right - b - 3, top + b + h + 3, bar);

    const int text_width = static_cast<int>(title.size()) * s.CharWidth;
    const int16_t align = t.WinTitleAligns[n];
    int x;
    if (align == -1) {
      x = left + b + 1 + close_area + 4;
    } else if (align > 0) {
      x = left + b + 1 + close_area + align;
    } else {
      const int t1 = left + b + 1, t2 = right - b - 1;
      // Centres over the full inner width, close box included: t1 105, t2 295 and a text 80 wide
      // give x = 105 + 95 - 40 = 160.
      x = t1 + (t2 - t1) / 2 - text_width / 2;
    }
    // A title wider than the window is cut where the area saved under the
    // window ends, so that closing it leaves none of the title behind.
    const PixelColumns saved = SavedColumns(left, right);
    // Both colours travel in one number, background times 256 plus text: 1 and 15 give 271.
    DrawTextBetween(k, static_cast<int16_t>(x), static_cast<int16_t>(top + b + 4), title, bar * 256 + text,
                    saved.first, saved.last);

    // The text field's frame tells movable windows (0) from fixed ones (-1).
    const int16_t fixed = t.WinFixedFlags[n];
    if (fixed == 0 || fixed == -1) {
      OutlineBox(k, left + b + 1 + close_area, top + b + 2, right - b - 2, top + b + h + 4,
                 fixed == 0 ? s.Outlinecolr : bar);
    }
    if (fixed == -1)
      DrawLine(k, left + b + 1, top + b + h + 6, right - b - 1, top + b + h + 6, s.Outlinecolr);
    ShowMouse(k);
    SelectFont(k, previous_font);
  }
  WindowRequest& request = k.windows.request;
  // Runs even when no bar is drawn; a nonzero WinKeep preserves the requested alignment.
  if (request.WinKeep == 0) request.WinTitleAlign = 0;
  return 0;
}

void ShowWindowActivation(Kernel& k, int16_t n, bool active) {
  if (n <= 0) return;
  const WindowTable& t = k.windows.table;
  // A reference, so assigning it changes the shared window number that DrawTitleBar reads.
  int16_t& current = k.windows.CurrentWindow;
  const int16_t previous = current;
  current = n;
  if (t.WinBorderStyles[n] == 0) {
    DrawWindowBorder(k, t.WinLefts[n], t.WinTops[n], t.WinRights[n], t.WinBottoms[n], k.settings.Borderwid,
                     active ? k.settings.Bordercolr : k.settings.InActBordercolr);
  }
  if (t.WinNoTitleBarFlags[n] == 0) {
    DrawTitleBar(k, t.WinLefts[n], t.WinTops[n], t.WinRights[n], t.WinBottoms[n], active ? 0 : -1,
                 t.WinTitles[n]);
  }
  current = previous;
}

}  // namespace vexo
