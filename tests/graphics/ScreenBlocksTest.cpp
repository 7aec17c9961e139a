// Screen blocks: the byte layout, round trips with every action, the
// refusal of a block off the screen, and the latched copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "kernel/Kernel.h"
#include "tests/graphics/DrawingFixture.h"

namespace {

using testing_support::DrawingTest;

// Gives every test a screen whose top left 400 x 100 pixels hold a known pattern. Stored computes
// the colour of any of these pixels again, so a moved block can be checked against where it came
// from without keeping a copy of the screen.
class ScreenBlocks : public DrawingTest {
 protected:
  void SetUp() override {
    // The base class has to set up the kernel and its screen before pixels can be set.
    DrawingTest::SetUp();
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 400; ++x) vexo::SetPixel(k(), x, y, Stored(x, y));
  }
  static int Stored(int x, int y) { return (x * 3 + y * 5) % 16; }
};

TEST_F(ScreenBlocks, SavedBlockHasTheByteLayout) {
  // Colour 1 lives in plane 0 alone and colour 8 in plane 3 alone, so each marked pixel shows
  // which byte of the block belongs to which plane.
  vexo::SetPixel(k(), 13, 20, 1);
  vexo::SetPixel(k(), 22, 21, 8);
  vexo::ScreenBlock block;
  // The corners are given in reverse; the block must still be columns 13 to 22 and rows 20 to 21,
  // with (13, 20) as its first pixel.
  vexo::SaveScreenBlock(k(), 22, 21, 13, 20, block);
  // A 4-byte header, then four planes of two bytes for each of two rows: 20 bytes. A row takes 8
  // bytes, which is the 8 in the offsets below.
  ASSERT_EQ(block.size(), 4u + 4 * 2 * 2);
  EXPECT_EQ(block[0] | block[1] << 8, 10);
  EXPECT_EQ(block[2] | block[3] << 8, 2);
  // Row 0, plane 0, first byte, leftmost pixel: (13, 20) colour 1.
  EXPECT_EQ(block[4] & 0x80, 0x80);
  for (int plane = 1; plane < 4; ++plane) EXPECT_EQ(block[4 + plane * 2] & 0x80, 0) << plane;
  // Row 1, plane 3, second byte, pixel 9: (22, 21) colour 8.
  EXPECT_EQ(block[4 + 8 + 3 * 2 + 1] & 0x40, 0x40);
  for (int plane = 0; plane < 3; ++plane) EXPECT_EQ(block[4 + 8 + plane * 2 + 1] & 0x40, 0) << plane;
  EXPECT_TRUE(PointerShown());
}

TEST_F(ScreenBlocks, ActionsCombineTheBlockWithTheScreen) {
  vexo::ScreenBlock block;
  vexo::SaveScreenBlock(k(), 13, 20, 62, 40, block);
  auto before = vexo::Frame(k()).planes;
  vexo::PutScreenBlock(k(), 13, 20, block, 0);
  EXPECT_EQ(vexo::Frame(k()).planes, before) << "copy at the same place";
  // Action 4 XORs the block with the very pixels it was saved from, so all of it turns to 0 while
  // the neighbours at columns 12 and 63 keep their colours.
  vexo::PutScreenBlock(k(), 13, 20, block, 4);
  EXPECT_EQ(Pixel(13, 20), 0);
  EXPECT_EQ(Pixel(62, 40), 0);
  EXPECT_EQ(Pixel(12, 20), Stored(12, 20));
  EXPECT_EQ(Pixel(63, 40), Stored(63, 40));
  vexo::PutScreenBlock(k(), 13, 20, block, 4);
  EXPECT_EQ(vexo::Frame(k()).planes, before) << "a second XOR restores";

  struct Case {
    int16_t action;
    int (*expected)(int stored, int screen);
  };
  // Each entry works out the colour expected from the stored and the screen pixel; 15 - s is s
  // with its four bits inverted.
  const Case cases[] = {{0, [](int s, int) { return s; }},
                        {1, [](int s, int) { return 15 - s; }},
                        {2, [](int s, int d) { return s & d; }},
                        {3, [](int s, int d) { return s | d; }},
                        {4, [](int s, int d) { return s ^ d; }}};
  for (const Case& c : cases) {
    // Put at another x and byte phase, over the pattern already there.
    vexo::PutScreenBlock(k(), 13, 20, block, 0);
    vexo::PutScreenBlock(k(), 301, 50, block, 0);
    vexo::PutScreenBlock(k(), 301, 50, block, 0);
    vexo::FillBox(k(), 290, 45, 370, 75, 0);
    for (int y = 50; y <= 70; ++y)
      for (int x = 300; x <= 352; ++x) vexo::SetPixel(k(), x, y, (x + 2 * y) % 16);
    // The ground now holds (x + 2 * y) % 16, a pattern unlike the block's own, so a combining
    // action cannot pass by copying or by doing nothing.
    vexo::PutScreenBlock(k(), 301, 50, block, c.action);
    for (int y = 50; y <= 70; ++y)
      for (int x = 300; x <= 352; ++x) {
        const int screen = (x + 2 * y) % 16;
        // The block is 50 pixels wide and covers columns 301 to 350; columns 300, 351 and 352 are
        // checked to keep the ground pattern.
        const bool inside = x >= 301 && x <= 350;
        ASSERT_EQ(Pixel(x, y), inside ? c.expected(Stored(x - 301 + 13, y - 50 + 20), screen) : screen)
            << "action " << c.action << " at " << x << "," << y;
      }
  }
  auto now = vexo::Frame(k()).planes;
  // 5 is the first number past the five actions; it is ignored without an error and without any
  // change to the planes.
  vexo::PutScreenBlock(k(), 301, 50, block, 5);
  EXPECT_EQ(vexo::Frame(k()).planes, now) << "other actions draw nothing";
  EXPECT_TRUE(PointerShown());
}

TEST_F(ScreenBlocks, WideBlocksMoveAtEveryBytePhase) {
  for (int from = 0; from < 8; ++from)
    for (int to : {0, 3, 7}) {
      vexo::ScreenBlock block;
      // 170 pixels are 21 whole bytes and two pixels more, so the last byte is only partly used
      // and the bits have to shift whenever the two phases differ.
      vexo::SaveScreenBlock(k(), 8 + from, 4, 8 + from + 169, 6, block);
      vexo::FillBox(k(), 0, 200, 639, 210, 0);
      vexo::PutScreenBlock(k(), 400 + to, 205, block, 0);
      for (int y = 0; y < 3; ++y)
        for (int x = 399; x <= 400 + to + 170; ++x) {
          // The columns from 399 up to the block's start and the one just after its end must stay
          // 0, so bits that leak from a partly used byte are found.
          const bool inside = x >= 400 + to && x < 400 + to + 170;
          ASSERT_EQ(Pixel(x, 205 + y), inside ? Stored(x - 400 - to + 8 + from, 4 + y) : 0)
              << "from phase " << from << " to phase " << to << " at " << x;
        }
    }
}

TEST_F(ScreenBlocks, BlockNotWhollyOnTheScreenRaisesError5) {
  vexo::ScreenBlock block;
  vexo::SaveScreenBlock(k(), 0, 0, 9, 9, block);
  vexo::FillBox(k(), 0, 0, 639, 479, 7);
  auto before = vexo::Frame(k()).planes;
  // The block is 10 x 10, so x 631 ends at column 640 and y 471 at row 480, each one too far; the
  // other two start one pixel before the screen.
  for (auto [x, y] : {std::pair{631, 0}, {0, 471}, {-1, 0}, {0, -1}}) {
    try {
      vexo::PutScreenBlock(k(), x, y, block, 0);
      // Reached only when the call returns normally; without it a missing error would go
      // unnoticed.
      ADD_FAILURE() << "no error at " << x << "," << y;
    } catch (const vexo::RuntimeError& e) {
      EXPECT_EQ(e.number, 5);
    }
  }
  // With its last byte gone the block no longer matches its own width and height, and that raises
  // an error even at a place where it would fit.
  vexo::ScreenBlock truncated(block.begin(), block.end() - 1);
  EXPECT_THROW(vexo::PutScreenBlock(k(), 0, 0, truncated, 0), vexo::RuntimeError);
  // The planes are unchanged after all the failures, so a refused block must not be drawn even in
  // part.
  EXPECT_EQ(vexo::Frame(k()).planes, before);
  EXPECT_TRUE(PointerShown());
  vexo::PutScreenBlock(k(), 630, 470, block, 0);
  EXPECT_EQ(Pixel(639, 479), Stored(9, 9)) << "the last place that fits";
}

TEST_F(ScreenBlocks, SavingPastTheEdgeReadsZeros) {
  vexo::FillBox(k(), 0, 0, 639, 479, 5);
  vexo::ScreenBlock block;
  // Only columns 635 to 639 and rows 475 to 479 exist, so the saved 10 x 10 block has real pixels
  // in its top left 5 x 5 and zeros elsewhere.
  vexo::SaveScreenBlock(k(), 635, 475, 644, 484, block);
  vexo::FillBox(k(), 0, 0, 639, 479, 0);
  vexo::PutScreenBlock(k(), 0, 0, block, 0);
  EXPECT_EQ(Pixel(4, 4), 5);
  EXPECT_EQ(Pixel(5, 4), 0);
  EXPECT_EQ(Pixel(4, 5), 0);
}

TEST_F(ScreenBlocks, LatchedCopyMovesWholeBytesThroughTheStore) {
  auto& frame = vexo::Frame(k());
  auto before = frame.planes;
  // Column and width count bytes, not pixels. Direction 0 copies from the screen to the store,
  // where rows lie packed 5 bytes apart instead of 80.
  vexo::CopyBlockLatched(k(), 2, 10, 5, 30, vexo::kStagingOffset, 0);
  for (int plane = 0; plane < 4; ++plane)
    for (int r = 0; r < 30; ++r)
      for (int b = 0; b < 5; ++b)
        ASSERT_EQ(frame.planes[plane][vexo::kStagingOffset + r * 5 + b],
                  before[plane][(10 + r) * 80 + 2 + b]);
  vexo::FillBox(k(), 0, 0, 639, 479, 0);
  // Direction 1 copies back from the store, which the clearing of the screen must have left alone.
  // Bytes 2 to 6 of a row are pixels 16 to 55.
  vexo::CopyBlockLatched(k(), 2, 10, 5, 30, vexo::kStagingOffset, 1);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x)
      ASSERT_EQ(Pixel(x, y), x >= 16 && x < 56 && y >= 10 && y < 40 ? Stored(x, y) : 0) << x << "," << y;

  // Kept inside the row and the planes.
  vexo::FillBox(k(), 0, 0, 639, 479, 0);
  // Only bytes 78 and 79 are left in the row; the next two would be the start of row 1.
  vexo::CopyBlockLatched(k(), 78, 0, 4, 2, vexo::kStagingOffset, 1);
  EXPECT_EQ(Pixel(0, 1), 0) << "no wrap into the next row";
  vexo::FillBox(k(), 152, 1, 159, 1, 15);  // byte 19 of row 1
  // The store starts at 65436, so row 1 goes to 65516 and its byte 19 to 65535, the last byte of
  // the plane. Everything after that has to be dropped.
  vexo::CopyBlockLatched(k(), 0, 0, 80, 4, 65536 - 100, 0);
  EXPECT_EQ(frame.planes[0][65535], 0xFF) << "the store's last byte holds row 1's byte 19";
}

// The latched copy as its contract reads, one row after the other with
// nothing outside the 80-byte rows or the planes touched.
void RowByRowLatchedCopy(platform::FrameBuffer& frame, long column, long row, long width, long height,
                         long store_offset, int direction) {
  // The columns are cut to the 80 bytes of a row: column -3 with width 40 leaves bytes 0 to 36.
  const long first = std::max(column, 0L), last = std::min(column + width, 80L);
  for (auto& plane : frame.planes) {
    for (long r = 0; r < height; ++r) {
      if (row + r < 0 || (row + r) * 80 >= 65536) continue;
      // The cut columns keep their place in the store: with column -3 the first byte copied is the
      // fourth of its store row, so the remaining bytes do not slide to the left.
      const long screen = (row + r) * 80 + first, store = store_offset + r * width + first - column;
      // The count is also limited by the end of the plane on both sides; a row that lies wholly
      // beyond it gives zero or less and is skipped.
      const long count = std::min({last - first, 65536 - screen, 65536 - store});
      if (count <= 0) continue;
      uint8_t* const at_screen = plane.data() + screen;
      uint8_t* const at_store = plane.data() + store;
      if (direction == 0)
        std::memmove(at_store, at_screen, static_cast<std::size_t>(count));
      else
        std::memmove(at_screen, at_store, static_cast<std::size_t>(count));
    }
  }
}

TEST_F(ScreenBlocks, LatchedCopyMovesTheBytesOfARowByRowCopyAtEveryEdge) {
  struct Case {
    int16_t column, row, width, height;
    uint32_t store;
  } const cases[] = {
      {8, 80, 67, 278, vexo::kStagingOffset},  // the dialog's saved area
      {0, 0, 80, 480, vexo::kStagingOffset},   // the whole screen: the store runs past the plane
      {1, 2, 31, 5, vexo::kStagingOffset},     // rows just shorter than,
      {1, 2, 32, 5, vexo::kStagingOffset},     // as long as
      {1, 2, 33, 5, vexo::kStagingOffset},     // and longer than a piece
      {-3, 10, 40, 20, vexo::kStagingOffset},  // left of the row's start
      {60, 5, 40, 10, vexo::kStagingOffset},   // past the row's end
      {0, -5, 48, 20, vexo::kStagingOffset},   // above the planes
      {0, 810, 48, 20, vexo::kStagingOffset},  // rows past the planes' end
      {4, 100, 64, 30, 65536 - 1000},          // a store past the planes' end
      {0, 0, 40, 100, 2000},                   // a store among the rows copied,
      {0, 30, 40, 100, 1000},                  // and before them
      {0, 0, 80, 4, 65536 - 100},
  };
  auto& frame = vexo::Frame(k());
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(440);
  for (const Case& c : cases) {
    for (const int direction : {0, 1}) {
      SCOPED_TRACE(testing::Message() << c.column << "," << c.row << " " << c.width << "x" << c.height
                                      << " at " << c.store << " direction " << direction);
      // All of the plane memory is filled, not just the visible rows, so a stray write anywhere is
      // very likely to change a byte.
      for (auto& plane : frame.planes)
        std::ranges::generate(plane, [&] { return static_cast<uint8_t>(random()); });
      // The copy has to be taken before either routine runs, so that both start from the same
      // bytes.
      platform::FrameBuffer expected = frame;
      RowByRowLatchedCopy(expected, c.column, c.row, c.width, c.height, c.store, direction);
      vexo::CopyBlockLatched(k(), c.column, c.row, c.width, c.height, c.store,
                             static_cast<int16_t>(direction));
      // Whole planes are compared, so bytes that should have stayed untouched count as much as the
      // copied ones.
      EXPECT_TRUE(frame.planes == expected.planes);
    }
  }
}

}  // namespace
