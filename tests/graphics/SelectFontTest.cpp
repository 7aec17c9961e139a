// Character-set selection with its fall-backs, and the system font file.
#include <gtest/gtest.h>

#include <string>

#include "kernel/Kernel.h"
#include "tests/graphics/DrawingFixture.h"

namespace {

using testing_support::DrawingTest;

// Each test compares what SelectFont leaves in the settings and in the kernel's font with the set
// it should have chosen. The font file is written to the test machine's drive C.
class CharacterSetSelection : public DrawingTest {
 protected:
  // A font file whose byte i is (i * 7 + 1) mod 256, cut to `size` bytes.
  void WriteFontFile(const std::string& relative, size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + 1) % 256);
    t->drive_c.Write(relative, bytes);
  }
  static uint8_t FileByte(size_t i) { return static_cast<uint8_t>((i * 7 + 1) % 256); }

  void ExpectSet(int16_t n, int16_t font_num, int16_t height, int16_t underline, const uint8_t* glyphs) {
    SCOPED_TRACE(testing::Message() << "SelectFont " << n);
    const int16_t argument = n;
    EXPECT_EQ(vexo::SelectFont(k(), n), 0);
    // Catches a call that writes the number of the fall-back set into its own argument.
    EXPECT_EQ(n, argument);
    const vexo::Settings& s = k().settings;
    EXPECT_EQ(s.FontNum, font_num);
    EXPECT_EQ(s.CharWidth, 8);
    EXPECT_EQ(s.CharHeight, height);
    EXPECT_EQ(s.UnderlineRow, underline);
    // This compares addresses, not glyph bytes. The file's pattern repeats every 256 bytes and the
    // sets begin at multiples of 256, so their bytes alone could not tell one set from another.
    EXPECT_EQ(k().font.glyphs, glyphs);
    EXPECT_EQ(k().font.height, height);
  }
};

TEST_F(CharacterSetSelection, BuiltInSetsAndFallBacksWithoutTheFile) {
  ASSERT_EQ(k().settings.FontLoaded, 0);
  ExpectSet(0, 0, 16, 13, vexo::kBuiltinFont8x16);
  // Numbers outside 0 to 6 select the same set as 0.
  ExpectSet(7, 0, 16, 13, vexo::kBuiltinFont8x16);
  ExpectSet(-1, 0, 16, 13, vexo::kBuiltinFont8x16);
  ExpectSet(1, 1, 14, 12, vexo::kBuiltinFont8x14);
  ExpectSet(2, 1, 14, 12, vexo::kBuiltinFont8x14);
  ExpectSet(3, 1, 14, 12, vexo::kBuiltinFont8x14);
  ExpectSet(4, 4, 8, 8, vexo::kBuiltinFont8x8);
  ExpectSet(5, 4, 8, 8, vexo::kBuiltinFont8x8);
  ExpectSet(6, 4, 8, 8, vexo::kBuiltinFont8x8);
  EXPECT_TRUE(PointerShown());
}

TEST_F(CharacterSetSelection, SetZeroInMode9IsTheBuiltIn8x14) {
  StartScreen(9);
  ExpectSet(0, 1, 14, 12, vexo::kBuiltinFont8x14);
  ExpectSet(7, 1, 14, 12, vexo::kBuiltinFont8x14);
}

TEST_F(CharacterSetSelection, KernelSetsOnceTheFileIsLoaded) {
  WriteFontFile("QXSYS.FNT", vexo::kSystemFontBytes);
  // Having the file on the drive changes nothing until LoadSystemFont has read it.
  ExpectSet(5, 4, 8, 8, vexo::kBuiltinFont8x8);
  ASSERT_EQ(vexo::LoadSystemFont(k(), "C:\\"), 13);
  EXPECT_EQ(k().settings.FontLoaded, -1);
  // Taken only after loading, because filling the vector can move its storage.
  const uint8_t* table = k().settings.SystemFontTable.data();
  ExpectSet(5, 5, 8, 8, table);
  // A set holds 256 glyphs of one byte per row. Sets 5 and 6 take 256 * 8 = 2048 bytes each, so
  // set 2 begins at 4096; it takes 256 * 14 = 3584, so set 3 begins at 7680 and ends at byte
  // 11263.
  ExpectSet(6, 6, 8, 8, table + 2048);
  ExpectSet(2, 2, 14, 12, table + 4096);
  ExpectSet(3, 3, 14, 12, table + 7680);
  ExpectSet(1, 1, 14, 12, vexo::kBuiltinFont8x14);
  ExpectSet(4, 4, 8, 8, vexo::kBuiltinFont8x8);
  ExpectSet(0, 0, 16, 13, vexo::kBuiltinFont8x16);
  for (size_t i : {size_t{0}, size_t{2047}, size_t{11263}}) EXPECT_EQ(table[i], FileByte(i)) << i;

  // Text draws with the kernel set: its glyph of 'A' is bytes 65 * 8 on.
  vexo::SelectFont(k(), 5);
  int16_t hot_key = 0;
  vexo::DrawTextInCells(k(), 1, 0, "A", hot_key, 15);
  // The glyph's first byte is number 520: (520 * 7 + 1) mod 256 = 57, binary 00111001, so pixels
  // 2, 3, 4 and 7 of the top row are lit.
  for (int row = 0; row < 8; ++row)
    for (int bit = 0; bit < 8; ++bit)
      EXPECT_EQ(Pixel(bit, row), (FileByte(65 * 8 + row) >> (7 - bit)) & 1 ? 15 : 0) << bit << "," << row;
}

TEST_F(CharacterSetSelection, FontFileFoundWithOrWithoutTheBackslash) {
  WriteFontFile("VEXO/QXSYS.FNT", vexo::kSystemFontBytes);
  for (const char* directory : {"C:\\VEXO\\", "C:\\VEXO", "  C:\\VEXO\\ ", "\\vexo"}) {
    // Cleared in each round, so that the -1 below must come from this call and not from the round
    // before.
    k().settings.FontLoaded = 0;
    EXPECT_EQ(vexo::LoadSystemFont(k(), directory), 13) << directory;
    EXPECT_EQ(k().settings.FontLoaded, -1) << directory;
  }
  // A failed load also clears the flag left by the last good one, and set 2 falls back to set 1
  // again.
  EXPECT_EQ(vexo::LoadSystemFont(k(), "C:\\NOWHERE"), 0);
  EXPECT_EQ(k().settings.FontLoaded, 0);
  ExpectSet(2, 1, 14, 12, vexo::kBuiltinFont8x14);
}

TEST_F(CharacterSetSelection, ShortFontFileLeavesTheRestBlank) {
  // The file ends inside set 6, which begins at 2048. Set 3 lies wholly in the blank part and is
  // still selected, not replaced by a built-in set.
  WriteFontFile("QXSYS.FNT", 3000);
  ASSERT_EQ(vexo::LoadSystemFont(k(), "C:\\"), 13);
  const std::vector<uint8_t>& table = k().settings.SystemFontTable;
  ASSERT_GE(table.size(), size_t(vexo::kSystemFontBytes));
  EXPECT_EQ(table[2999], FileByte(2999));
  for (size_t i = 3000; i < size_t(vexo::kSystemFontBytes); ++i) ASSERT_EQ(table[i], 0) << i;
  ExpectSet(3, 3, 14, 12, table.data() + 7680);
}

}  // namespace
