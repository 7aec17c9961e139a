/*
 * Writes small INI texts to a test kernel's drive C, has vexo::ReadConfig parse them and compares
 * the settings that come out. The tests go through Read, which puts each text in one reused file,
 * and then look at the kernel's live settings through s(). Several reads share one kernel inside a
 * test, so the loops count on ReadConfig starting from the defaults each time. A good file returns
 * 13 here whether or not its keys were recognised; a number out of range or an empty IconPath
 * comes out as a vexo::RuntimeError instead.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/TestKernel.h"

namespace {

using testing_support::TestKernel;

class ConfigFile : public ::testing::Test {
 protected:
  // A new fixture is built for each test, so settings and palette changes do not pass from one
  // test to the next.
  void SetUp() override { tk.Start(); }
  // Writes C:\TEST.INI and reads it.
  int16_t Read(std::string_view contents) {
    tk.drive_c.Write("TEST.INI", contents);
    return vexo::ReadConfig(tk.k, "C:\\TEST.INI");
  }
  const vexo::Settings& s() const { return tk.k.settings; }

  TestKernel tk;
};

struct LineCase {
  const char* file;
  // A pointer to a data member works here as a getter; the int32_t result lets settings of
  // different integer types share one table.
  std::function<int32_t(const vexo::Settings&)> field;
  int32_t expected;
};

TEST_F(ConfigFile, KeysTakeTheirValuesWithTheirClamps) {
  // Borderwid is 3 by default, so an expected 3 means the line was ignored. Its value is held to 2
  // through 8: 1 gives 2, 20 gives 8 and 5 stays.
  const LineCase cases[] = {
      {"Borderwid=1\r\n", &vexo::Settings::Borderwid, 2},
      {"Borderwid=20\r\n", &vexo::Settings::Borderwid, 8},
      {"Borderwid=5\r\n", &vexo::Settings::Borderwid, 5},
      {"Mousewait=-5\r\n", &vexo::Settings::Mousewait, 0},
      {"Mousewait=17\r\n", &vexo::Settings::Mousewait, 16},
      {"DoubleClickTime=100\r\n", &vexo::Settings::DoubleClickTime, 32},
      {"DoubleClickTime=-1\r\n", &vexo::Settings::DoubleClickTime, 0},
      {"Setpalette=1\r\n", &vexo::Settings::Setpalette, 0},
      {"Setpalette=-1\r\n", &vexo::Settings::Setpalette, -1},
      {"InActBordercolr=9\r\n", &vexo::Settings::InActBordercolr, 9},
      {"Highlightcolr=3855\r\n", &vexo::Settings::Highlightcolr, 3855},
      {"Titlebarcolr=-1\r\n", &vexo::Settings::Titlebarcolr, -1},
      {"MoveSizeCheck=7\r\n", &vexo::Settings::MoveSizeCheck, 7},
      // The line is trimmed of blanks and NULs at both ends.
      {"  Borderwid=5  \r\n", &vexo::Settings::Borderwid, 5},
      // The key matches letter for letter, "=" included.
      {"borderwid=5\r\n", &vexo::Settings::Borderwid, 3},
      {"Borderwid =5\r\n", &vexo::Settings::Borderwid, 3},
      {"[Kernel]\r\n; Borderwid=5\r\n", &vexo::Settings::Borderwid, 3},
      // Tabs are not trimmed.
      {"\tBorderwid=5\r\n", &vexo::Settings::Borderwid, 3},
      // The last value wins.
      {"Borderwid=4\r\nBorderwid=6\r\n", &vexo::Settings::Borderwid, 6},
      // ActDialogBoxcolr carries over into the text background.
      {"ActDialogBoxcolr=3\r\n", &vexo::Settings::TextBackcolr, 3},
      {"ActDialogBoxtextcolr=9\r\n", &vexo::Settings::TextForecolr, 9},
  };
  for (const LineCase& c : cases) {
    ASSERT_EQ(Read(c.file), 13) << c.file;
    EXPECT_EQ(c.field(s()), c.expected) << c.file;
  }
}

TEST_F(ConfigFile, NulTrimming) {
  // The length is given because the text starts with a NUL, at which a plain C string would end
  // and leave the file empty.
  ASSERT_EQ(Read(std::string("\0 Borderwid=5 \0\r\n", 17)), 13);
  EXPECT_EQ(s().Borderwid, 5);
}

TEST_F(ConfigFile, NumbersAreReadAndRoundedHalfToEven) {
  // Halves go to the even neighbour (2.5 gives 2, 3.5 gives 4), reading stops at the first
  // character that cannot continue the number (12abc gives 12, 1e+ gives 1), and text without a
  // number gives 0. MoveSizeCheck serves here because it is not clamped.
  const std::pair<const char*, int16_t> cases[] = {
      {"2.5", 2},         {"3.5", 4},    {"-2.5", -2},
      {"   6", 6},        {"+6", 6},     {"1E1", 10},
      {"25e-1", 2},       {"1e", 1},     {"1e+", 1},
      {".5", 0},          {"1.5", 2},    {"7 8", 7},
      {"12abc", 12},      {"abc", 0},    {"", 0},
      {"-", 0},           {".", 0},      {"32767.4", 32767},
      {"-32768", -32768}, {"1e-999", 0}, {"0.0000000000000000000000000001e30", 100},
      // Fifteen digits and sixteen, on both sides of the quick whole numbers.
      {"000000000000017", 17}, {"-0000000000000017", -17},
  };
  for (const auto& [text, expected] : cases) {
    ASSERT_EQ(Read(std::string("MoveSizeCheck=") + text + "\r\n"), 13) << text;
    EXPECT_EQ(s().MoveSizeCheck, expected) << text;
  }
}

TEST_F(ConfigFile, ANumberTooLargeForItsSettingIsAnOverflow) {
  // 32767.5 rounds to the even 32768 and so overflows, while 32767.4 in the test above still fits.
  // Borderwid=40000 fails rather than becoming 8, so the range check comes before the clamp, and
  // 65535 does not wrap round to -1.
  const char* cases[] = {"MoveSizeCheck=32768",   "MoveSizeCheck=-32769",   "Borderwid=40000",
                         "MoveSizeCheck=32767.5", "DeskTopcolr=2147483648", "DeskTopcolr=1e999",
                         "Setpalette=65535"};
  for (const char* line : cases) {
    try {
      Read(std::string(line) + "\r\n");
      ADD_FAILURE() << line << " was accepted";
    } catch (const vexo::RuntimeError& error) {
      EXPECT_EQ(error.number, vexo::kOverflow) << line;
    }
  }
  ASSERT_EQ(Read("DeskTopcolr=-2147483648\r\n"), 13);
  EXPECT_EQ(s().DeskTopcolr, INT32_MIN);
}

TEST_F(ConfigFile, TextValuesAreKeptAsWritten) {
  ASSERT_EQ(Read("TmpPath=D:\\TMP\r\nHelpPath= H \r\nDrvPath=DRV\r\nDeskTopFile= ZORP\\DMP16.PCX\r\n"), 13);
  EXPECT_EQ(s().TmpPath, "D:\\TMP");
  // Only the line's ends are trimmed: blanks after "=" stay.
  EXPECT_EQ(s().HelpPath, " H");
  EXPECT_EQ(s().DrvPath, "DRV");
  EXPECT_EQ(s().DeskTopFile, " ZORP\\DMP16.PCX");
}

TEST_F(ConfigFile, IconPathEndsInABackslashUnlessItNamesADrive) {
  // A colon spares the value only at its end: D: stays as it is, but C:\ICONS still gets its
  // backslash.
  const std::pair<const char*, const char*> cases[] = {
      {"D:", "D:"}, {"PICS\\", "PICS\\"}, {"PICS", "PICS\\"}, {"C:\\ICONS", "C:\\ICONS\\"}};
  for (const auto& [value, expected] : cases) {
    ASSERT_EQ(Read(std::string("IconPath=") + value + "\r\n"), 13);
    EXPECT_EQ(s().IconPath, expected) << value;
  }
}

TEST_F(ConfigFile, AnEmptyIconPathIsAnIllegalFunctionCall) {
  try {
    Read("IconPath=\r\n");
    FAIL() << "an empty IconPath was accepted";
  } catch (const vexo::RuntimeError& error) {
    EXPECT_EQ(error.number, vexo::kIllegalFunctionCall);
  }
  // The file was closed on the way out: it can be deleted and written again.
  EXPECT_EQ(Read("Borderwid=4\r\n"), 13);
  EXPECT_EQ(s().Borderwid, 4);
}

TEST_F(ConfigFile, LineFeedOnlyFileIsReadIn255BytePieces) {
  // One piece: only the key at the very start takes effect, and its value
  // runs on to the end of the piece.
  ASSERT_EQ(Read("TmpPath=X\nBorderwid=5\nMousewait=2\n"), 13);
  EXPECT_EQ(s().TmpPath, "X\nBorderwid=5\nMousewait=2\n");
  EXPECT_EQ(s().Borderwid, 3);
  EXPECT_EQ(s().Mousewait, 8);

  // The value here is the rest of the piece, and the number in it ends at the line feed, which
  // leaves 5.
  ASSERT_EQ(Read("Borderwid=5\nMousewait=2\n"), 13);
  EXPECT_EQ(s().Borderwid, 5);
  EXPECT_EQ(s().Mousewait, 8);
}

TEST_F(ConfigFile, LongLineContinuesAsALineOfItsOwn) {
  // The 255 x's fill the first piece exactly, so the key stands at the start of the second.
  ASSERT_EQ(Read(std::string(255, 'x') + "Borderwid=5\r\n"), 13);
  EXPECT_EQ(s().Borderwid, 5);

  // The key and its "=" take 8 of the piece's 255 bytes, leaving 247 a's; the other 53 form a
  // piece that matches no key.
  ASSERT_EQ(Read("TmpPath=" + std::string(300, 'a') + "\r\n"), 13);
  EXPECT_EQ(s().TmpPath, std::string(255 - 8, 'a'));
}

TEST_F(ConfigFile, CtrlZAtTheEndOfALineIsDropped) {
  ASSERT_EQ(Read("Borderwid=4\r\nTmpPath=T\x1a"), 13);
  EXPECT_EQ(s().Borderwid, 4);
  EXPECT_EQ(s().TmpPath, "T");
}

TEST_F(ConfigFile, EmptyFileKeepsTheDefaultsAndStillSetsThePalette) {
  ASSERT_EQ(Read(""), 13);
  EXPECT_EQ(s().Borderwid, 3);
  EXPECT_EQ(s().Titlebarcolr, 12);
  EXPECT_EQ(s().ColrDarkYellow, 3);
  EXPECT_EQ(tk.machine.PaletteRegister(3), (platform::Rgb6{31, 31, 0}));
}

TEST_F(ConfigFile, SetpaletteZeroKeepsTheStandardPaletteAndNumbers) {
  // Clears any palette set earlier, so the last check shows that this read left the register
  // alone.
  tk.machine.SetMode(12);  // the mode set brings back the standard palette
  ASSERT_EQ(Read("Setpalette=0\r\n"), 13);
  EXPECT_EQ(s().ColrDarkYellow, 12);
  EXPECT_EQ(s().ColrRed, 4);
  EXPECT_EQ(s().ControlFacecolr, 7);
  EXPECT_EQ(tk.machine.PaletteRegister(3), platform::StandardPaletteColour(3));
}

TEST_F(ConfigFile, ValuesAreReadAgainFromTheirDefaults) {
  // The second file names neither key, so both must fall back instead of keeping 5 and X.PCX.
  ASSERT_EQ(Read("Borderwid=5\r\nDeskTopFile=X.PCX\r\n"), 13);
  ASSERT_EQ(Read("Mousewait=1\r\n"), 13);
  EXPECT_EQ(s().Borderwid, 3);
  EXPECT_EQ(s().DeskTopFile, "");
}

TEST_F(ConfigFile, DefFontNumSelectsTheCharacterSetAtOnce) {
  ASSERT_EQ(Read("DefFontNum=4\r\n"), 13);
  EXPECT_EQ(s().DefFontNum, 4);
  EXPECT_EQ(s().FontNum, 4);
  EXPECT_EQ(s().CharHeight, 8);
}

}  // namespace
