// A kernel on the headless platform, started for drawing: the screen mode
// set and cleared, the settings' defaults for it (metrics, the built-in set
// of the mode) and the arrow pointer shown.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/TestKernel.h"

namespace testing_support {

class DrawingTest : public ::testing::Test {
 protected:
  void SetUp() override { StartScreen(12); }

  void StartScreen(int16_t mode) {
    t = std::make_unique<TestKernel>();
    t->Start();
    if (mode != 12) {
      vexo::ScreenSetup(k(), mode, -1);
      vexo::ReadConfig(k(), "");
    }
  }

  vexo::Kernel& k() { return t->k; }
  int Pixel(int x, int y) { return t->Pixel(x, y); }
  bool PointerShown() { return t->k.mouse.show_level == 0; }

  std::unique_ptr<TestKernel> t;
};

}  // namespace testing_support
