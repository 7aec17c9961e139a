// The SDL backend on a virtual X display of the test's own, and without any
// display at all.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include "platform/sdl/Sdl.h"
#include "tests/platform/Xvfb.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using platform::sdl::Machine;
using platform_tests::Xvfb;

// SDL video's system libraries (D-Bus, X11 and its extensions, loaded and
// unloaded at run time) keep a few blocks to the end of the process: the
// leak checker leaves what is allocated while a window test runs alone.
class LeakCheckPause {
 public:
#if defined(__SANITIZE_ADDRESS__)
  LeakCheckPause() { __lsan_disable(); }
  ~LeakCheckPause() { __lsan_enable(); }
#endif
};

// Reads the clock until the machine has presented more than `presents`
// frames; false after two seconds.
bool ReadUntilPresented(Machine& m, int presents) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (m.Presents() <= presents)
    if (m.Ticks(), std::chrono::steady_clock::now() > end) return false;
  return true;
}

class SdlMachineTest : public testing::Test {
 protected:
  LeakCheckPause pause_;
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (xvfb_.display().empty()) GTEST_SKIP() << "Xvfb could not be started";
  }

  // Mode 12, colour 6 everywhere, a pointer of one white pixel at (100, 50).
  // The window opens under the host pointer, which then moves the program's
  // one; the reads take in those first events before the pointer is moved.
  void Start(Machine& m) {
    ASSERT_EQ(m.ProbeFlags(), 32);
    m.SetMode(12);
    const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (std::chrono::steady_clock::now() < settled) m.Ticks();
    for (int plane : {1, 2}) std::fill_n(m.Frame().planes[plane].begin(), 480 * 80, uint8_t{0xFF});
    m.SetPaletteRegister(6, {10, 20, 30});
    platform::PointerShape shape;
    shape.screen_mask.fill(0xFFFF);
    shape.screen_mask[0] = 0x7FFF;
    shape.pointer_mask[0] = 0x8000;
    m.Reset();
    m.SetShape(shape);
    m.Move(100, 50);
    m.SetVisible(true);
  }

  // Pushes a mouse event at window coordinates, as the window system would.
  static void PushMouse(const Machine& m, Uint32 type, int x, int y, Uint8 button = 0) {
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
      event.motion.windowID = m.WindowId();
      event.motion.x = x;
      event.motion.y = y;
    } else {
      event.button.windowID = m.WindowId();
      event.button.button = button;
      event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      event.button.x = x;
      event.button.y = y;
    }
    SDL_PushEvent(&event);
  }

  Xvfb xvfb_;
};

TEST_F(SdlMachineTest, OpensAScaledWindowAndPresentsOnlyChanges) {
  Machine m;
  Start(m);
  EXPECT_EQ(m.Scale(), 2);  // 1280 x 960 fits the 1280 x 1024 display
  ASSERT_TRUE(ReadUntilPresented(m, m.Presents()));
  EXPECT_EQ(m.PresentedPixels()[50 * 640 + 100], platform::ArgbColour({63, 63, 63}));  // the pointer
  EXPECT_EQ(m.PresentedPixels()[50 * 640 + 101], platform::ArgbColour({10, 20, 30}));
  EXPECT_EQ(m.PresentedPixels()[479 * 640 + 639], platform::ArgbColour({10, 20, 30}));

  m.Tone(880, 10);  // the dummy audio driver plays it

  // Nothing changed: no frame; a pixel changed: one more.
  const int presents = m.Presents();
  for (int i = 0; i < 12; ++i) m.Ticks();
  EXPECT_EQ(m.Presents(), presents);
  m.Frame().planes[3][200 * 80 + 10] = 0x80;  // pixel (80, 200) becomes colour 14
  ASSERT_TRUE(ReadUntilPresented(m, presents));
  EXPECT_EQ(m.PresentedPixels()[200 * 640 + 80], platform::ArgbColour(platform::StandardPaletteColour(14)));
}

TEST_F(SdlMachineTest, KeysArriveAsPcKeystrokes) {
  Machine m;
  Start(m);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_TAB;
  key.key.keysym.mod = KMOD_LSHIFT;
  SDL_PushEvent(&key);
  key.key.keysym.sym = SDLK_a;
  SDL_PushEvent(&key);  // gives nothing itself: its character comes as text
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::strcpy(text.text.text, "A\xC3\xBC");  // A, u diaeresis
  SDL_PushEvent(&text);

  platform::Keystroke stroke;
  ASSERT_TRUE(m.NextKeystroke(stroke));
  EXPECT_EQ(stroke.character, 0);
  EXPECT_EQ(stroke.scan, 15);
  ASSERT_TRUE(m.NextKeystroke(stroke));
  EXPECT_EQ(stroke.character, 'A');
  EXPECT_EQ(stroke.scan, 30);
  ASSERT_TRUE(m.NextKeystroke(stroke));
  EXPECT_EQ(stroke.character, 0x81);
  EXPECT_FALSE(m.NextKeystroke(stroke));

  EXPECT_FALSE(m.AltHeld());
  SDL_SetModState(KMOD_LALT);
  EXPECT_TRUE(m.AltHeld());
}

TEST_F(SdlMachineTest, MouseThroughTheScaleWithEveryPressAndRelease) {
  Machine m;
  Start(m);
  int x, y, buttons;
  PushMouse(m, SDL_MOUSEMOTION, 201, 101);
  m.Read(x, y, buttons);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 50);

  // A click whose press and release arrive together is still seen whole,
  // each state for as many reads as a control needs to notice it.
  PushMouse(m, SDL_MOUSEBUTTONDOWN, 300, 200, SDL_BUTTON_LEFT);
  PushMouse(m, SDL_MOUSEBUTTONDOWN, 300, 200, SDL_BUTTON_RIGHT);
  PushMouse(m, SDL_MOUSEBUTTONUP, 300, 200, SDL_BUTTON_LEFT);
  PushMouse(m, SDL_MOUSEBUTTONUP, 300, 200, SDL_BUTTON_RIGHT);
  for (int want : {1, 3, 2, 0}) {
    for (int read = 0; read < Machine::kReadsPerButtonState; ++read) {
      m.Read(x, y, buttons);
      EXPECT_EQ(buttons, want) << "read " << read;
      EXPECT_EQ(x, 150);
      EXPECT_EQ(y, 100);
    }
  }

  // In a larger window the screen keeps its whole-number scale, centred
  // between black bars: 1500 x 1000 holds it twice, 110 and 20 pixels in.
  SDL_SetWindowSize(SDL_GetWindowFromID(m.WindowId()), 1500, 1000);
  const auto resized = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < resized) m.Ticks();
  PushMouse(m, SDL_MOUSEMOTION, 110 + 2 * 40 + 1, 20 + 2 * 30 + 1);
  m.Read(x, y, buttons);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 30);

  // The range confines the pointer.
  m.SetHorizontalRange(0, 120);
  m.SetVerticalRange(60, 80);
  PushMouse(m, SDL_MOUSEMOTION, 1000, 10);
  m.Read(x, y, buttons);
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, 60);
}

TEST_F(SdlMachineTest, TheEgaModeFillsTheSameFourByThreeArea) {
  Machine m;
  ASSERT_EQ(m.ProbeFlags(), 32);
  m.SetMode(9);
  m.Reset();
  int x, y, buttons;
  m.Read(x, y, buttons);
  EXPECT_EQ(y, 175);  // the centre of 350 rows
  PushMouse(m, SDL_MOUSEMOTION, 0, 959);
  m.Read(x, y, buttons);
  EXPECT_EQ(y, 349);
}

TEST_F(SdlMachineTest, ClosingTheWindowEndsTheRunAtTheNextRead) {
  Machine m;
  Start(m);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  int x, y, buttons;
  EXPECT_THROW(m.Read(x, y, buttons), platform::QuitRequested);
}

TEST_F(SdlMachineTest, LastFrameIsTheScreenBeforeTextMode) {
  Machine m;
  EXPECT_FALSE(m.LastFrame());
  Start(m);
  m.SetMode(0);
  const auto last = m.LastFrame();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->height, 480);
  EXPECT_EQ(last->indices[50 * 640 + 100], 15);
  EXPECT_EQ(last->indices[50 * 640 + 101], 6);
}

TEST(SdlMachineWithoutDisplay, ProbeAnswersZeroAndTonesAreSilent) {
  [[maybe_unused]] LeakCheckPause pause;
  if (std::filesystem::exists("/dev/dri"))
    GTEST_SKIP() << "a DRM device could show the screen on the console";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  Machine m;
  EXPECT_EQ(m.ProbeFlags(), 0);
  m.Tone(880, 5);
  EXPECT_LT(m.Ticks(), platform::kTicksPerDay);
}

TEST(SdlSpeaker, WithoutASoundCardTonesAreSilentAndSayNothing) {
  [[maybe_unused]] LeakCheckPause pause;
  // SDL's own choice of audio drivers, as a user's run makes it.
  unsetenv("SDL_AUDIODRIVER");
  testing::internal::CaptureStderr();
  {
    platform::sdl::SquareWaveSpeaker speaker;
    speaker.Tone(880, 5);
    speaker.Tone(440, 5);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
