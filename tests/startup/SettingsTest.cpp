/*
 * Pins down the values that the settings have after a start without a configuration file, and the
 * tables that reading the configuration puts back. TestKernel's Start brings the kernel to that
 * state in mode 12, so files that influence it must be on the drive beforehand. A changed default
 * shows up here first, and other tests rely on several of these numbers.
 */
#include <gtest/gtest.h>

#include "tests/support/TestKernel.h"

namespace {

using testing_support::TestKernel;

TEST(Settings, DefaultsWithoutAConfigurationFile) {
  TestKernel tk;
  tk.Start();
  const vexo::Settings& s = tk.k.settings;
  EXPECT_EQ(s.ScreenMode, 12);
  EXPECT_EQ(s.ScreenMaxX, 639);
  EXPECT_EQ(s.ScreenMaxY, 479);
  EXPECT_EQ(s.Setpalette, -1);

  // The named colours after the kernel palette's renumbering.
  const int32_t named[16] = {s.ColrBlack,    s.ColrDarkRed,     s.ColrDarkGreen, s.ColrDarkYellow,
                             s.ColrDarkBlue, s.ColrDarkMagenta, s.ColrDarkCyan,  s.ColrLightGrey,
                             s.ColrDarkGrey, s.ColrRed,         s.ColrGreen,     s.ColrYellow,
                             s.ColrBlue,     s.ColrMagenta,     s.ColrCyan,      s.ColrWhite};
  // The names are listed in the order of the kernel palette, so each must equal its index: ColrRed
  // is tenth and has to be 9.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(named[i], i) << "named colour " << i;

  // The colour settings keep the standard palette's numbers.
  EXPECT_EQ(s.DeskTopcolr, 6);
  // Not converted to the new numbering, so 12 now shows as the palette's bright blue, the colour
  // named ColrBlue.
  EXPECT_EQ(s.Titlebarcolr, 12);
  EXPECT_EQ(s.Titlebartextcolr, 15);
  EXPECT_EQ(s.InActTitlebarcolr, 7);
  EXPECT_EQ(s.InActTitlebartextcolr, 0);
  EXPECT_EQ(s.ActDialogBoxcolr, 15);
  EXPECT_EQ(s.ActDialogBoxtextcolr, 0);
  EXPECT_EQ(s.Controlcolr, 15);
  EXPECT_EQ(s.Controltextcolr, 0);
  EXPECT_EQ(s.Statuscolr, 7);
  EXPECT_EQ(s.Highlightcolr, 15);
  EXPECT_EQ(s.Bordercolr, 12);
  EXPECT_EQ(s.InActBordercolr, 7);
  EXPECT_EQ(s.Outlinecolr, 0);
  EXPECT_EQ(s.ChkBoxcolr, 0);
  EXPECT_EQ(s.Workspacecolr, 15);
  EXPECT_EQ(s.Scrollbarcolr, 8);
  EXPECT_EQ(s.PDMenucolr, 15);
  EXPECT_EQ(s.PDMenutextcolr, 0);

  // These five are derived: the text pair repeats the dialogue box colours 0 and 15 above.
  EXPECT_EQ(s.TextForecolr, 0);
  EXPECT_EQ(s.TextBackcolr, 15);
  EXPECT_EQ(s.ControlFacecolr, 7);
  EXPECT_EQ(s.ControlShadowcolr, 8);
  EXPECT_EQ(s.WindowFacecolr, 7);

  // The fallback when no icon file is found in ICON.
  EXPECT_EQ(s.IconPath, ".\\");
  EXPECT_EQ(s.DeskTopFile, "");
  EXPECT_EQ(s.TmpPath, "");
  EXPECT_EQ(s.HelpPath, "");
  EXPECT_EQ(s.DrvPath, "");

  EXPECT_EQ(s.Borderwid, 3);
  EXPECT_EQ(s.Mousewait, 8);
  EXPECT_EQ(s.DoubleClickTime, 6);
  EXPECT_EQ(s.MoveSizeCheck, 0);
  EXPECT_EQ(s.DefFontNum, 0);
  EXPECT_EQ(s.FontNum, 0);
  EXPECT_EQ(s.CharWidth, 8);
  EXPECT_EQ(s.CharHeight, 16);
  EXPECT_EQ(s.UnderlineRow, 13);

  EXPECT_EQ(tk.k.graphics.LineStyle, -1);
  EXPECT_EQ(tk.k.graphics.RasterOp, 0);
  EXPECT_EQ(tk.k.graphics.TransparentText, 0);
}

TEST(Settings, IconPathDefaultsToIconWhenAnIconFileIsThere) {
  TestKernel with_icons;
  // Written before Start, as the icon path is settled while the settings are read. One matching
  // file is enough, whatever it contains.
  with_icons.drive_c.Write("ICON/QXINFO.ICN", "x");
  with_icons.Start();
  EXPECT_EQ(with_icons.k.settings.IconPath, "ICON\\");

  // A directory that matches the pattern is no icon file.
  TestKernel with_directory;
  std::filesystem::create_directories(with_directory.drive_c.path() / "ICON" / "A.ICN");
  with_directory.Start();
  EXPECT_EQ(with_directory.k.settings.IconPath, ".\\");
}

TEST(Settings, TablesAreEmptiedAtEveryRead) {
  TestKernel tk;
  tk.Start();
  // Values that differ from the reset state, so that the checks below cannot pass on what the
  // first read left behind.
  tk.k.windows.table.WinFixedFlags[0] = 0;
  tk.k.windows.table.WinLefts[3] = 40;
  tk.k.registry.HotSpotTabStop = 0;
  tk.k.registry.HotSpotCommand = -6;
  ASSERT_EQ(vexo::ReadConfig(tk.k, ""), 13);
  // The reset is not a plain zeroing: the flags go to -1, while positions and commands go to 0.
  EXPECT_EQ(tk.k.windows.table.WinFixedFlags[0], -1);
  EXPECT_EQ(tk.k.windows.table.WinNoTitleBarFlags[0], -1);
  EXPECT_EQ(tk.k.windows.table.WinLefts[3], 0);
  EXPECT_EQ(tk.k.registry.HotSpotTabStop, -1);
  EXPECT_EQ(tk.k.registry.HotSpotEnabled, -1);
  EXPECT_EQ(tk.k.registry.HotSpotCommand, 0);
}

}  // namespace
