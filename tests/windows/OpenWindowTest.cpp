#include <gtest/gtest.h>

#include "tests/windows/WindowDesk.h"

namespace windows_test {
namespace {

constexpr Rect kWindow{100, 100, 400, 300};
// Two full-block glyphs: their cells are solid foreground, 16 x 14 pixels.
const std::string kBlocks = "\xDB\xDB";

// Leftmost and rightmost column between from and to of a title-bar row that
// shows the active title text colour.
std::pair<int, int> TextSpan(Desk& d, int row, int from = 124, int to = 394) {
  int first = -1, last = -1;
  for (int x = from; x <= to; ++x) {
    if (d.Pixel(x, row) != d.s.Titlebartextcolr) continue;
    if (first < 0) first = x;
    last = x;
  }
  return {first, last};
}

TEST(OpenWindow, DefaultRequestGivesFramedMovableWindowWithCentredTitle) {
  Desk d;
  ASSERT_EQ(d.Open(kWindow, kBlocks), 0);
  EXPECT_EQ(d.k.windows.CurrentWindow, 1);
  const auto& s = d.s;
  ASSERT_EQ(s.Borderwid, 3);

  // Frame: outer outline, bands, inner outline at the band's inner edge.
  EXPECT_EQ(d.Pixel(100, 200), s.Outlinecolr);
  EXPECT_EQ(d.Pixel(101, 200), s.Bordercolr);
  EXPECT_EQ(d.Pixel(102, 200), s.Bordercolr);
  EXPECT_EQ(d.Pixel(103, 200), s.Outlinecolr);
  EXPECT_EQ(d.Pixel(99, 200), d.desk_colour);
  // Corner marks 23 pixels from each corner, across the bands.
  for (auto [x, y] : {std::pair{101, 123},
                      {101, 277},
                      {399, 123},
                      {399, 277},
                      {123, 101},
                      {377, 101},
                      {123, 299},
                      {377, 299}}) {
    EXPECT_EQ(d.Pixel(x, y), s.Outlinecolr) << x << "," << y;
  }
  EXPECT_EQ(d.Pixel(101, 122), s.Bordercolr);
  EXPECT_EQ(d.Pixel(101, 124), s.Bordercolr);

  // Flat client in ActDialogBoxcolr from y = top + b + 20, separator on its
  // first row.
  EXPECT_EQ(d.Pixel(200, 123), s.Outlinecolr);
  EXPECT_EQ(d.Pixel(104, 124), s.ActDialogBoxcolr);
  EXPECT_EQ(d.Pixel(396, 296), s.ActDialogBoxcolr);
  EXPECT_EQ(d.k.windows.table.WinColrs[1], s.ActDialogBoxcolr);

  // Title bar ground, close box, framed text field (movable) in the bar colour.
  EXPECT_EQ(d.Pixel(104, 104), s.ActDialogBoxcolr);
  EXPECT_EQ(d.Pixel(105, 105), s.Outlinecolr);  // close box outline
  EXPECT_EQ(d.Pixel(106, 106), s.ColrWhite);    // its light edge
  EXPECT_EQ(d.Pixel(113, 112), 0);              // the bar, two black rows
  EXPECT_EQ(d.Pixel(113, 114), s.ControlShadowcolr);
  EXPECT_EQ(d.Pixel(123, 110), s.Outlinecolr);  // text field frame
  EXPECT_EQ(d.Pixel(200, 105), s.Outlinecolr);
  EXPECT_EQ(d.Pixel(130, 106), s.Titlebarcolr);

  // Centred: t1 = 104, t2 = 396, x = 104 + 146 - 16 / 2 = 242, row 107 on.
  EXPECT_EQ(TextSpan(d, 107), std::pair(242, 257));
  EXPECT_EQ(TextSpan(d, 120), std::pair(242, 257));
  EXPECT_EQ(d.Pixel(242, 106), s.Titlebarcolr);

  const auto& t = d.k.windows.table;
  EXPECT_EQ(t.WinLefts[1], 100);
  EXPECT_EQ(t.WinBottoms[1], 300);
  EXPECT_EQ(t.WinFixedFlags[1], 0);
  EXPECT_EQ(t.WinNoCloseBoxFlags[1], 0);
  EXPECT_EQ(t.WinBorderStyles[1], 0);
  EXPECT_EQ(t.WinTitles[1], kBlocks);
  EXPECT_EQ(d.k.mouse.show_level, 0);
}

TEST(OpenWindow, BlankTitleDrawsNoTitleButRecordsEmpty) {
  Desk d;
  d.Open(kWindow, "   ");
  EXPECT_EQ(d.k.windows.table.WinTitles[1], "");
  // "NO Title" is 8 characters: centred at 250 - 32 = 218 ... 281.
  const auto [first, last] = TextSpan(d, 110);
  EXPECT_GE(first, 218);
  EXPECT_LE(last, 281);
  EXPECT_GT(last, first);
}

TEST(OpenWindow, ClientColourFollowsWinColr) {
  struct Case {
    int32_t colour;
    int expected;
  };
  for (Case c : {Case{0, 15}, {-5, 15}, {3, 3}}) {
    Desk d;
    ASSERT_EQ(d.s.ActDialogBoxcolr, 15);
    d.k.windows.request.WinColr = c.colour;
    d.Open(kWindow);
    EXPECT_EQ(d.Pixel(200, 200), c.expected) << c.colour;
    EXPECT_EQ(d.k.windows.table.WinColrs[1], c.expected) << c.colour;
  }
}

TEST(OpenWindow, RaisedClientStylesRecordWindowFace) {
  {
    Desk d;
    d.k.windows.request.WinColr = 3;
    d.k.windows.request.WinClientStyle = -1;
    d.Open(kWindow);
    // Panel (103, 123) + (294, 174): outline, light edge inside it.
    EXPECT_EQ(d.k.windows.table.WinColrs[1], d.s.WindowFacecolr);
    EXPECT_EQ(d.Pixel(200, 123), d.s.Outlinecolr);
    EXPECT_EQ(d.Pixel(200, 124), d.s.ColrWhite);
    EXPECT_EQ(d.Pixel(104, 200), d.s.ColrWhite);
    EXPECT_EQ(d.Pixel(396, 200), d.s.ColrDarkGrey);
    EXPECT_EQ(d.Pixel(200, 296), d.s.ColrDarkGrey);
    EXPECT_EQ(d.Pixel(200, 200), d.s.WindowFacecolr);
    // The frame lies over the panel's outer edge.
    EXPECT_EQ(d.Pixel(101, 200), d.s.Bordercolr);
  }
  {
    Desk d;
    d.k.windows.request.WinClientStyle = -2;
    d.Open(kWindow);
    // One row higher: the light edge is on row 123, the outline on 122 under
    // the title bar's ground.
    EXPECT_EQ(d.k.windows.table.WinColrs[1], d.s.WindowFacecolr);
    EXPECT_EQ(d.Pixel(200, 123), d.s.ColrWhite);
    EXPECT_EQ(d.Pixel(200, 124), d.s.WindowFacecolr);
    EXPECT_EQ(d.Pixel(396, 200), d.s.ColrDarkGrey);
  }
}

TEST(OpenWindow, FrameStyles) {
  {
    Desk d;
    d.k.windows.request.WinBorderStyle = 5;
    d.Open(kWindow);
    // No frame and b = 0: client from (101, 120), title bar from (101, 101).
    EXPECT_EQ(d.Pixel(100, 200), d.desk_colour);
    EXPECT_EQ(d.Pixel(101, 200), d.s.ActDialogBoxcolr);
    EXPECT_EQ(d.Pixel(200, 120), d.s.Outlinecolr);
    EXPECT_EQ(d.Pixel(200, 121), d.s.ActDialogBoxcolr);
    EXPECT_EQ(d.Pixel(101, 101), d.s.ActDialogBoxcolr);
    EXPECT_EQ(d.Pixel(102, 102), d.s.Outlinecolr);  // close box at (102, 102)
    EXPECT_EQ(d.k.windows.table.WinBorderStyles[1], 5);
  }
  {
    Desk d;
    d.k.windows.request.WinBorderStyle = -1;
    d.Open(kWindow);
    EXPECT_EQ(d.Pixel(100, 200), d.s.Outlinecolr);
    EXPECT_EQ(d.Pixel(101, 200), d.s.ActDialogBoxcolr);
  }
}

TEST(DrawWindowBorder, WidthZeroAndNegative) {
  Desk d;
  vexo::DrawWindowBorder(d.k, 10, 10, 200, 200, 0, 12);
  EXPECT_EQ(d.Pixel(10, 100), d.s.Outlinecolr);
  EXPECT_EQ(d.Pixel(11, 100), d.desk_colour);
  vexo::DrawWindowBorder(d.k, 300, 10, 500, 200, -3, 12);
  EXPECT_EQ(d.Pixel(301, 100), 12);
  EXPECT_EQ(d.Pixel(303, 100), d.s.Outlinecolr);
  EXPECT_EQ(d.Pixel(301, 33), 12) << "no corner marks";
  EXPECT_EQ(d.Pixel(323, 11), 12);
}

TEST(OpenWindow, KeepFlagDecidesWhatTheRequestKeeps) {
  auto fill = [](vexo::WindowRequest& r, int16_t keep) {
    r.WinKeep = keep;
    r.WinSpare4 = -1;
    r.WinReserved1 = 9;
    r.WinFixed = -1;
    r.WinNoCloseBox = -1;
    r.WinBorderStyle = -1;
    r.WinColr = 3;
    r.WinClientStyle = -1;
    r.WinTitleAlign = 7;
  };
  {
    Desk d;
    fill(d.k.windows.request, 0);
    d.Open(kWindow, "  Kept  ");
    const vexo::WindowRequest& r = d.k.windows.request;
    EXPECT_EQ(r.WinLeft, 100);
    EXPECT_EQ(r.WinBottom, 300);
    EXPECT_EQ(r.WinReserved1, 9);
    EXPECT_EQ(r.WinSpare4, 0);
    EXPECT_EQ(r.WinFixed, 0);
    EXPECT_EQ(r.WinNoCloseBox, 0);
    EXPECT_EQ(r.WinBorderStyle, 0);
    EXPECT_EQ(r.WinColr, 0);
    EXPECT_EQ(r.WinClientStyle, 0);
    EXPECT_EQ(r.WinTitleAlign, 0);
    EXPECT_EQ(r.WinTitle, std::string(60, ' '));
  }
  {
    Desk d;
    fill(d.k.windows.request, -1);
    d.Open(kWindow, "  Once  ");
    const vexo::WindowRequest& r = d.k.windows.request;
    EXPECT_EQ(r.WinKeep, 0);
    EXPECT_EQ(r.WinFixed, -1);
    EXPECT_EQ(r.WinColr, 3);
    EXPECT_EQ(r.WinTitleAlign, 7);
    EXPECT_EQ(r.WinTitle, "Once" + std::string(56, ' ')) << "trimmed and padded again";
    vexo::OpenWindow(d.k);
    EXPECT_EQ(r.WinFixed, 0);
    EXPECT_EQ(r.WinColr, 0);
  }
  {
    Desk d;
    fill(d.k.windows.request, 1);
    d.Open(kWindow, "Always");
    vexo::OpenWindow(d.k);
    vexo::CloseWindow(d.k);
    const vexo::WindowRequest& r = d.k.windows.request;
    EXPECT_EQ(r.WinKeep, 1);
    EXPECT_EQ(r.WinFixed, -1);
    EXPECT_EQ(r.WinSpare4, -1);
    EXPECT_EQ(r.WinTitleAlign, 7);
    EXPECT_EQ(vexo::TrimText(r.WinTitle), "Always");
  }
}

TEST(OpenWindow, LongTitleIsCutToSixtyCharacters) {
  Desk d;
  const std::string title(70, 'x');
  d.Open(kWindow, title);
  EXPECT_EQ(d.k.windows.table.WinTitles[1], std::string(60, 'x'));
}

TEST(OpenWindow, WindowOverTitledWindowGetsCentredTitleUnlessKept) {
  constexpr Rect kSecond{200, 320, 500, 460};
  // Left alignment: x = left + b + 1 + 19 + 4 = left + 27.
  {
    Desk d;
    d.k.windows.request.WinTitleAlign = -1;
    d.Open(kWindow, kBlocks);
    EXPECT_EQ(d.k.windows.table.WinTitleAligns[1], -1);
    EXPECT_EQ(TextSpan(d, 110), std::pair(127, 142));
    d.k.windows.request.WinTitleAlign = -1;
    d.Open(kSecond, kBlocks);
    EXPECT_EQ(d.k.windows.table.WinTitleAligns[2], 0);
    // Centred: 204 + 146 - 8.
    EXPECT_EQ(TextSpan(d, 330, 224, 494), std::pair(342, 357));
  }
  {
    Desk d;
    d.k.windows.request.WinKeep = 1;
    d.k.windows.request.WinTitleAlign = 10;
    d.Open(kWindow, kBlocks);
    d.Open(kSecond, kBlocks);
    EXPECT_EQ(d.k.windows.table.WinTitleAligns[2], 10);
    EXPECT_EQ(TextSpan(d, 330, 224, 494), std::pair(233, 248));
  }
}

TEST(TitleBar, TextFieldLooksFollowTheFixedFlag) {
  for (int16_t fixed : {0, -1, 2}) {
    Desk d;
    const auto& s = d.s;
    d.k.windows.request.WinFixed = fixed;
    d.k.windows.request.WinClientStyle = -2;  // keeps row 123 free of the separator line
    d.Open(kWindow);
    // (123, 110): the left edge of the field's frame; row 123 = top + b + h + 6.
    const int frame = fixed == 0 ? s.Outlinecolr : fixed == -1 ? s.Titlebarcolr : s.ActDialogBoxcolr;
    EXPECT_EQ(d.Pixel(123, 110), frame) << fixed;
    EXPECT_EQ(d.Pixel(200, 123), fixed == -1 ? s.Outlinecolr : s.ColrWhite) << fixed;
  }
}

TEST(TitleBar, WithoutCloseBoxTheFieldStartsTwoPixelsIn) {
  Desk d;
  d.k.windows.request.WinNoCloseBox = -1;
  d.k.windows.request.WinTitleAlign = -1;
  d.Open(kWindow, kBlocks);
  // Bar from x = 104: field from 106, left title at 109.
  EXPECT_EQ(d.Pixel(105, 110), d.s.Outlinecolr);
  EXPECT_EQ(d.Pixel(106, 106), d.s.Titlebarcolr);
  EXPECT_EQ(TextSpan(d, 110, 106).first, 109);
}

TEST(TitleBar, TitleWiderThanTheWindowLeavesNothingBehindWhenItCloses) {
  // A 100-pixel window with a 41-character title, 328 pixels centred on the
  // bar (204 ... 296): from x 86 to 413 uncut. The store saves the byte
  // columns 24 ... 37, pixels 192 ... 303.
  Desk d;
  const std::vector<uint8_t> before = d.Page();
  d.Open({200, 100, 300, 200}, std::string(41, 'M'));
  for (int y = 107; y <= 120; ++y) {
    for (int x = 150; x < 192; ++x) ASSERT_EQ(d.Pixel(x, y), d.desk_colour) << x << ", " << y;
    for (int x = 304; x < 420; ++x) ASSERT_EQ(d.Pixel(x, y), d.desk_colour) << x << ", " << y;
  }
  // Where it fits the saved area the title still runs past the bar's ends.
  const auto [first, last] = TextSpan(d, 110, 192, 303);
  EXPECT_LT(first, 204);
  EXPECT_GT(last, 296);
  vexo::CloseWindow(d.k);
  EXPECT_TRUE(d.Page() == before);
}

TEST(TitleBar, WindowWithoutTitleBarDrawsNoneAndKeepsTheFont) {
  Desk d;
  vexo::SelectFont(d.k, 4);
  d.k.windows.request.WinNoTitleBar = -1;
  d.Open(kWindow);
  EXPECT_EQ(d.s.FontNum, 4);
  EXPECT_EQ(d.Pixel(130, 110), d.desk_colour) << "nothing drawn above the client";
  EXPECT_EQ(d.Pixel(200, 123), d.s.Outlinecolr) << "the client still starts 20 rows down";
}

}  // namespace
}  // namespace windows_test
