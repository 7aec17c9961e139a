#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/ArgbRows.h"
#include "platform/Compose.h"

namespace {

using platform::ArgbRows;
using platform::FrameBuffer;
using platform::Rgb6;

// Every row of a page of noise, in a palette of distinct colours, against
// the colour indices of the same row looked up one by one.
TEST(ArgbRowsTest, RowsOfNoiseShowEachPixelsPaletteColour) {
  FrameBuffer frame;
  std::mt19937 random(3);
  for (auto& plane : frame.planes)
    for (auto& byte : plane) byte = static_cast<uint8_t>(random());
  std::array<Rgb6, 16> palette;
  for (int i = 0; i < 16; ++i)
    palette[i] = {static_cast<uint8_t>(i * 4), static_cast<uint8_t>(63 - i),
                  static_cast<uint8_t>(i * 3 % 64)};
  const ArgbRows rows(palette);
  std::vector<uint32_t> best(640), portable(640);
  uint8_t indices[640];
  for (int y = 0; y < 480; ++y) {
    platform::RowIndices(frame, y, indices);
    rows.Convert(frame, y, best.data());
    rows.ConvertPortable(frame, y, portable.data());
    for (int x = 0; x < 640; ++x) {
      const uint32_t want = platform::ArgbColour(palette[indices[x]]);
      ASSERT_EQ(best[x], want) << "(" << x << ", " << y << ")";
      ASSERT_EQ(portable[x], want) << "(" << x << ", " << y << ")";
    }
  }
}

TEST(ArgbRowsTest, ColourIsOpaqueWithEightBitIntensities) {
  EXPECT_EQ(platform::ArgbColour({63, 0, 21}), 0xFFFF0055u);
  EXPECT_EQ(platform::ArgbColour({0, 42, 63}), 0xFF00AAFFu);
}

}  // namespace
