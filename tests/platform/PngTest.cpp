// Palette PNG files: written, then read back with libpng.
#include <gtest/gtest.h>

#include "platform/Png.h"
#include "tests/platform/PngReading.h"
#include "tests/support/TestKernel.h"

namespace {

using platform::IndexImage;
using platform_tests::ReadPalettePng;

// Diagonal stripes of all sixteen colours: each row starts one colour further than the row above,
// so a shifted, swapped or repeated neighbouring row changes the indices. Pixel (15, 0) is 15 and
// (15, 1) is 0.
IndexImage Stripes(int height) {
  IndexImage image;
  image.height = height;
  image.indices.resize(static_cast<size_t>(640) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < 640; ++x)
      image.indices[static_cast<size_t>(y) * 640 + x] = static_cast<uint8_t>((x + y) % 16);
  image.palette = platform::StandardPalette();
  return image;
}

TEST(PalettePng, KeepsEveryIndexAndTheSixteenEntryPalette) {
  testing_support::TempDir dir;
  for (const int height : {480, 350}) {
    SCOPED_TRACE(height);
    IndexImage image = Stripes(height);
    image.palette[1] = {31, 0, 0};
    image.palette[15] = {63, 63, 63};
    // Both heights use the same name, so the second round also shows that an existing file is
    // replaced.
    const std::string file = (dir.path() / "screen.png").string();
    platform::WritePalettePng(file, image);

    const auto read = ReadPalettePng(file);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.width, 640);
    EXPECT_EQ(read.height, height);
    EXPECT_EQ(read.colour_type, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(read.palette_entries, 16);
    // Comparing the whole vectors works because the reader gives one byte a pixel, however the
    // file packs them.
    EXPECT_EQ(read.indices, image.indices);
    // (v << 2) | (v >> 4): 0 -> 0, 21 -> 85, 31 -> 125, 42 -> 170, 63 -> 255.
    EXPECT_EQ(read.palette[0].red, 0);
    EXPECT_EQ(read.palette[1].red, 125);
    EXPECT_EQ(read.palette[1].green, 0);
    EXPECT_EQ(read.palette[6].red, 170);  // brown: 42, 21, 0
    EXPECT_EQ(read.palette[6].green, 85);
    EXPECT_EQ(read.palette[15].blue, 255);
  }
}

// The folder is never created, so opening the file fails. The error must be a std::runtime_error
// whose text contains the path.
TEST(PalettePng, ReportsAFileThatCannotBeWritten) {
  testing_support::TempDir dir;
  const std::string file = (dir.path() / "no-such-folder" / "a.png").string();
  try {
    platform::WritePalettePng(file, Stripes(480));
    // Reached only when the write returned without throwing.
    ADD_FAILURE() << "written";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find(file), std::string::npos) << error.what();
  }
}

}  // namespace
