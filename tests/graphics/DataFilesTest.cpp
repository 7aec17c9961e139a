// The program's data files as the build makes them: the configuration file,
// the font file and the printer picture.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <tuple>
#include <utility>

#include "tests/support/TestKernel.h"

namespace {

// Checks the data files in the directory named by the build, both as raw bytes and through the
// kernel's own loaders. Contents reads the originals for the checks of layout and headers, while
// the fixture copies the same files to the test kernel's drive C, where ReadConfig, LoadSystemFont
// and ShowPicture find them. What the kernel then holds or draws is compared with its defaults,
// its built-in fonts or a plain background.
const std::filesystem::path kData = DMPSETUP_DATA_DIR;

// Binary mode keeps CR LF pairs as they are on every platform. A file that cannot be opened gives
// an empty string, which the callers' count and size checks then reject.
std::string Contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A started kernel whose drive C holds the data files.
class DataFilesTest : public ::testing::Test {
 protected:
  // The copy comes first so that the files are on the drive before the kernel starts. It is
  // recursive because the picture lies in the subdirectory ZORP.
  void SetUp() override {
    std::filesystem::copy(kData, t.drive_c.path(), std::filesystem::copy_options::recursive);
    t.Start();
  }
  testing_support::TestKernel t;
};

TEST_F(DataFilesTest, ConfigFileSetsEveryKeyToItsDefault) {
  const std::string text = Contents(kData / "VEXO.INI");
  std::istringstream lines(text);
  int keys = 0;
  // Splitting at LF leaves the CR at the end of the line, so a blank line has size 1. Every other
  // line that does not start with ';' counts as a key.
  for (std::string line; std::getline(lines, line, '\n');) {
    ASSERT_TRUE(!line.empty() && line.back() == '\r') << "a line without CR LF: " << line;
    if (line.size() > 1 && line[0] != ';') ++keys;
  }
  // The 30 keys match the fields compared below: 20 wide, 5 narrow and 5 paths. A new key needs
  // both this count and one of the lists changed.
  EXPECT_EQ(keys, 30);

  // This must be a copy taken before ReadConfig, because read below refers to the live settings
  // that the call fills in.
  const vexo::Settings defaults = t.k.settings;
  ASSERT_EQ(vexo::ReadConfig(t.k, "VEXO.INI"), 13);
  const vexo::Settings& read = t.k.settings;
  // A pointer to member carries its field's type, so the fields are listed in three arrays, for
  // int32_t, int16_t and std::string.
  const int32_t vexo::Settings::*wide[] = {&vexo::Settings::DeskTopcolr,
                                           &vexo::Settings::Titlebarcolr,
                                           &vexo::Settings::Titlebartextcolr,
                                           &vexo::Settings::InActTitlebarcolr,
                                           &vexo::Settings::InActTitlebartextcolr,
                                           &vexo::Settings::ActDialogBoxcolr,
                                           &vexo::Settings::ActDialogBoxtextcolr,
                                           &vexo::Settings::Controlcolr,
                                           &vexo::Settings::Controltextcolr,
                                           &vexo::Settings::Statuscolr,
                                           &vexo::Settings::Highlightcolr,
                                           &vexo::Settings::Bordercolr,
                                           &vexo::Settings::InActBordercolr,
                                           &vexo::Settings::Outlinecolr,
                                           &vexo::Settings::ChkBoxcolr,
                                           &vexo::Settings::Workspacecolr,
                                           &vexo::Settings::Scrollbarcolr,
                                           &vexo::Settings::PDMenucolr,
                                           &vexo::Settings::PDMenutextcolr,
                                           &vexo::Settings::DoubleClickTime};
  for (auto field : wide) EXPECT_EQ(read.*field, defaults.*field);
  const int16_t vexo::Settings::*narrow[] = {&vexo::Settings::Setpalette, &vexo::Settings::Borderwid,
                                             &vexo::Settings::Mousewait, &vexo::Settings::DefFontNum,
                                             &vexo::Settings::MoveSizeCheck};
  for (auto field : narrow) EXPECT_EQ(read.*field, defaults.*field);
  const std::string vexo::Settings::*paths[] = {&vexo::Settings::TmpPath, &vexo::Settings::IconPath,
                                                &vexo::Settings::HelpPath, &vexo::Settings::DrvPath,
                                                &vexo::Settings::DeskTopFile};
  for (auto field : paths) EXPECT_EQ(read.*field, defaults.*field);
}

TEST_F(DataFilesTest, FontFileHoldsTheBuiltInSetsAndBoldOnes) {
  const std::string font = Contents(kData / "QXSYS.FNT");
  // Asserted first because the checks below read at fixed offsets. The plain and bold 8-row sets
  // start at 0 and 2048, the 14-row ones at 4096 and 7680, and the last ends at 11264.
  ASSERT_EQ(font.size(), vexo::kSystemFontBytes);
  EXPECT_EQ(std::memcmp(font.data(), vexo::kBuiltinFont8x8, 2048), 0);
  EXPECT_EQ(std::memcmp(font.data() + 4096, vexo::kBuiltinFont8x14, 3584), 0);
  for (const auto& [plain, bold, bytes] : {std::tuple{0, 2048, 2048}, std::tuple{4096, 7680, 3584}}) {
    // Counts the bytes that gained pixels. A bold set that merely repeated the plain one would
    // pass the subset check, so more than a quarter must differ: over 512 of 2048 and over 896 of
    // 3584.
    int heavier = 0;
    for (int i = 0; i < bytes; ++i) {
      const uint8_t p = font[plain + i], b = font[bold + i];
      ASSERT_EQ(p & b, p) << "the bold glyph keeps every pixel, byte " << i;
      heavier += p != b;
    }
    EXPECT_GT(heavier, bytes / 4);
  }
  EXPECT_EQ(vexo::LoadSystemFont(t.k, "C:\\"), 13);
}

TEST_F(DataFilesTest, PrinterPictureFillsTheDialogsPictureOnTheClientColour) {
  const std::string pcx = Contents(kData / "ZORP" / "DMP16.PCX");
  ASSERT_GE(pcx.size(), 128u);
  // Joins two bytes, low byte first: 0x08 and 0x01 give 264. The casts keep bytes above 0x7F from
  // turning negative where char is signed.
  auto word = [&](int at) { return uint8_t(pcx[at]) | uint8_t(pcx[at + 1]) << 8; };
  EXPECT_EQ(pcx[2], 1) << "run-length coded";
  EXPECT_EQ(pcx[3], 1) << "one bit a plane";
  EXPECT_EQ(pcx[65], 4) << "four planes";
  // The header stores the first and last column, both inclusive, hence the + 1.
  EXPECT_EQ(word(8) - word(4) + 1, 265);
  EXPECT_EQ(word(10) - word(6) + 1, 217);

  // A uniform background lets the checks below tell drawn pixels from untouched ones.
  vexo::FillBox(t.k, 0, 0, 639, 479, 7);
  std::string name = "C:\\ZORP\\DMP16.PCX";
  ASSERT_EQ(vexo::ShowPicture(t.k, name, 76, 120, 340, 336, -1, 0), 0);
  // The left edge is expected at 72, the multiple of 8 below the 76 passed in; 265 columns from
  // there end at 336.
  for (const auto& [x, y] : {std::pair{72, 120}, {336, 120}, {72, 336}, {336, 336}})
    EXPECT_EQ(t.Pixel(x, y), 7) << "corner " << x << ", " << y;
  int drawn = 0;
  for (int y = 120; y <= 336; ++y)
    for (int x = 72; x <= 336; ++x) drawn += t.Pixel(x, y) != 7;
  EXPECT_GT(drawn, 265 * 217 / 3) << "the printer covers much of the rectangle";
}

}  // namespace
