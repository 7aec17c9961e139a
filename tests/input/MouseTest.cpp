/*
 * Checks the kernel's mouse calls and the building of pointer shapes. Most of the mouse tests
 * start a kernel on a test machine, call it, and compare its own mouse state or readings with the
 * pointer the machine shows. Visibility depends on a show level that hides lower and shows raise,
 * so the order and number of those calls matter. Shapes go from a text of ones and other
 * characters to a block of mask bytes, and from there to the machine's pointer.
 */
#include <gtest/gtest.h>

#include "tests/support/TestKernel.h"

namespace {

using testing_support::TestKernel;
using testing_support::TestOptions;

TEST(Mouse, ShowLevelNests) {
  TestKernel tk;
  tk.Start();
  auto visible = [&] { return tk.machine.Pointer().visible; };
  ASSERT_TRUE(visible());
  vexo::HideMouse(tk.k);
  vexo::HideMouse(tk.k);
  // Two hides need two shows, so the pointer is still hidden after this one.
  vexo::ShowMouse(tk.k);
  EXPECT_FALSE(visible());
  vexo::ShowMouse(tk.k);
  EXPECT_TRUE(visible());
  // A show too many does not raise the level above 0, so the single hide further down is enough to
  // hide the pointer.
  vexo::ShowMouse(tk.k);
  EXPECT_TRUE(visible());
  EXPECT_EQ(tk.k.mouse.show_level, 0);
  vexo::HideMouse(tk.k);
  EXPECT_FALSE(visible());
}

TEST(Mouse, ResetHidesAndCentresThePointer) {
  TestKernel tk;
  tk.Start();
  int16_t present = 0;
  EXPECT_EQ(vexo::ResetMouse(tk.k, present), -1);
  EXPECT_EQ(present, -1);
  EXPECT_NE(tk.k.mouse.MousePresent, 0);
  // The reset leaves the level at -1, one show away from visible.
  EXPECT_EQ(tk.k.mouse.show_level, -1);
  EXPECT_FALSE(tk.machine.Pointer().visible);
  int16_t x, y, buttons;
  vexo::ReadMouse(tk.k, x, y, buttons);
  // The middle of the 640 by 480 screen.
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 240);
  EXPECT_EQ(buttons, 0);
}

TEST(Mouse, ReadMouseKeepsTheLastReading) {
  TestOptions options;
  options.script = {testing_support::MoveTo(200, 150), testing_support::Down(vexo::kRightButton)};
  TestKernel tk(options);
  tk.Start();
  // The script moves before it presses, so the first reading with a button down already has the
  // new position. The loop relies on the script advancing while the mouse is read.
  int16_t x = 0, y = 0, buttons = 0;
  while (buttons == 0) vexo::ReadMouse(tk.k, x, y, buttons);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 150);
  EXPECT_EQ(buttons, vexo::kRightButton);
  EXPECT_EQ(tk.k.mouse.last_x, 200);
  EXPECT_EQ(tk.k.mouse.last_y, 150);
  EXPECT_EQ(tk.k.mouse.last_buttons, vexo::kRightButton);
}

TEST(Mouse, RangeConfinesThePointer) {
  TestKernel tk;
  tk.Start();
  vexo::SetMouseRange(tk.k, 10, 20, 100, 200);
  int16_t x, y, buttons;
  // Both coordinates lie outside the range: x is raised from 0 to 10 and y lowered from 479 to
  // 200.
  vexo::MoveMouse(tk.k, 0, 479);
  vexo::ReadMouse(tk.k, x, y, buttons);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 200);
  vexo::MoveMouse(tk.k, 50, 60);
  vexo::ReadMouse(tk.k, x, y, buttons);
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 60);
}

TEST(Mouse, WithoutAMouseEverythingReadsZero) {
  TestOptions options;
  options.mouse_present = false;
  TestKernel tk(options);
  tk.Start();
  EXPECT_EQ(tk.k.mouse.MousePresent, 0);
  EXPECT_FALSE(tk.machine.Pointer().visible);
  // Started at 1, so that the zeros must have been written by the call.
  int16_t x = 1, y = 1, buttons = 1;
  vexo::ReadMouse(tk.k, x, y, buttons);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(buttons, 0);
  vexo::ShowMouse(tk.k);
  EXPECT_FALSE(tk.machine.Pointer().visible);
  int16_t function = 3, b = 5, c = 6, d = 7;
  vexo::MouseCall(tk.k, function, b, c, d);
  EXPECT_EQ(function, 0);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(d, 0);
}

TEST(Mouse, MouseCallServesTheDriverFunctions) {
  TestKernel tk;
  tk.Start();
  int16_t function = 4, b = 0, c = 100, d = 120;
  vexo::MouseCall(tk.k, function, b, c, d);  // set position
  function = 3;
  vexo::MouseCall(tk.k, function, b, c, d);  // read position
  // Function 3 returns the buttons in the second argument and the position in the third and
  // fourth, and leaves the first alone.
  EXPECT_EQ(function, 3);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(c, 100);
  EXPECT_EQ(d, 120);

  // The third and fourth arguments are the lowest and highest position. The pointer at (100, 120)
  // is outside both ranges and is pulled to the nearest ends, 200 and 60.
  function = 7, c = 200, d = 300;
  vexo::MouseCall(tk.k, function, b, c, d);  // horizontal range
  function = 8, c = 50, d = 60;
  vexo::MouseCall(tk.k, function, b, c, d);  // vertical range
  function = 3;
  vexo::MouseCall(tk.k, function, b, c, d);
  EXPECT_EQ(c, 200);
  EXPECT_EQ(d, 60);

  function = 2;
  vexo::MouseCall(tk.k, function, b, c, d);  // hide
  EXPECT_FALSE(tk.machine.Pointer().visible);
  function = 1;
  vexo::MouseCall(tk.k, function, b, c, d);  // show
  EXPECT_TRUE(tk.machine.Pointer().visible);

  function = 9, b = 4, c = 5;
  vexo::MouseCall(tk.k, function, b, c, d);  // hot spot of the shape
  EXPECT_EQ(tk.machine.Pointer().shape.hot_x, 4);
  EXPECT_EQ(tk.machine.Pointer().shape.hot_y, 5);
  // Setting the hot spot keeps the arrow's masks: row 1 still has bit 15 and bits 12 to 0.
  EXPECT_EQ(tk.machine.Pointer().shape.screen_mask[1], 0x9FFF);

  function = 0;
  vexo::MouseCall(tk.k, function, b, c, d);  // reset
  // The function argument turns into -1 when a mouse answers, and the second one into 3.
  EXPECT_EQ(function, -1);
  EXPECT_EQ(b, 3);
  EXPECT_EQ(tk.k.mouse.show_level, -1);
}

// The two bytes of one mask row, low byte first. Row r is at 2 * r in the screen mask and at 32 +
// 2 * r in the pointer mask.
std::string Bytes(const std::string& block, std::size_t at) { return block.substr(at, 2); }

TEST(PointerShapes, ArrowMaskBytes) {
  std::string block;
  ASSERT_EQ(vexo::PointerBitsToMasks(vexo::kArrowShapeText, 1, 1, block), 0);
  // Two masks of 16 rows with two bytes each.
  ASSERT_EQ(block.size(), 64u);
  // Screen-mask row 1: bit 15, then bits 12 to 0.
  EXPECT_EQ(Bytes(block, 2), "\xFF\x9F");
  // Pointer-mask row 2: bit 13 alone.
  EXPECT_EQ(Bytes(block, 32 + 4), std::string("\x00\x20", 2));
}

TEST(PointerShapes, TextOfTheWrongLengthGivesAZeroBlock) {
  std::string block = "left over";
  // The text must have exactly 2 * 16 * 16 = 512 characters. One too few or one too many returns
  // -1 and replaces the old block with zeros.
  EXPECT_EQ(vexo::PointerBitsToMasks(std::string(vexo::kArrowShapeText).substr(0, 511), 0, 0, block), -1);
  EXPECT_EQ(block, std::string(64, '\0'));
  EXPECT_EQ(vexo::PointerBitsToMasks(std::string(513, '1'), 0, 0, block), -1);
  EXPECT_EQ(block, std::string(64, '\0'));
}

TEST(PointerShapes, OnlyTheCharacterOneSetsABit) {
  std::string text(512, 'x');
  text[0] = '1';
  // Character 17 is row 1, column 1. Column 0 is bit 15, so this is bit 14, 0x4000, stored as 00
  // 40.
  text[17] = '1';
  std::string block;
  ASSERT_EQ(vexo::PointerBitsToMasks(text, 0, 0, block), 0);
  EXPECT_EQ(Bytes(block, 0), std::string("\x00\x80", 2));
  EXPECT_EQ(Bytes(block, 2), std::string("\x00\x40", 2));
}

TEST(PointerShapes, ShortMaskBlockLeavesTheShape) {
  TestKernel tk;
  tk.Start();
  // One byte short of the 64, so neither the hot spot 7, 7 nor the zero masks may be taken over.
  vexo::SetPointerShape(tk.k, 7, 7, std::string(63, '\0'));
  EXPECT_EQ(tk.machine.Pointer().shape.hot_x, 1);
  EXPECT_EQ(tk.machine.Pointer().shape.screen_mask[0], 0xFFFF);
}

TEST(PointerShapes, ArrowTipLiesOnThePointerPosition) {
  TestKernel tk;
  tk.Start();
  // A screen of colour 6 under the pointer.
  for (int plane : {1, 2}) std::fill_n(tk.machine.Frame().planes[plane].begin(), 480 * 80, uint8_t{0xFF});
  vexo::MoveMouse(tk.k, 100, 100);
  int16_t x, y, buttons;
  vexo::ReadMouse(tk.k, x, y, buttons);
  ASSERT_EQ(x, 100);
  ASSERT_EQ(y, 100);
  const std::vector<uint8_t> screen = tk.machine.Screen();
  // The arrow's hot spot is (1, 1), so its row r and column c appear at (x - 1 + c, y - 1 + r).
  // Where both masks leave the screen alone, the 6 shows through.
  auto at = [&](int px, int py) { return screen[py * 640 + px]; };
  EXPECT_EQ(at(x, y), 0);          // row 1, column 1: the black tip
  EXPECT_EQ(at(x - 1, y - 1), 6);  // row 0: transparent
  EXPECT_EQ(at(x, y - 1), 6);
  EXPECT_EQ(at(x - 1, y), 6);       // row 1, column 0: transparent
  EXPECT_EQ(at(x + 1, y + 1), 15);  // row 2, column 2: white
  EXPECT_EQ(at(x, y + 1), 0);       // row 2, column 1: the black edge
}

}  // namespace
