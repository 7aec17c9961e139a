// The built-in code page 437 sets: a few glyphs against their known shapes,
// among them the three that the 8 x 14 and 8 x 8 sets take from the ISO
// 8859-1 fonts (cent, yen, right guillemet).
#include <gtest/gtest.h>

#include <string>

#include "kernel/startup/Startup.h"

namespace {

// Checks glyphs in the kernel's 8 x 8, 8 x 14 and 8 x 16 fonts against pictures drawn in the
// source. An entry's height selects the font through SetOfHeight, its code selects the glyph, and
// Picture turns the glyph's bytes into the same '#' and '.' text for comparison. A second test
// needs no pictures: it checks two codes byte by byte in all three fonts. The fonts are only read,
// so the tests do not depend on each other's order.
struct KnownGlyph {
  int height;
  int code;
  const char* name;
  // The adjacent literals join into one string without line breaks, so an entry holds height * 8
  // characters: 64, 112 or 128. A row left out makes the lengths differ and the comparison fail.
  const char* picture;  // height rows of 8 pixels, '#' set
};

const KnownGlyph kKnownGlyphs[] = {
    {8, 0x01, "smiley",
     ".######."
     "#......#"
     "#.#..#.#"
     "#......#"
     "#.####.#"
     "#..##..#"
     "#......#"
     ".######."},
    {8, 0xC9, "double box corner",
     "........"
     "........"
     "..######"
     "..##...."
     "..##.###"
     "..##.##."
     "..##.##."
     "..##.##."},
    {8, 0xE0, "alpha",
     "........"
     "........"
     ".###.##."
     "##.###.."
     "##..#..."
     "##.###.."
     ".###.##."
     "........"},
    {8, 0x9B, "cent",
     "...##..."
     "...##..."
     ".######."
     "##......"
     "##......"
     ".######."
     "...##..."
     "...##..."},
    {8, 0x9D, "yen",
     ".##..##."
     ".##..##."
     "..####.."
     ".######."
     "...##..."
     ".######."
     "...##..."
     "...##..."},
    {8, 0xAF, "right guillemet",
     "........"
     "##..##.."
     ".##..##."
     "..##..##"
     ".##..##."
     "##..##.."
     "........"
     "........"},
    {14, 0x01, "smiley",
     "........"
     "........"
     "........"
     ".######."
     "#......#"
     "#.#..#.#"
     "#......#"
     "#......#"
     "#.####.#"
     "#..##..#"
     "#......#"
     ".######."
     "........"
     "........"},
    {14, 0xC9, "double box corner",
     "........"
     "........"
     "........"
     "........"
     "........"
     "..######"
     "..##...."
     "..##.###"
     "..##.##."
     "..##.##."
     "..##.##."
     "..##.##."
     "..##.##."
     "..##.##."},
    {14, 0xE0, "alpha",
     "........"
     "........"
     "........"
     "........"
     "........"
     "........"
     ".###.##."
     "##.###.."
     "##.##..."
     "##.##..."
     "##.###.."
     ".###.##."
     "........"
     "........"},
    {14, 0x9B, "cent",
     "........"
     "........"
     "...##..."
     "...##..."
     ".#####.."
     "##...##."
     "##......"
     "##......"
     "##...##."
     ".#####.."
     "...##..."
     "...##..."
     "........"
     "........"},
    {14, 0x9D, "yen",
     "........"
     "........"
     "........"
     ".##..##."
     ".##..##."
     "..####.."
     "...##..."
     ".######."
     "...##..."
     ".######."
     "...##..."
     "...##..."
     "........"
     "........"},
    {14, 0xAF, "right guillemet",
     "........"
     "........"
     "........"
     "........"
     "........"
     "##.##..."
     ".##.##.."
     "..##.##."
     ".##.##.."
     "##.##..."
     "........"
     "........"
     "........"
     "........"},
    {16, 0x01, "smiley",
     "........"
     "........"
     ".######."
     "#......#"
     "#.#..#.#"
     "#......#"
     "#......#"
     "#.####.#"
     "#..##..#"
     "#......#"
     "#......#"
     ".######."
     "........"
     "........"
     "........"
     "........"},
    {16, 0xC9, "double box corner",
     "........"
     "........"
     "........"
     "........"
     "........"
     "..######"
     "..##...."
     "..##.###"
     "..##.##."
     "..##.##."
     "..##.##."
     "..##.##."
     "..##.##."
     "..##.##."
     "..##.##."
     "..##.##."},
    {16, 0xE0, "alpha",
     "........"
     "........"
     "........"
     "........"
     "........"
     ".###.##."
     "##.###.."
     "##.##..."
     "##.##..."
     "##.##..."
     "##.###.."
     ".###.##."
     "........"
     "........"
     "........"
     "........"},
};

// Heights other than 8 and 14 fall through to the 16-row set, so a mistyped height in the table
// would be read from the wrong font. The caller gets a pointer into the shared table and must not
// free it.
const uint8_t* SetOfHeight(int height) {
  return height == 8 ? vexo::kBuiltinFont8x8 : height == 14 ? vexo::kBuiltinFont8x14 : vexo::kBuiltinFont8x16;
}

// Reads one byte a row, height bytes in all, with bit 7 as the leftmost pixel: 0x7E becomes
// ".######.".
std::string Picture(const uint8_t* glyph, int height) {
  std::string picture;
  for (int row = 0; row < height; ++row)
    for (int bit = 7; bit >= 0; --bit) picture += (glyph[row] >> bit) & 1 ? '#' : '.';
  return picture;
}

TEST(BuiltinCharacterSets, GlyphsHaveTheirKnownShapes) {
  for (const KnownGlyph& known : kKnownGlyphs) {
    SCOPED_TRACE(std::to_string(known.height) + " rows, " + known.name);
    // Glyphs lie in code order, height bytes apiece, so 0xC9 in the 14-row set starts at byte 201
    // * 14 = 2814. The left side is a std::string, so the text is compared, not the addresses.
    EXPECT_EQ(Picture(SetOfHeight(known.height) + known.code * known.height, known.height), known.picture);
  }
}

TEST(BuiltinCharacterSets, SpaceIsBlankAndFullBlockIsSolid) {
  for (int height : {8, 14, 16}) {
    const uint8_t* set = SetOfHeight(height);
    for (int row = 0; row < height; ++row) {
      // With 16 rows the space takes bytes 512 to 527 and 0xDB takes bytes 3504 to 3519. The
      // height is streamed because a failure would not otherwise tell which set it came from.
      EXPECT_EQ(set[0x20 * height + row], 0x00) << height;
      EXPECT_EQ(set[0xDB * height + row], 0xFF) << height;
    }
  }
}

}  // namespace
