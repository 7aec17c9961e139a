// The dialog as it first appears, pixel by pixel where the layout fixes it:
// the window at (64, 80)-(584, 356) with its title bar, the picture, the
// buttons, the group frames and the options.
#include <gtest/gtest.h>

#include "tests/app/ProgramRun.h"

namespace app_tests {
namespace {

// Colours with the configuration the program ships with (the defaults).
constexpr int kOutline = 0;       // Outlinecolr
constexpr int kTitleGround = 15;  // ActDialogBoxcolr
constexpr int kTitleBar = 12;     // Titlebarcolr
constexpr int kTitleText = 15;    // Titlebartextcolr
constexpr int kClient = 7;        // WinColr of the dialog
constexpr int kFace = 7;          // ControlFacecolr
constexpr int kShadow = 8;        // ControlShadowcolr
constexpr int kWhite = 15;
constexpr int kLabel = 0;  // ActDialogBoxtextcolr
constexpr int kDot = 0;    // ChkBoxcolr

// Decodes a 16-colour PCX picture (bit planes, run-length coded) into
// colour indices, for comparison with the screen.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> indices;
};
Picture DecodePcx(const std::filesystem::path& file) {
  const std::string bytes = ReadFile(file);
  const std::vector<uint8_t> data(bytes.begin(), bytes.end());
  Picture picture;
  if (data.size() < 128) return picture;
  auto word = [&](int at) { return data[at] | data[at + 1] << 8; };
  const int planes = data[65], bytes_per_line = word(66);
  picture.width = word(8) - word(4) + 1;
  picture.height = word(10) - word(6) + 1;
  picture.indices.assign(static_cast<size_t>(picture.width) * picture.height, 0);
  size_t at = 128;
  int run = 0;
  uint8_t value = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int plane = 0; plane < planes; ++plane) {
      for (int byte = 0; byte < bytes_per_line; ++byte) {
        if (run == 0) {
          if (at >= data.size()) return picture;
          value = data[at++];
          run = 1;
          if (value >= 0xC1 && at < data.size()) {
            run = value - 0xC0;
            value = data[at++];
          }
        }
        --run;
        for (int bit = 0; bit < 8; ++bit) {
          const int x = byte * 8 + bit;
          if (x < picture.width && (value & (0x80 >> bit))) {
            picture.indices[static_cast<size_t>(y) * picture.width + x] |= static_cast<uint8_t>(1 << plane);
          }
        }
      }
    }
  }
  return picture;
}

class DialogLook : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    run_ = new ProgramRun;
    const RunResult result =
        run_->Run({"framebuffer start.png", "key Tab", "key Tab", "framebuffer focus.png", "key Shift+Tab",
                   "key Shift+Tab", "key Enter"});
    shot_ = new Snapshot(result.status == 0 ? run_->Shot("start.png") : Snapshot{});
  }
  void SetUp() override {
    ASSERT_EQ(shot_->width, 640);
    ASSERT_EQ(shot_->height, 480);
  }
  static void TearDownTestSuite() {
    delete shot_;
    delete run_;
  }
  static int Pixel(int x, int y) { return shot_->At(x, y); }
  // Every pixel of the outline of (x1, y1)-(x2, y2) shows the colour.
  static void ExpectOutline(int x1, int y1, int x2, int y2, int colour) {
    for (int x = x1; x <= x2; ++x) {
      ASSERT_EQ(Pixel(x, y1), colour) << x << ", " << y1;
      ASSERT_EQ(Pixel(x, y2), colour) << x << ", " << y2;
    }
    for (int y = y1; y <= y2; ++y) {
      ASSERT_EQ(Pixel(x1, y), colour) << x1 << ", " << y;
      ASSERT_EQ(Pixel(x2, y), colour) << x2 << ", " << y;
    }
  }

  static ProgramRun* run_;
  static Snapshot* shot_;
};
ProgramRun* DialogLook::run_ = nullptr;
Snapshot* DialogLook::shot_ = nullptr;

TEST_F(DialogLook, WindowOutlineAndTitleBar) {
  ExpectOutline(64, 80, 584, 356, kOutline);
  EXPECT_NE(Pixel(63, 200), kOutline);  // the desk-top around it
  // Single outline: the bar's ground from (65, 81), its text field from (67, 83)
  // to (581, 97) framed in the bar colour, the fixed window's line under it.
  EXPECT_EQ(Pixel(65, 81), kTitleGround);
  EXPECT_EQ(Pixel(583, 99), kTitleGround);
  ExpectOutline(66, 82, 582, 98, kTitleBar);
  EXPECT_EQ(Pixel(67, 83), kTitleBar);
  EXPECT_EQ(Pixel(581, 97), kTitleBar);
  for (int x = 65; x <= 583; ++x) ASSERT_EQ(Pixel(x, 100), kOutline) << x;
  // 29 characters centred between 65 and 583: from x 208, at y 84, in the 8 x 14 set.
  EXPECT_EQ(TextMismatch(*shot_, 208, 84, "Your friend the TANDY DMP 440", 14, kTitleText), "");
  EXPECT_EQ(Pixel(207, 90), kTitleBar);
  EXPECT_EQ(Pixel(440, 90), kTitleBar);
  EXPECT_EQ(Pixel(100, 110), kClient);
  EXPECT_EQ(Pixel(580, 350), kClient);
}

TEST_F(DialogLook, PictureAtItsByteColumnInItsFrame) {
  // Left edge 76 gives byte column round(10.5) = 10: the picture starts at x 72.
  ExpectOutline(71, 119, 341, 337, kOutline);
  const Picture picture = DecodePcx(DMPSETUP_DATA_DIR "/ZORP/DMP16.PCX");
  ASSERT_GT(picture.width, 0);
  const int width = std::min(picture.width, 265), height = std::min(picture.height, 217);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      ASSERT_EQ(Pixel(72 + x, 120 + y), picture.indices[static_cast<size_t>(y) * picture.width + x])
          << "picture pixel " << x << ", " << y;
    }
  }
}

TEST_F(DialogLook, ButtonsWithBevelsInnerFramesAndCaptions) {
  struct Button {
    int x, y;
    const char* caption;
    int caption_x;
  };
  for (const Button& b : {Button{488, 184, "GO", 516}, Button{488, 240, "Cancel", 500}}) {
    SCOPED_TRACE(b.caption);
    const int r = b.x + 72, bottom = b.y + 36;
    ExpectOutline(b.x, b.y, r, bottom, kOutline);
    EXPECT_EQ(Pixel(b.x + 1, b.y + 1), kWhite);
    EXPECT_EQ(Pixel(r - 1, b.y + 1), kWhite);
    EXPECT_EQ(Pixel(b.x + 1, bottom - 1), kWhite);
    EXPECT_EQ(Pixel(b.x + 2, bottom - 1), kShadow);
    EXPECT_EQ(Pixel(r - 1, b.y + 2), kShadow);
    EXPECT_EQ(Pixel(r - 1, bottom - 1), kShadow);
    // The raised inner frame three pixels inside the bevel.
    EXPECT_EQ(Pixel(b.x + 4, b.y + 4), kWhite);
    EXPECT_EQ(Pixel(b.x + 4, bottom - 5), kWhite);
    EXPECT_EQ(Pixel(b.x + 5, bottom - 4), kShadow);
    EXPECT_EQ(Pixel(r - 4, b.y + 5), kShadow);
    EXPECT_EQ(Pixel(b.x + 6, b.y + 6), kFace);
    // Centred caption, 12 rows down, black on the face.
    EXPECT_EQ(TextMismatch(*shot_, b.caption_x, b.y + 12, b.caption, 14, 0), "");
  }
}

TEST_F(DialogLook, FocusRectangleOnGo) {
  // Dotted in Outlinecolr on (491, 187)-(557, 217); Cancel has none.
  int dots = 0, face = 0;
  for (int x = 491; x <= 557; ++x) (Pixel(x, 187) == kOutline ? dots : face) += 1;
  EXPECT_GT(dots, 20);
  EXPECT_GT(face, 20);
  EXPECT_EQ(dots + face, 67);
  for (int x = 491; x <= 557; ++x) ASSERT_EQ(Pixel(x, 243), kFace) << x;
}

TEST_F(DialogLook, FocusRectangleMovesWithTab) {
  const Snapshot focus = run_->Shot("focus.png");
  // Two Tabs: "10 cpi" has it, dotted on (357, 117)-(X + S + 11, 137); GO lost it.
  int dots = 0;
  for (int y = 117; y <= 137; ++y) dots += focus.At(357, y) == kOutline;
  EXPECT_GT(dots, 5);
  for (int x = 491; x <= 557; ++x) ASSERT_EQ(focus.At(x, 187), kFace) << x;
}

TEST_F(DialogLook, GroupFrames) {
  ExpectOutline(352, 112, 464, 236, kOutline);
  ExpectOutline(352, 256, 464, 344, kOutline);
}

TEST_F(DialogLook, OptionsWithLabelsAndDots) {
  struct Option {
    int x, y;
    const char* label;
    bool selected;
  };
  for (const Option& o :
       {Option{360, 120, "10 cpi", true}, Option{360, 160, "12 cpi", false},
        Option{360, 200, "17 cpi", false}, Option{364, 272, "draft", true}, Option{364, 312, "NLQ", false}}) {
    SCOPED_TRACE(o.label);
    const int cx = o.x + 7, cy = o.y + 7;
    // Round look: the outline circle of radius 6, the face disc, the dot of radius 2.
    EXPECT_EQ(Pixel(cx + 6, cy), kOutline);
    EXPECT_EQ(Pixel(cx, cy + 6), kOutline);
    EXPECT_EQ(Pixel(cx + 4, cy), kFace);
    EXPECT_EQ(Pixel(cx, cy), o.selected ? kDot : kFace);
    EXPECT_EQ(Pixel(cx + 8, cy), kClient);
    // The label from pixel 384, level with the button's top.
    EXPECT_EQ(TextMismatch(*shot_, 384, o.y, o.label, 14, kLabel), "");
  }
}

}  // namespace
}  // namespace app_tests
