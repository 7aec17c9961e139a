/*
 * Resets the settings to their defaults before ReadConfig applies the file's lines over them.
 * ScreenMode must already be set, because the screen limits and the font depend on it. KernelPath
 * and the loaded font table are left alone.
 */
#include "kernel/Kernel.h"

namespace vexo {

void SetDefaultSettings(Kernel& k) {
  Settings& s = k.settings;
  // The named colours in the standard palette's numbering; the colour
  // settings below take these numbers before any renumbering.
  s.ColrBlack = 0;
  s.ColrDarkRed = 5;
  s.ColrDarkGreen = 2;
  s.ColrDarkYellow = 12;
  s.ColrDarkBlue = 1;
  s.ColrDarkMagenta = 6;
  s.ColrDarkCyan = 3;
  s.ColrDarkGrey = 8;
  s.ColrLightGrey = 7;
  s.ColrRed = 4;
  s.ColrGreen = 10;
  s.ColrYellow = 14;
  s.ColrBlue = 9;
  s.ColrMagenta = 13;
  s.ColrCyan = 11;
  s.ColrWhite = 15;

  s.DeskTopcolr = 6;
  // Unless the file changes it, -1 makes ReadConfig call SetKernelPalette after the last line.
  s.Setpalette = -1;
  s.Titlebarcolr = s.ColrDarkYellow;
  s.Titlebartextcolr = s.ColrWhite;
  s.InActTitlebarcolr = s.ColrLightGrey;
  s.InActTitlebartextcolr = s.ColrBlack;
  s.ActDialogBoxcolr = s.ColrWhite;
  s.ActDialogBoxtextcolr = s.ColrBlack;
  s.Controlcolr = s.ColrWhite;
  s.Controltextcolr = s.ColrBlack;
  s.Statuscolr = s.ColrLightGrey;
  // The first colour goes in the high byte and the second in the low one: 0 * 256 + 15 = 15.
  s.Highlightcolr = s.ColrBlack * 256 + s.ColrWhite;
  s.Bordercolr = s.ColrDarkYellow;
  s.InActBordercolr = s.ColrLightGrey;
  s.Outlinecolr = s.ColrBlack;
  s.ChkBoxcolr = s.ColrBlack;
  s.Workspacecolr = s.ColrWhite;
  s.Scrollbarcolr = s.ColrDarkGrey;

  k.graphics.LineStyle = -1;
  k.graphics.RasterOp = 0;
  s.DefFontNum = 0;
  s.FontNum = 0;
  s.CharWidth = 8;
  s.CharHeight = 16;
  s.UnderlineRow = 13;
  k.graphics.TransparentText = 0;
  s.Borderwid = 3;
  s.Mousewait = 8;
  s.DoubleClickTime = 6;
  s.MoveSizeCheck = 0;
  s.PDMenucolr = s.ColrWhite;
  s.PDMenutextcolr = s.ColrBlack;
  if (s.ScreenMode == 12 || s.ScreenMode == 9) {
    s.ScreenMaxX = 639;
    s.ScreenMaxY = s.ScreenMode == 12 ? 479 : 349;
  }
  // Replaces the font metrics set above: in mode 12 set 0 keeps height 16, in other modes it
  // becomes set 1 with height 14 and underline row 12.
  SelectFont(k, s.DefFontNum);

  s.DeskTopFile.clear();
  s.TmpPath.clear();
  s.HelpPath.clear();
  s.DrvPath.clear();
  s.IconPath = FileExists(k, "ICON\\*.ICN") != 0 ? "ICON\\" : ".\\";
}

}  // namespace vexo
