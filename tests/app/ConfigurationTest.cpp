// The kernel's configuration through the real program: which file is read
// (the current directory, VEXO, QXININI), how its lines are read, and each
// setting showing on the screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "tests/app/ProgramRun.h"

namespace app_tests {
namespace {

const std::string kCancel = "click 524 258";

// The dialog at start, then Cancel.
Snapshot StartScreen(ProgramRun& run) {
  const RunResult result = run.Run({"framebuffer start.png", kCancel});
  EXPECT_EQ(result.status, 0) << result.err;
  return run.Shot("start.png");
}

// The unrecoverable-error report over the dialog (a printer that cannot be
// reached), after Cancel in the box that offers Retry, then OK.
Snapshot ReportScreen(ProgramRun& run) {
  run.printer = run.Path("missing/printer.bin").string();
  const RunResult result = run.Run({"key Enter", "key Esc", "framebuffer report.png", "key Enter"});
  EXPECT_EQ(result.status, 1) << result.err;
  return run.Shot("report.png");
}

// Drive C with this configuration in its root directory.
void Configure(ProgramRun& run, std::string_view vexo_ini) { run.WriteOnDriveC("VEXO.INI", vexo_ini); }

// Drive C with no configuration in its root directory.
void Unconfigure(ProgramRun& run) { std::filesystem::remove(run.OwnDriveC() / "VEXO.INI"); }

// A PCX picture of one colour, 4 bit planes, each byte run-length coded.
std::string UniformPcx(int width, int height, int colour) {
  const int bytes_per_line = (width + 15) / 16 * 2;
  std::string pcx(128, '\0');
  auto word = [&](int at, int value) {
    pcx[at] = static_cast<char>(value & 0xFF);
    pcx[at + 1] = static_cast<char>(value >> 8);
  };
  pcx[0] = 10;
  pcx[1] = 5;
  pcx[2] = 1;
  pcx[3] = 1;
  word(8, width - 1);
  word(10, height - 1);
  pcx[65] = 4;
  word(66, bytes_per_line);
  for (int y = 0; y < height; ++y) {
    for (int plane = 0; plane < 4; ++plane) {
      const char byte = (colour >> plane) & 1 ? '\xFF' : '\0';
      for (int i = 0; i < bytes_per_line; ++i) pcx += {'\xC1', byte};
    }
  }
  return pcx;
}

// Where settings show on the dialog at start (the window at (64, 80)).
constexpr int kDeskX = 10, kDeskY = 10;
constexpr int kTitleFieldX = 67, kTitleFieldY = 83;
constexpr int kTitleGroundX = 65, kTitleGroundY = 81;

TEST(Configuration, EachColourKeyShowsOnTheDialog) {
  ProgramRun run;
  Configure(run,
            "DeskTopcolr=2\r\nTitlebarcolr=5\r\nTitlebartextcolr=4\r\nActDialogBoxcolr=3\r\n"
            "ActDialogBoxtextcolr=1\r\nOutlinecolr=9\r\nChkBoxcolr=10\r\n");
  const Snapshot shot = StartScreen(run);
  EXPECT_EQ(shot.At(kDeskX, kDeskY), 2);
  EXPECT_EQ(shot.At(kTitleFieldX, kTitleFieldY), 5);
  EXPECT_EQ(TextMismatch(shot, 208, 84, "Your friend the TANDY DMP 440", 14, 4), "");
  EXPECT_EQ(shot.At(kTitleGroundX, kTitleGroundY), 3);
  EXPECT_EQ(TextMismatch(shot, 384, 120, "10 cpi", 14, 1), "");
  EXPECT_EQ(shot.At(64, 200), 9);    // window outline
  EXPECT_EQ(shot.At(352, 150), 9);   // pitch frame
  EXPECT_EQ(shot.At(367, 127), 10);  // dot of "10 cpi"
}

TEST(Configuration, InactiveTitleBarAndBorderShowUnderTheReport) {
  ProgramRun run;
  Configure(run, "InActTitlebarcolr=2\r\nInActTitlebartextcolr=4\r\nBordercolr=13\r\n");
  const Snapshot shot = ReportScreen(run);
  // The dialog below the report is inactive; the report's frame is thick.
  EXPECT_EQ(shot.At(kTitleFieldX, kTitleFieldY), 2);
  EXPECT_EQ(TextMismatch(shot, 208, 84, "Your friend", 14, 4), "");
  EXPECT_EQ(shot.At(105, 240), 13);
}

TEST(Configuration, SetpaletteZeroKeepsTheStandardPalette) {
  ProgramRun standard, kernel;
  Configure(standard, "Setpalette=0\r\n");
  const Snapshot with_standard = StartScreen(standard);
  const Snapshot with_kernel = StartScreen(kernel);
  // Attribute 1 is blue in the adapter's palette and dark red in the kernel's.
  auto is_blue = [](const png_color& c) { return c.red == 0 && c.green == 0 && c.blue == 170; };
  EXPECT_TRUE(is_blue(with_standard.palette[1]));
  EXPECT_FALSE(is_blue(with_kernel.palette[1]));
}

TEST(Configuration, BorderwidIsClampedAndItsLineTrimmed) {
  // The report's frame: bands from x 105, the inner outline at 104 + width.
  struct Case {
    std::string line;
    int width;
  } cases[] = {{"Borderwid=20\r\n", 8}, {"Borderwid=1\r\n", 2},  {"   Borderwid=5   \r\n", 5},
               {"borderwid=5\r\n", 3},  {"Borderwid =5\r\n", 3}, {"Borderwid=4.5\r\n", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ProgramRun run;
    Configure(run, c.line);
    const Snapshot shot = ReportScreen(run);
    EXPECT_EQ(shot.At(104 + c.width - 1, 240), 12);  // Bordercolr
    EXPECT_EQ(shot.At(104 + c.width, 240), 0);       // Outlinecolr
    EXPECT_EQ(shot.At(104 + c.width + 1, 240), 15);  // the report's white client
  }
}

TEST(Configuration, LinesAreReadAsTheyStand) {
  struct Case {
    std::string name;
    std::string ini;
    int desk;
    int title_bar;
  } cases[] = {
      {"defaults", "", 6, 12},
      {"lower-case key ignored", "desktopcolr=2\r\ntitlebarcolr=5\r\n", 6, 12},
      {"last value wins", "DeskTopcolr=2\r\nDeskTopcolr=3\r\n", 3, 12},
      {"other lines ignored", "[colours]\r\n; DeskTopcolr=2\r\n\r\nTitlebarcolr=5\r\n", 6, 5},
      // Lines ended by LF alone are one long line: only its first key counts.
      {"LF-only file, first key", "DeskTopcolr=2\nTitlebarcolr=5\n", 2, 12},
      {"LF-only file, second key", "Titlebarcolr=5\nDeskTopcolr=2\n", 6, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run;
    Configure(run, c.ini);
    const Snapshot shot = StartScreen(run);
    EXPECT_EQ(shot.At(kDeskX, kDeskY), c.desk);
    EXPECT_EQ(shot.At(kTitleFieldX, kTitleFieldY), c.title_bar);
  }
}

TEST(Configuration, WhichFileIsRead) {
  struct Case {
    std::string name;
    bool in_root;
    std::map<std::string, std::string> environment;
    int desk;
  } cases[] = {
      {"current directory wins", true, {{"VEXO", "C:\\VX"}, {"QXININI", "C:\\QX"}}, 2},
      {"VEXO over QXININI", false, {{"VEXO", "C:\\VX"}, {"QXININI", "C:\\QX"}}, 3},
      {"VEXO with a backslash", false, {{"VEXO", "C:\\VX\\"}}, 3},
      {"VEXO without the file", false, {{"VEXO", "C:\\EMPTY"}, {"QXININI", "C:\\QX"}}, 6},
      {"QXININI with a backslash", false, {{"QXININI", "C:\\QX\\"}}, 4},
      {"QXININI without a backslash", false, {{"QXININI", "C:\\QX"}}, 4},
      {"QXININI trimmed", false, {{"QXININI", "  C:\\QX  "}}, 4},
      {"nothing anywhere", false, {}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run;
    if (c.in_root) {
      Configure(run, "DeskTopcolr=2\r\n");
    } else {
      Unconfigure(run);
    }
    run.WriteOnDriveC("VX/VEXO.INI", "DeskTopcolr=3\r\n");
    run.WriteOnDriveC("QX/QXIN.INI", "DeskTopcolr=4\r\n");
    run.WriteOnDriveC("QX/VEXO.INI", "DeskTopcolr=5\r\n");
    std::filesystem::create_directories(run.OwnDriveC() / "EMPTY");
    run.environment = c.environment;
    EXPECT_EQ(StartScreen(run).At(kDeskX, kDeskY), c.desk);
  }
}

TEST(Configuration, DeskTopPicture) {
  struct Case {
    std::string name;
    std::string ini;
    int at_corner;  // inside the 16 x 16 picture
    int beyond;     // right of it
  } cases[] = {
      {"picture", "DeskTopFile=DESK.PCX\r\n", 5, 0},
      {"picture with DOS path", "DeskTopFile=C:\\DESK.PCX\r\n", 5, 0},
      // The space after "=" belongs to the name, which then names no file.
      {"leading space", "DeskTopFile= DESK.PCX\r\n", 6, 6},
      {"no painting at all", "DeskTopFile=DESK.PCX\r\nDeskTopcolr=-1\r\n", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run;
    Configure(run, c.ini);
    run.WriteOnDriveC("DESK.PCX", UniformPcx(16, 16, 5));
    const Snapshot shot = StartScreen(run);
    EXPECT_EQ(shot.At(3, 3), c.at_corner);
    EXPECT_EQ(shot.At(40, 3), c.beyond);
  }
}

TEST(Configuration, AMissingPictureIsOneWarningLineWhateverBytesItsNameHolds) {
  ProgramRun run;
  // A line feed, a NUL and a byte that is not UTF-8 inside the value.
  Configure(run, std::string("DeskTopFile=DESK\ndmpsetup: forged\0\xFF.PCX\r\n", 41));
  const RunResult result = run.Run({kCancel});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err,
            "dmpsetup: cannot read 'DESK'$'\\n''dmpsetup: forged'$'\\000\\377''.PCX': the name leads to no "
            "drive; no desk-top picture is shown\n");
}

TEST(Configuration, IconPathNamesTheReportsIcon) {
  // The report's error icon lies at (124, 204); the report's ground is white.
  auto icon_pixels = [](const Snapshot& shot) {
    int coloured = 0;
    for (int y = 204; y < 236; ++y)
      for (int x = 124; x < 156; ++x) coloured += shot.At(x, y) != 15;
    return coloured;
  };
  ProgramRun shipped;
  const int shipped_icon = icon_pixels(ReportScreen(shipped));
  EXPECT_GT(shipped_icon, 0);

  ProgramRun elsewhere;
  Configure(elsewhere, "IconPath=C:\\MINE\r\n");  // a backslash is appended
  std::filesystem::create_directories(elsewhere.OwnDriveC() / "MINE");
  std::filesystem::copy(elsewhere.OwnDriveC() / "ICON" / "QXEROR.ICN", elsewhere.OwnDriveC() / "MINE");
  EXPECT_EQ(icon_pixels(ReportScreen(elsewhere)), shipped_icon);

  ProgramRun nowhere;
  Configure(nowhere, "IconPath=C:\\NOWHERE\\\r\n");
  EXPECT_EQ(icon_pixels(ReportScreen(nowhere)), 0);
}

TEST(Configuration, MoveSizeCheckDecidesWhetherTheReportMoves) {
  // Dragging the report's title bar 80 pixels down: its top edge moves from
  // 164 to 244, unless title-bar moves are disabled.
  struct Case {
    std::string ini;
    int top;
  } cases[] = {{"", 244}, {"MoveSizeCheck=1\r\n", 164}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    ProgramRun run;
    Configure(run, c.ini);
    run.printer = run.Path("missing/printer.bin").string();
    const RunResult result = run.Run(
        {"key Enter", "move 320 175", "down", "move 320 255", "up", "framebuffer moved.png", "key Enter"});
    EXPECT_EQ(result.status, 1) << result.err;
    // At x 470 the report's top edge is its outline; the other place shows
    // the dialog's client (at 164) or the report's white ground (at 244).
    const Snapshot shot = run.Shot("moved.png");
    EXPECT_EQ(shot.At(470, c.top), 0);
    if (c.top == 164) {
      EXPECT_EQ(shot.At(470, 244), 15);
    } else {
      EXPECT_EQ(shot.At(470, 164), 7);
    }
  }
}

TEST(Configuration, EmptyIconPathEndsTheRunOnTheErrorLine) {
  ProgramRun run;
  Configure(run, "IconPath=\r\n");
  const RunResult result = run.Run({kCancel});
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(result.out, "Error  5  Occured, Program Aborted.\r\n");
  EXPECT_FALSE(run.PrinterFileExists());
}

// A VEXO.INI that is there but cannot be opened: the run says so on
// standard error and the dialog is drawn in the default colours, as it is
// with no file at all.
TEST(Configuration, UnreadableFileLeavesTheDefaultLook) {
  struct Case {
    std::string name;
    std::function<void(ProgramRun&)> plant;
    bool needs_file_permissions;
  } cases[] = {
      {"a directory beside vexo.ini",
       [](ProgramRun& run) {
         Unconfigure(run);
         run.WriteOnDriveC("vexo.ini", "DeskTopcolr=2\r\n");
         std::filesystem::create_directory(run.OwnDriveC() / "VEXO.INI");
       },
       false},
      {"no read permission",
       [](ProgramRun& run) {
         Configure(run, "DeskTopcolr=2\r\n");
         std::filesystem::permissions(run.OwnDriveC() / "VEXO.INI", std::filesystem::perms::none);
       },
       true},
  };
  ProgramRun plain;
  Unconfigure(plain);
  const Snapshot expected = StartScreen(plain);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Permissions bind everyone but the superuser.
    if (c.needs_file_permissions && geteuid() == 0) continue;
    ProgramRun run;
    c.plant(run);
    const RunResult result = run.Run({"framebuffer start.png", kCancel});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("cannot read 'C:"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("VEXO.INI"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("the settings keep their defaults"), std::string::npos) << result.err;

    // GO and Cancel: the face in ControlFacecolr (7) with black captions.
    const Snapshot shot = run.Shot("start.png");
    EXPECT_EQ(shot.At(494, 190), 7);
    EXPECT_EQ(TextMismatch(shot, 516, 196, "GO", 14, 0), "");
    EXPECT_EQ(TextMismatch(shot, 500, 252, "Cancel", 14, 0), "");
    // The whole window as without a file.
    int differing = 0;
    for (int y = 80; y <= 356; ++y)
      for (int x = 64; x <= 584; ++x) differing += shot.At(x, y) != expected.At(x, y);
    EXPECT_EQ(differing, 0);
  }
}

}  // namespace
}  // namespace app_tests
