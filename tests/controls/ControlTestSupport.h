// Helpers of the control tests: frames captured by script steps, text
// checked glyph by glyph, windows to put controls in, and small picture
// and icon files.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestKernel.h"

namespace controls_test {

namespace hl = platform::headless;
using testing_support::TestKernel;
using testing_support::TestOptions;

// Visible pages (without the pointer) as the script's framebuffer steps
// write them, at the moment the script reaches each step.
class Frames {
 public:
  // A step that writes the page under `name`.
  hl::Step Capture(const std::string& name) const;
  // Colour index of a pixel of a written page; -1 when the page is missing.
  int Pixel(const std::string& name, int x, int y) const;

 private:
  testing_support::TempDir directory_;
  mutable std::map<std::string, std::vector<uint8_t>> pages_;
};

// Reads a pixel from wherever the test looks: the frame buffer or a page.
using PixelReader = std::function<int(int x, int y)>;
PixelReader Live(TestKernel& t);
PixelReader Page(const Frames& frames, const std::string& name);

// Empty when the text is drawn at (x, y) in character set `font` (0, 1 or
// 4: the 16-, 14- and 8-row built-in sets): set glyph bits in `foreground`,
// clear ones in `background`. Otherwise says where it differs.
std::string TextDifference(const PixelReader& pixel, int x, int y, std::string_view text, int font,
                           int foreground, int background);

// Empty when the two pages are equal; otherwise the first pixel that
// differs.
std::string PageDifference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want);

// A window whose client area is flat in `colour`.
void OpenPlainWindow(TestKernel& t, int left, int top, int right, int bottom, int32_t colour = 7,
                     const std::string& title = "Test");

// A started kernel with a plain window for the controls of a test.
class ControlTest : public ::testing::Test {
 protected:
  void Begin(std::vector<hl::Step> script = {}, int32_t window_colour = 7) {
    TestOptions options;
    options.script = std::move(script);
    t_ = std::make_unique<TestKernel>(options);
    t_->Start();
    OpenPlainWindow(*t_, 64, 80, 584, 356, window_colour);
  }
  vexo::ControlRequest& Request() { return t_->k.controls.request; }

  std::unique_ptr<TestKernel> t_;
};

// A "qxIH" image file of one colour.
std::string QxihFile(int width, int height, int colour);
// A 32 x 32 16-colour icon file of one colour, every pixel opaque.
std::string IconFile(int colour);

// Script steps.
std::vector<hl::Step> Keys(std::string_view characters);
hl::Step Tab();
hl::Step ShiftTab();
hl::Step Esc();
hl::Step Enter();
hl::Step Space();

}  // namespace controls_test
