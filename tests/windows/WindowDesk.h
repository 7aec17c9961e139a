// A started kernel on the headless platform whose desk-top is painted in its
// colour, so that black outlines stand out, with helpers to open windows and
// to follow the mouse the way the controls do. The script gets a quiet tail
// for the reads that follow the last input.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/platform/PngReading.h"
#include "tests/support/TestKernel.h"

namespace windows_test {

using testing_support::hl::Step;

struct Rect {
  int16_t left, top, right, bottom;
};

// Steps that change nothing: room for the input reads of a test that follows
// no user input (a release wait, a close), since a used-up script ends the run.
inline std::vector<Step> Quiet(int steps = 64) { return std::vector<Step>(steps, testing_support::Wait(0)); }

// Visible pages as the script's framebuffer steps write them, read back.
class Captures {
 public:
  // A step that writes the page at that moment under `name`.
  Step Capture(const std::string& name) const {
    Step step;
    step.kind = Step::Kind::kFramebuffer;
    step.file = File(name);
    return step;
  }
  // The page written under `name`; empty when the step was not reached.
  std::vector<uint8_t> Page(const std::string& name) const {
    const platform_tests::PalettePng png = platform_tests::ReadPalettePng(File(name));
    return png.ok ? png.indices : std::vector<uint8_t>{};
  }

 private:
  std::string File(const std::string& name) const { return (directory_.path() / (name + ".png")).string(); }
  testing_support::TempDir directory_;
};

class Desk {
 public:
  // `waiting` runs each time the kernel is found waiting for input, before
  // the next step (see headless::Options::waiting).
  explicit Desk(std::vector<Step> script = {}, std::function<void()> waiting = {})
      : t(Options(std::move(script), std::move(waiting))), k(t.k), s(t.k.settings) {
    t.Start();
    desk_colour = s.DeskTopcolr;
    vexo::FillBox(k, 0, 0, s.ScreenMaxX, s.ScreenMaxY, desk_colour);
  }

  // Fills the rectangle and the title into the request record, leaving every
  // other field as it is, and opens the window.
  int16_t Open(Rect r, const std::string& title = "Test") {
    vexo::WindowRequest& request = k.windows.request;
    request.WinLeft = r.left;
    request.WinTop = r.top;
    request.WinRight = r.right;
    request.WinBottom = r.bottom;
    request.WinTitle = title;
    return vexo::OpenWindow(k);
  }

  int Pixel(int x, int y) { return t.Pixel(x, y); }

  // Reads the mouse until a button is held, as a control's poll loop does.
  void WaitForPress() {
    int16_t x, y, buttons = 0;
    while (buttons == 0) vexo::ReadMouse(k, x, y, buttons);
  }

  int16_t Dispatch(int16_t command) {
    k.registry.HotSpotCommand = command;
    return vexo::HotSpotDispatch(k);
  }

  // Registers a hot spot for the current window.
  void Register(Rect r, int16_t enabled = -1, int16_t tab_stop = -1) {
    vexo::Registry& reg = k.registry;
    reg.HotSpotLeft = r.left;
    reg.HotSpotTop = r.top;
    reg.HotSpotRight = r.right;
    reg.HotSpotBottom = r.bottom;
    reg.HotSpotEnabled = enabled;
    reg.HotSpotTabStop = tab_stop;
    Dispatch(vexo::kRegisterHotSpot);
  }

  std::string Sounds() const { return t.sound_log.str(); }

  std::vector<uint8_t> Page() const { return t.machine.VisiblePage(); }
  static int At(const std::vector<uint8_t>& page, int x, int y) { return page.at(y * 640 + x); }

  testing_support::TestKernel t;
  vexo::Kernel& k;
  vexo::Settings& s;
  int32_t desk_colour = 0;

 private:
  static testing_support::TestOptions Options(std::vector<Step> script, std::function<void()> waiting) {
    testing_support::TestOptions options;
    options.script = std::move(script);
    options.waiting = std::move(waiting);
    const std::vector<Step> tail = Quiet();
    options.script.insert(options.script.end(), tail.begin(), tail.end());
    return options;
  }
};

// The two tones of the error sound as the headless speaker logs them.
inline const std::string kErrorTones = "tone 2217 42\ntone 1245 42\n";

// Script steps joined into one script.
inline std::vector<Step> Script(std::initializer_list<std::vector<Step>> parts) {
  std::vector<Step> script;
  for (const auto& part : parts) script.insert(script.end(), part.begin(), part.end());
  return script;
}

}  // namespace windows_test
