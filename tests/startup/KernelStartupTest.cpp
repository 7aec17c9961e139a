/*
 * Checks the start-up as a whole, from the search for a configuration file to the painted
 * desk-top. The fixture sets screen mode 12; a test then lays out files and environment values,
 * calls KernelStartup and looks at the settings and at single pixels of the simulated screen.
 * Different Borderwid values in the competing files tell which one was read, with 3 meaning none.
 * The last test builds its own kernel over a file system that finds files but refuses to open
 * them.
 */
#include <gtest/gtest.h>

#include "tests/support/TestKernel.h"

namespace {

using testing_support::TestKernel;

// A 16 x 2 PCX picture of four planes in colour 9.
std::string Colour9Pcx() {
  std::string file(128, '\0');
  file[0] = 10;  // manufacturer
  file[1] = 5;   // version
  file[2] = 1;   // run-length encoded
  file[3] = 1;   // bits per pixel
  // The lower bounds stay 0 and the upper ones are inclusive, so 15 gives 16 columns and the 1
  // below gives 2 rows.
  file[8] = 15;  // xmax
  file[10] = 1;  // ymax
  file[65] = 4;  // planes
  file[66] = 2;  // bytes per line
  // One row holds the four planes in turn, each a run of two equal bytes: C2 is a count of 2 and
  // the next byte is the value. Planes 0 and 3 are all ones, so each pixel is 1 + 8 = 9. The
  // length 8 keeps the zero bytes in the string.
  const std::string row("\xC2\xFF\xC2\x00\xC2\x00\xC2\xFF", 8);
  return file + row + row;
}

class KernelStartupTest : public ::testing::Test {
 protected:
  // Start-up paints, so a mode must be set first. The -1 clears the screen, which lets a pixel of
  // 0 later mean that nothing was painted there.
  void SetUp() override { ASSERT_EQ(vexo::ScreenSetup(tk.k, 12, -1), 0); }
  const vexo::Settings& s() const { return tk.k.settings; }
  TestKernel tk;
};

TEST_F(KernelStartupTest, CurrentDirectoryEndsInABackslash) {
  // The root already ends in a backslash and must not get a second one, while a subdirectory needs
  // one added.
  EXPECT_EQ(vexo::CurrentDirectory(tk.k), "C:\\");
  std::filesystem::create_directories(tk.drive_c.path() / "WORK" / "SUB");
  ASSERT_TRUE(tk.drives.ChangeDirectory('C', "\\WORK\\SUB"));
  EXPECT_EQ(vexo::CurrentDirectory(tk.k), "C:\\WORK\\SUB\\");
}

TEST_F(KernelStartupTest, StartsWithDefaultsMouseAndDesktopFill) {
  EXPECT_EQ(vexo::KernelStartup(tk.k), 0);
  EXPECT_EQ(s().KernelPath, "C:\\");
  EXPECT_EQ(s().Borderwid, 3);
  // Painting must leave the pointer as it was, with the level back at 0 and the pointer on the
  // screen.
  EXPECT_EQ(tk.k.mouse.show_level, 0);
  EXPECT_TRUE(tk.machine.Pointer().visible);
  // 6 is the default DeskTopcolr; the two opposite corners show that the fill reaches the whole
  // 640 x 480 screen.
  EXPECT_EQ(tk.Pixel(0, 0), 6);
  EXPECT_EQ(tk.Pixel(639, 479), 6);
}

TEST_F(KernelStartupTest, VexoIniInTheCurrentDirectoryWinsOverTheEnvironment) {
  std::filesystem::create_directories(tk.drive_c.path() / "WORK");
  ASSERT_TRUE(tk.drives.ChangeDirectory('C', "\\WORK"));
  // All three places hold a file: 4 stands for the current directory, 5 for VEXO and 6 for
  // QXININI.
  tk.drive_c.Write("WORK/VEXO.INI", "Borderwid=4\r\n");
  tk.drive_c.Write("V/VEXO.INI", "Borderwid=5\r\n");
  tk.drive_c.Write("Q/QXIN.INI", "Borderwid=6\r\n");
  tk.environment.values["VEXO"] = "C:\\V";
  tk.environment.values["QXININI"] = "C:\\Q";
  EXPECT_EQ(vexo::KernelStartup(tk.k), 0);
  EXPECT_EQ(s().Borderwid, 4);
  EXPECT_EQ(s().KernelPath, "C:\\WORK\\");
}

TEST_F(KernelStartupTest, VexoWithoutTheFileStillWinsAndNamesTheFontDirectory) {
  tk.drive_c.Write("V/QXSYS.FNT", std::string(vexo::kSystemFontBytes, '\x55'));
  tk.drive_c.Write("Q/QXIN.INI", "Borderwid=6\r\n");
  // The blanks around the value must be taken off before a path is made from it.
  tk.environment.values["VEXO"] = " C:\\V ";
  tk.environment.values["QXININI"] = "C:\\Q";
  EXPECT_EQ(vexo::KernelStartup(tk.k), 0);
  // Directory V has no VEXO.INI, yet QXININI is not tried next: the default 3 stays instead of the
  // 6 in its file.
  EXPECT_EQ(s().Borderwid, 3);
  EXPECT_EQ(s().KernelPath, "C:\\V\\");
  // The font lies only in V, so it can have been loaded only through the path that VEXO gave.
  EXPECT_EQ(s().FontLoaded, -1);
}

TEST_F(KernelStartupTest, QxininiWithAndWithoutTheBackslash) {
  tk.drive_c.Write("Q/QXIN.INI", "Borderwid=6\r\n");
  // Both spellings must give a path with exactly one backslash at its end. The same kernel is
  // started twice, so start-up must also bear being repeated.
  for (const char* value : {"C:\\Q", "C:\\Q\\"}) {
    tk.environment.values["QXININI"] = value;
    EXPECT_EQ(vexo::KernelStartup(tk.k), 0);
    EXPECT_EQ(s().Borderwid, 6) << value;
    EXPECT_EQ(s().KernelPath, "C:\\Q\\") << value;
  }
}

TEST_F(KernelStartupTest, FontSetChosenByTheFileIsNotReselectedAfterLoading) {
  tk.drive_c.Write("VEXO.INI", "DefFontNum=2\r\n");
  tk.drive_c.Write("QXSYS.FNT", std::string(vexo::kSystemFontBytes, '\x55'));
  EXPECT_EQ(vexo::KernelStartup(tk.k), 0);
  EXPECT_EQ(s().FontLoaded, -1);
  // The file asks for set 2, but loading the font leaves 1 here because the choice is not applied
  // again afterwards.
  EXPECT_EQ(s().FontNum, 1);
}

TEST_F(KernelStartupTest, DesktopPictureCoversTheScreenCorner) {
  tk.drive_c.Write("DESK.PCX", Colour9Pcx());
  tk.drive_c.Write("VEXO.INI", "DeskTopFile=C:\\DESK.PCX\r\n");
  EXPECT_EQ(vexo::KernelStartup(tk.k), 0);
  EXPECT_EQ(tk.Pixel(0, 0), 9);
  // The last pixel of the 16 x 2 picture; the two checked next lie just outside its right and
  // lower edges.
  EXPECT_EQ(tk.Pixel(15, 1), 9);
  // No fill around the picture.
  EXPECT_EQ(tk.Pixel(16, 0), 0);
  EXPECT_EQ(tk.Pixel(0, 2), 0);
  EXPECT_EQ(tk.k.mouse.show_level, 0);
}

TEST_F(KernelStartupTest, DesktopColourMinusOneSuppressesPictureAndFill) {
  tk.drive_c.Write("DESK.PCX", Colour9Pcx());
  // The picture file is present and good, so only the -1 can be what keeps it off the screen.
  tk.drive_c.Write("VEXO.INI", "DeskTopcolr=-1\r\nDeskTopFile=C:\\DESK.PCX\r\n");
  EXPECT_EQ(vexo::KernelStartup(tk.k), 0);
  EXPECT_EQ(tk.Pixel(0, 0), 0);
  EXPECT_EQ(tk.Pixel(320, 240), 0);
}

TEST_F(KernelStartupTest, DesktopFileWithALeadingSpaceNamesNoFileAndTheScreenIsFilled) {
  tk.drive_c.Write("DESK.PCX", Colour9Pcx());
  tk.drive_c.Write("VEXO.INI", "DeskTopcolr=2\r\nDeskTopFile= C:\\DESK.PCX\r\n");
  EXPECT_EQ(vexo::KernelStartup(tk.k), 0);
  // The space is kept as part of the name, so no file is found. Start-up then fills as if no
  // picture were set, and the 2 shows that the colour from the file is used, not the default 6.
  EXPECT_EQ(s().DeskTopFile, " C:\\DESK.PCX");
  EXPECT_EQ(tk.Pixel(0, 0), 2);
}

TEST_F(KernelStartupTest, DesktopPictureWithABadHeaderGives54AndNoFill) {
  std::string bad = Colour9Pcx();
  bad[2] = 0;  // not run-length encoded
  tk.drive_c.Write("BAD.PCX", bad);
  tk.Start();
  // Called directly, PaintDesktop reports the error; the screen stays black and the mouse level is
  // back at 0 on this path too.
  EXPECT_EQ(vexo::PaintDesktop(tk.k, "C:\\BAD.PCX"), vexo::kBadFileMode);
  EXPECT_EQ(tk.Pixel(0, 0), 0);
  EXPECT_EQ(tk.k.mouse.show_level, 0);

  tk.drive_c.Write("VEXO.INI", "DeskTopFile=C:\\BAD.PCX\r\n");
  // Start-up does not pass the picture's error on: it still returns 0, and it does not fall back
  // to the fill as it does for a missing picture.
  EXPECT_EQ(vexo::KernelStartup(tk.k), 0);
  EXPECT_EQ(tk.Pixel(0, 0), 0);
}

// Files that FindFirst sees but Open refuses: a file present that cannot
// be opened (the tests may run with the rights to open anything).
class RefusingFiles final : public platform::FileSystem {
 public:
  // Keeps only a reference, so the wrapped file system must outlive this object.
  explicit RefusingFiles(platform::FileSystem& inner) : inner_(inner) {}
  bool FindFirst(std::string_view pattern) override { return inner_.FindFirst(pattern); }
  // The one call that is not passed on.
  int Open(std::string_view) override { return -platform::kDosAccessDenied; }
  int Create(std::string_view name) override { return inner_.Create(name); }
  int CreateNew(std::string_view name) override { return inner_.CreateNew(name); }
  std::string MakePrivateDirectory(std::string_view parent) override {
    return inner_.MakePrivateDirectory(parent);
  }
  int RemovePrivateDirectory(std::string_view name) override { return inner_.RemovePrivateDirectory(name); }
  bool OthersMayRenameIn(std::string_view directory) override { return inner_.OthersMayRenameIn(directory); }
  long Read(int h, std::span<uint8_t> b) override { return inner_.Read(h, b); }
  long Write(int h, std::span<const uint8_t> b) override { return inner_.Write(h, b); }
  long Seek(int h, long offset, int whence) override { return inner_.Seek(h, offset, whence); }
  int Close(int h) override { return inner_.Close(h); }
  int Delete(std::string_view name) override { return inner_.Delete(name); }
  char CurrentDrive() override { return inner_.CurrentDrive(); }
  std::string DirectoryOfDrive(char drive) override { return inner_.DirectoryOfDrive(drive); }
  int64_t DiskFreeBytes(char drive) override { return inner_.DiskFreeBytes(drive); }
  void ReportUnreadable(std::string_view name, std::string_view consequence) override {
    inner_.ReportUnreadable(name, consequence);
  }

 private:
  platform::FileSystem& inner_;
};

TEST(UnopenableConfigFile, Gives51WithTheDefaultsAndTheirDerivedColours) {
  TestKernel tk;
  tk.drive_c.Write("VEXO.INI", "Borderwid=5\r\n");
  RefusingFiles files(tk.drives);
  platform::Platform machine{tk.machine, tk.machine, tk.machine, tk.machine,     tk.machine,
                             tk.machine, tk.printer, files,      tk.environment, tk.memory};
  vexo::Kernel k(machine);
  ASSERT_EQ(vexo::ScreenSetup(k, 12, -1), 0);
  // Set to something other than their defaults, so that -1 afterwards proves the tables were reset
  // although the file could not be opened.
  k.windows.table.WinFixedFlags[0] = 0;
  k.registry.HotSpotTabStop = 0;

  EXPECT_EQ(vexo::ReadConfig(k, "C:\\VEXO.INI"), 51);
  // The default, not the 5 in the file, as nothing could be read from it.
  EXPECT_EQ(k.settings.Borderwid, 3);
  EXPECT_EQ(k.windows.table.WinFixedFlags[0], -1);
  EXPECT_EQ(k.registry.HotSpotTabStop, -1);
  // The palette set-up and the colours derived from the defaults, as
  // without a file.
  EXPECT_EQ(k.settings.ColrDarkYellow, 3);
  // Compared with the dialogue colours and not with numbers, because the text colours are derived
  // from them.
  EXPECT_EQ(k.settings.TextForecolr, k.settings.ActDialogBoxtextcolr);
  EXPECT_EQ(k.settings.TextBackcolr, k.settings.ActDialogBoxcolr);
  EXPECT_EQ(k.settings.ControlFacecolr, 7);
  EXPECT_EQ(k.settings.ControlShadowcolr, 8);
  EXPECT_EQ(k.settings.WindowFacecolr, 7);

  // The start-up stops there: no desk-top is painted.
  EXPECT_EQ(vexo::KernelStartup(k), -1);
  // A painted desk-top would show the default colour 6 here.
  EXPECT_EQ(vexo::GetPixel(k, 0, 0), 0);
}

}  // namespace
