// The pointer device calls every backend shares: what the program's reset,
// moves, ranges, shape and visibility leave in the pointer that is composed.
#include <gtest/gtest.h>

#include "platform/PointerStateDevice.h"

namespace {

// A device whose screen height the test sets, as a display's mode would.
class Device final : public platform::PointerStateDevice {
 public:
  bool Present() override { return true; }
  void Read(int& x, int& y, int& buttons) override {
    x = pointer_.view.x;
    y = pointer_.view.y;
    buttons = 0;
  }
  int Height() const override { return height; }
  const platform::PointerView& View() const { return pointer_.view; }

  int height = 480;
};

// Reset centres the pointer on the screen of the mode in force when it is
// called, hides it and gives back the whole screen as its range.
TEST(PointerStateDevice, ResetCentresOnTheScreenOfTheModeSetHidden) {
  Device device;
  device.SetVisible(true);
  device.SetHorizontalRange(10, 20);
  device.height = 350;
  device.Reset();
  EXPECT_EQ(device.View().x, 320);
  EXPECT_EQ(device.View().y, 175);
  EXPECT_FALSE(device.View().visible);
  device.Move(1000, 1000);
  EXPECT_EQ(device.View().x, 639);
  EXPECT_EQ(device.View().y, 349);

  device.height = 480;
  device.Reset();
  EXPECT_EQ(device.View().y, 240);
  device.Move(-5, 1000);
  EXPECT_EQ(device.View().x, 0);
  EXPECT_EQ(device.View().y, 479);
}

// Moves stay inside the ranges set (given either way round), and setting a
// range brings the pointer into it; shape and visibility go to the view.
TEST(PointerStateDevice, MovesStayInsideTheRangesAndShapeAndVisibilityReachTheView) {
  Device device;
  device.Reset();
  device.SetHorizontalRange(300, 100);
  EXPECT_EQ(device.View().x, 300);
  device.SetVerticalRange(50, 60);
  EXPECT_EQ(device.View().y, 60);
  device.Move(20, 55);
  EXPECT_EQ(device.View().x, 100);
  EXPECT_EQ(device.View().y, 55);

  platform::PointerShape shape;
  shape.pointer_mask[3] = 0x8000;
  shape.hot_x = 2;
  device.SetShape(shape);
  device.SetVisible(true);
  EXPECT_EQ(device.View().shape, shape);
  EXPECT_TRUE(device.View().visible);
}

}  // namespace
