// The frame tracker: only the rows that changed are converted, into a
// target of any scale, bars and channel order.
#include <gtest/gtest.h>

#include "platform/FrameTracker.h"
#include "tests/platform/ScreenFixtures.h"

namespace {

using platform::FrameBuffer;
using platform::PointerView;
using platform::RowSpan;
using testing_support::FourCasePointer;
using testing_support::RandomFrame;

std::string Runs(const std::vector<RowSpan>& runs) {
  std::string out;
  for (const RowSpan& r : runs) {
    out += '[';
    out += std::to_string(r.first) + "," + std::to_string(r.last);
    out += ')';
  }
  return out;
}

TEST(FrameTracker, ConvertsOnlyWhatChanged) {
  auto frame = std::make_unique<FrameBuffer>();
  auto palette = platform::StandardPalette();
  PointerView pointer;
  platform::FrameTracker tracker;

  EXPECT_EQ(Runs(tracker.Update(*frame, 480, palette, pointer)), "[0,480)");
  EXPECT_EQ(Runs(tracker.Update(*frame, 480, palette, pointer)), "");

  frame->planes[2].at(100 * 80 + 3) = 0x80;  // pixel (24, 100) colour 4
  frame->planes[0].at(101 * 80) = 0x01;      // pixel (7, 101) colour 1
  frame->planes[3].at(300 * 80 + 79) = 0x01;
  EXPECT_EQ(Runs(tracker.Update(*frame, 480, palette, pointer)), "[100,102)[300,301)");
  EXPECT_EQ(tracker.Pixels()[100 * 640 + 24], platform::ArgbColour(palette[4]));
  EXPECT_EQ(tracker.Pixels()[101 * 640 + 7], platform::ArgbColour(palette[1]));
  EXPECT_EQ(tracker.Pixels()[300 * 640 + 639], platform::ArgbColour(palette[8]));

  // Showing and moving the pointer touches the rows it left and entered.
  pointer = FourCasePointer(102, 200);
  EXPECT_EQ(Runs(tracker.Update(*frame, 480, palette, pointer)), "[200,216)");
  EXPECT_EQ(tracker.Pixels()[200 * 640 + 102], platform::ArgbColour(palette[15]));
  pointer.y = 210;
  EXPECT_EQ(Runs(tracker.Update(*frame, 480, palette, pointer)), "[200,226)");
  EXPECT_EQ(tracker.Pixels()[200 * 640 + 102], platform::ArgbColour(palette[0]));

  // A palette change, a new height or an invalidation redo every row.
  palette[0] = {63, 0, 0};
  EXPECT_EQ(Runs(tracker.Update(*frame, 480, palette, pointer)), "[0,480)");
  EXPECT_EQ(tracker.Pixels()[0], platform::ArgbColour({63, 0, 0}));
  EXPECT_EQ(Runs(tracker.Update(*frame, 350, palette, pointer)), "[0,350)");
  tracker.Invalidate();
  EXPECT_EQ(Runs(tracker.Update(*frame, 350, palette, pointer)), "[0,350)");
  EXPECT_EQ(Runs(tracker.Update(*frame, 350, palette, pointer)), "");
}

// Over a screen of noise, the pointer wholly inside, cut by the left edge
// and cut by the right edge: every presented pixel is the palette colour of
// the screen as composed for a snapshot.
// A backend with two buffers asks the tracker of the one shown whether
// anything is new before it draws into the other.
TEST(FrameTracker, ChangedSaysWhetherUpdateWouldWriteIntoThatTarget) {
  auto frame = std::make_unique<FrameBuffer>();
  const auto palette = platform::StandardPalette();
  PointerView pointer;
  std::vector<uint32_t> one(640 * 480), other(640 * 480);
  const platform::PixelTarget target{one.data(), 640, 1, 0, 0, 480, {}};
  platform::FrameTracker tracker;
  EXPECT_TRUE(tracker.Changed(*frame, 480, palette, pointer, target));
  tracker.Update(*frame, 480, palette, pointer, target);
  EXPECT_FALSE(tracker.Changed(*frame, 480, palette, pointer, target));
  EXPECT_TRUE(tracker.Changed(*frame, 480, palette, pointer, {other.data(), 640, 1, 0, 0, 480, {}}));
  EXPECT_TRUE(tracker.Changed(*frame, 350, palette, pointer, target));
  pointer.visible = true;
  EXPECT_TRUE(tracker.Changed(*frame, 480, palette, pointer, target));
  pointer.visible = false;
  frame->planes[1].at(479 * 80 + 79) = 1;
  EXPECT_TRUE(tracker.Changed(*frame, 480, palette, pointer, target));
}

// Two buffers written in turn, as a Wayland window's: what differs from the
// buffer shown last is what ChangedRows gives, scaled, and nothing is
// written. A pointer shown in one frame and gone in the next is no change
// to the buffer that holds the frame before it, but is to the one shown.
TEST(FrameTracker, ChangedRowsAreWhatDiffersFromWhatWasLastConverted) {
  auto frame = std::make_unique<FrameBuffer>();
  const auto palette = platform::StandardPalette();
  std::vector<uint32_t> one(1280 * 960), other(1280 * 960);
  const platform::PixelTarget first{one.data(), 1280, 2, 0, 0, 480, {}};
  const platform::PixelTarget second{other.data(), 1280, 2, 0, 0, 480, {}};
  platform::FrameTracker first_tracker, second_tracker;
  PointerView hidden;
  first_tracker.Update(*frame, 480, palette, hidden, first);
  second_tracker.Update(*frame, 480, palette, hidden, second);
  const PointerView shown = FourCasePointer(102, 200);
  EXPECT_EQ(Runs(second_tracker.ChangedRows(*frame, 480, palette, shown, second)), "[400,432)");
  EXPECT_EQ(Runs(second_tracker.ChangedRows(*frame, 480, palette, shown, second)), "[400,432)")
      << "nothing was written";
  second_tracker.Update(*frame, 480, palette, shown, second);

  frame->planes[0].at(10 * 80) = 0x80;
  EXPECT_EQ(Runs(second_tracker.ChangedRows(*frame, 480, palette, hidden, second)), "[20,22)[400,432)");
  EXPECT_EQ(Runs(first_tracker.ChangedRows(*frame, 480, palette, hidden, first)), "[20,22)");
  EXPECT_EQ(Runs(first_tracker.Update(*frame, 480, palette, hidden, first)), "[20,22)");
  EXPECT_EQ(Runs(first_tracker.ChangedRows(*frame, 480, palette, hidden, second)), "[0,960)")
      << "another target";
}

TEST(FrameTracker, PresentsThePointerAsTheSnapshotShowsIt) {
  const auto frame = RandomFrame();
  const auto palette = platform::StandardPalette();
  PointerView pointer;
  pointer.visible = true;
  pointer.shape.hot_x = 3;
  for (int row = 0; row < 16; ++row) {
    pointer.shape.screen_mask[row] = static_cast<uint16_t>(0x9C3A ^ (row * 0x1111));
    pointer.shape.pointer_mask[row] = static_cast<uint16_t>(0x5A0F + row * 0x0F01);
  }
  platform::FrameTracker tracker;
  for (const auto& [x, y] : {std::pair{300, 100}, std::pair{1, 0}, std::pair{637, 470}}) {
    pointer.x = x;
    pointer.y = y;
    tracker.Update(*frame, 480, palette, pointer);
    const platform::IndexImage screen = platform::CaptureScreen(*frame, 480, palette, pointer);
    for (int py = std::max(y - 1, 0); py < std::min(y + 17, 480); ++py)
      for (int px = 0; px < 640; ++px)
        ASSERT_EQ(tracker.Pixels()[py * 640 + px],
                  platform::ArgbColour(palette[screen.indices[py * 640 + px]]))
            << "pointer at " << x << "," << y << ": pixel " << px << "," << py;
  }
}

// A target of the frame tracker: the screen's height, the scale, the bars
// around the area, and the target's channel order.
struct TargetCase {
  const char* name;
  int height, scale, left, top;
  platform::PixelLayout layout;
};

// Cases print as their names in the test list.
void PrintTo(const TargetCase& c, std::ostream* out) { *out << c.name; }

class FrameTrackerTarget : public testing::TestWithParam<TargetCase> {};

// Every pixel of the area is its screen pixel's colour in the target's
// layout (pointer composed), screen row y * height / 480 on area row y;
// nothing outside the area is written; a changed pixel rewrites the target
// rows of its screen row alone.
TEST_P(FrameTrackerTarget, WritesEveryScreenPixelScaleTimesEachWayAndNothingElse) {
  const TargetCase& c = GetParam();
  const auto frame = RandomFrame();
  const auto palette = platform::StandardPalette();
  const PointerView pointer = FourCasePointer(102, 200);
  const int width = 2 * c.left + 640 * c.scale, rows = 2 * c.top + 480 * c.scale;
  constexpr uint32_t kUntouched = 0x12345678;
  std::vector<uint32_t> target(static_cast<size_t>(width) * rows, kUntouched);
  platform::FrameTracker tracker;
  const platform::PixelTarget into{target.data(), width, c.scale, c.left, c.top, 480, c.layout};

  EXPECT_EQ(Runs(tracker.Update(*frame, c.height, palette, pointer, into)),
            Runs({{c.top, c.top + 480 * c.scale}}));
  const platform::IndexImage screen = platform::CaptureScreen(*frame, c.height, palette, pointer);
  for (int ty = 0; ty < rows; ++ty)
    for (int tx = 0; tx < width; ++tx) {
      const int ax = tx - c.left, ay = ty - c.top;
      uint32_t want = kUntouched;
      if (ax >= 0 && ay >= 0 && ax < 640 * c.scale && ay < 480 * c.scale) {
        const int x = ax / c.scale, y = ay / c.scale * c.height / 480;
        want = platform::PixelColour(palette[screen.indices[y * 640 + x]], c.layout);
      }
      ASSERT_EQ(target[static_cast<size_t>(ty) * width + tx], want) << "target pixel " << tx << "," << ty;
    }

  frame->planes[0].at(100 * 80) ^= 0x80;  // pixel (0, 100)
  const int first = c.top + platform::FirstAreaRow(100, c.height) * c.scale;
  const int last = c.top + platform::FirstAreaRow(101, c.height) * c.scale;
  EXPECT_EQ(Runs(tracker.Update(*frame, c.height, palette, pointer, into)), Runs({{first, last}}));
  EXPECT_EQ(Runs(tracker.Update(*frame, c.height, palette, pointer, into)), "");
}

INSTANTIATE_TEST_SUITE_P(Targets, FrameTrackerTarget,
                         testing::Values(TargetCase{"TheScreenAsItIs", 480, 1, 0, 0, {}},
                                         TargetCase{"TwiceBetweenBars", 480, 2, 12, 6, {}},
                                         TargetCase{"ThreeTimes", 480, 3, 0, 0, {}},
                                         TargetCase{"EgaModeStretchedToFourByThree", 350, 2, 4, 2, {}},
                                         TargetCase{"BlueInTheHighByteNoAlpha", 480, 2, 0, 0, {0, 8, 16, 0}}),
                         [](const testing::TestParamInfo<TargetCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
