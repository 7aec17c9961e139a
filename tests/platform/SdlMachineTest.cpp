// The SDL backend on a virtual X display of the test's own, and without any
// display at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "kernel/Kernel.h"
#include "platform/posix/Posix.h"
#include "platform/sdl/Sdl.h"
#include "tests/platform/LeakCheckPause.h"
#include "tests/platform/XScreen.h"
#include "tests/platform/Xvfb.h"
#include "tests/support/TestKernel.h"

namespace {

using platform::sdl::Machine;
using platform_tests::LeakCheckPause;
using platform_tests::Xvfb;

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
  EXPECT_EQ(m.DisplayFailure(), "");
  ASSERT_TRUE(ReadUntilPresented(m, m.Presents()));
  EXPECT_EQ(m.ShownColour(100, 50), platform::ArgbColour({63, 63, 63}));  // the pointer
  EXPECT_EQ(m.ShownColour(101, 50), platform::ArgbColour({10, 20, 30}));
  EXPECT_EQ(m.ShownColour(639, 479), platform::ArgbColour({10, 20, 30}));

  m.Tone(880, 10);  // the dummy audio driver plays it

  // Nothing changed: no frame; a pixel changed: one more.
  const int presents = m.Presents();
  for (int i = 0; i < 12; ++i) m.Ticks();
  EXPECT_EQ(m.Presents(), presents);
  m.Frame().planes[3][200 * 80 + 10] = 0x80;  // pixel (80, 200) becomes colour 14
  ASSERT_TRUE(ReadUntilPresented(m, presents));
  EXPECT_EQ(m.ShownColour(80, 200), platform::ArgbColour(platform::StandardPaletteColour(14)));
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
    for (int read = 0; read < platform::PointerEvents::kReadsPerButtonState; ++read) {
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
  // The host pointer at the window's centre, where the reset puts the program's.
  SDL_WarpMouseInWindow(SDL_GetWindowFromID(m.WindowId()), 640, 480);
  m.Reset();
  int x, y, buttons;
  m.Read(x, y, buttons);
  EXPECT_EQ(y, 175);  // the centre of 350 rows
  PushMouse(m, SDL_MOUSEMOTION, 0, 959);
  m.Read(x, y, buttons);
  EXPECT_EQ(y, 349);
}

// Without a window manager, F11 into full screen, back and in again: after
// every toggle the screen shows whole at twice its size, centred on the
// 1280 x 1024 display as before (rows 32 to 991), black above and below.
TEST_F(SdlMachineTest, FullScreenAndBackShowTheWholeScreenCentred) {
  Machine m;
  Start(m);
  const struct {
    const char* toggle;
    bool full;
  } toggles[] = {{"into full screen", true}, {"back", false}, {"into full screen again", true}};
  for (const auto& [toggle, full] : toggles) {
    SDL_Event f11{};
    f11.type = SDL_KEYDOWN;
    f11.key.keysym.sym = SDLK_F11;
    SDL_PushEvent(&f11);
    const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < settled) m.Ticks();
    const auto screen = m.LastFrame();
    ASSERT_TRUE(screen);
    const platform_tests::ScreenArea shown = platform_tests::ReadScreen(xvfb_.display(), 0, 0, 1280, 1024);
    ASSERT_EQ(shown.height, 1024);
    // The area twice the size, centred in the window: on the whole screen
    // in full screen, where the window was before it otherwise.
    const auto window = platform_tests::FindShownWindow(xvfb_.display());
    ASSERT_TRUE(window);
    if (full) {
      EXPECT_EQ(window->width, 1280);
    }
    const int left = window->x + (window->width - 1280) / 2, top = window->y + (window->height - 960) / 2;
    size_t differing = 0;
    for (int y = 0; y < 960; ++y)
      for (int x = 0; x < 1280; ++x) {
        const platform::Rgb6 colour = screen->palette[screen->indices[y / 2 * 640 + x / 2]];
        differing += shown.At(left + x, top + y) != (platform::ArgbColour(colour) & 0xFFFFFF);
      }
    EXPECT_EQ(differing, 0u) << "pixels of the screen wrong after going " << toggle;
    if (full) {
      EXPECT_EQ(shown.At(640, 0), 0u) << "the bar above";
      EXPECT_EQ(shown.At(640, 1023), 0u) << "the bar below";
    }
  }
}

// A window manager may make the window smaller than the screen's 640 x 480
// (a tiling one does): it shows the middle of the screen, 500 x 300 of it
// from (70, 90) on.
TEST_F(SdlMachineTest, AWindowSmallerThanTheScreenShowsItsMiddle) {
  Machine m;
  Start(m);
  std::mt19937 random(5);
  for (auto& plane : m.Frame().planes) std::generate(plane.begin(), plane.end(), [&] { return random(); });
  ASSERT_TRUE(platform_tests::ResizeShownWindows(xvfb_.display(), 500, 300));
  const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < settled) m.Ticks();
  // The window sits where it was.
  const auto window = platform_tests::FindShownWindow(xvfb_.display());
  ASSERT_TRUE(window);
  const platform_tests::ScreenArea shown =
      platform_tests::ReadScreen(xvfb_.display(), window->x, window->y, 500, 300);
  ASSERT_EQ(shown.height, 300);
  const auto screen = m.LastFrame();
  ASSERT_TRUE(screen);
  size_t differing = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 500; ++x) {
      const platform::Rgb6 colour = screen->palette[screen->indices[(90 + y) * 640 + 70 + x]];
      differing += shown.At(x, y) != (platform::ArgbColour(colour) & 0xFFFFFF);
    }
  EXPECT_EQ(differing, 0u);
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

// The X server goes away under a kernel whose screen store is on files: the
// next read ends the run with DisplayLost, and the kernel's end removes the
// store's folder and files, as on any other end.
TEST_F(SdlMachineTest, ALostDisplayEndsTheRunAtTheNextReadAndTheStoreFilesGo) {
  testing_support::TempDir temp, drive_c;
  testing_support::MapEnvironment environment;
  environment.values["TEMP"] = "D:\\";
  // No extended or expanded memory, and too little conventional memory.
  platform::posix::HeapMemory memory({0, 0, 1000});
  platform::posix::DosDrives drives({{'C', drive_c.path().string()}, {'D', temp.path().string()}}, 'C');
  testing_support::RecordingPrinter printer;
  Machine m;
  platform::Platform services{m, m, m, m, m, m, printer, drives, environment, memory};
  const auto entries = [&] { return std::distance(std::filesystem::recursive_directory_iterator(temp.path()), {}); };
  {
    vexo::Kernel k(services);
    ASSERT_EQ(m.ProbeFlags(), 32);
    vexo::ScreenSetup(k, 12, -1);
    vexo::ReadConfig(k, "");
    testing_support::OpenDialogSizedWindow(k);
    ASSERT_GT(entries(), 1) << "the store is not on files";
    xvfb_.Kill();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool lost = false;
    while (!lost && std::chrono::steady_clock::now() < end) {
      try {
        m.Ticks();
      } catch (const platform::DisplayLost&) {
        lost = true;
      }
    }
    EXPECT_TRUE(lost);
  }
  EXPECT_EQ(entries(), 0);
}

// While the printer waits, the window's own title says so after half a
// second and is restored when printing is done; a click and a key meanwhile
// are not for the program (Tab moves the focus mark to Cancel, where Enter
// gives up), but the pointer still follows the mouse.
TEST_F(SdlMachineTest, WhileThePrinterWaitsTheTitleSaysSoInputIsDroppedAndCancelGivesUp) {
  platform::sdl::Options options;
  options.title = "Your friend the TANDY DMP 440 - dmpsetup";
  Machine m(options);
  Start(m);
  // Cancel's hot spot; the window shows the screen twice its size.
  m.SetCancelButton({160, 100, 240, 140});
  std::string marks;
  m.SetFocusMark([&marks](bool on_cancel) { marks += on_cancel ? 'C' : 'G'; });
  SDL_Window* window = SDL_GetWindowFromID(m.WindowId());
  const std::string own = SDL_GetWindowTitle(window);
  const std::string waiting = own + " (waiting for the printer)";
  // The host pointer's move to where Start put the program's comes first.
  const auto warped = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  while (std::chrono::steady_clock::now() < warped) m.Ticks();

  PushMouse(m, SDL_MOUSEBUTTONDOWN, 300, 200, SDL_BUTTON_LEFT);
  PushMouse(m, SDL_MOUSEBUTTONUP, 300, 200, SDL_BUTTON_LEFT);
  PushMouse(m, SDL_MOUSEMOTION, 401, 301);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.windowID = m.WindowId();
  key.key.keysym.sym = SDLK_TAB;
  SDL_PushEvent(&key);
  ASSERT_TRUE(m.ServeWhilePrinting(100));
  EXPECT_EQ(SDL_GetWindowTitle(window), own);
  EXPECT_EQ(marks, "C") << "Tab moves the focus to Cancel";
  ASSERT_TRUE(m.ServeWhilePrinting(600));
  EXPECT_EQ(SDL_GetWindowTitle(window), waiting);
  ASSERT_TRUE(m.ServeWhilePrinting(1200));
  EXPECT_EQ(SDL_GetWindowTitle(window), waiting);
  m.PrintingDone();
  EXPECT_EQ(SDL_GetWindowTitle(window), own);

  int x, y, buttons;
  for (int read = 0; read < 2 * platform::PointerEvents::kReadsPerButtonState; ++read) {
    m.Read(x, y, buttons);
    EXPECT_EQ(buttons, 0) << "read " << read;
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 150);
  }
  platform::Keystroke stroke;
  EXPECT_FALSE(m.NextKeystroke(stroke));

  // A press on Cancel released beside it is no click on it; one released
  // on it gives up.
  PushMouse(m, SDL_MOUSEBUTTONDOWN, 400, 240, SDL_BUTTON_LEFT);
  PushMouse(m, SDL_MOUSEBUTTONUP, 500, 240, SDL_BUTTON_LEFT);
  ASSERT_TRUE(m.ServeWhilePrinting(100));
  PushMouse(m, SDL_MOUSEBUTTONDOWN, 400, 240, SDL_BUTTON_LEFT);
  PushMouse(m, SDL_MOUSEBUTTONUP, 402, 242, SDL_BUTTON_LEFT);
  EXPECT_FALSE(m.ServeWhilePrinting(200));
  EXPECT_EQ(m.GivenUpBy(), platform::WaitEnd::kCancel);
  m.PrintingDone();

  // The focus is still on Cancel: Enter there gives up too.
  key.key.keysym.sym = SDLK_RETURN;
  SDL_PushEvent(&key);
  EXPECT_FALSE(m.ServeWhilePrinting(100));
  EXPECT_EQ(m.GivenUpBy(), platform::WaitEnd::kCancel);
  m.PrintingDone();

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_FALSE(m.ServeWhilePrinting(1500));
  EXPECT_EQ(m.GivenUpBy(), platform::WaitEnd::kClosed);
}

// While the printer waits the pointer is the platform's hourglass, shown
// even where the kernel hid its own, the title says what the printer
// reports, and Esc gives up (and only on the printer); afterwards the
// kernel's pointer is back, and a failure's reason leads the title until a
// retry waits.
TEST_F(SdlMachineTest, WhileThePrinterWaitsThePointerIsAnHourglassAndTheTitleSaysWhatItWaitsFor) {
  platform::sdl::Options options;
  options.title = "Your friend the TANDY DMP 440 - dmpsetup - /dev/usb/lp0";
  Machine m(options);
  Start(m);
  m.SetVisible(false);
  SDL_Window* window = SDL_GetWindowFromID(m.WindowId());
  const std::string own = SDL_GetWindowTitle(window);
  // The pointer's hot spot is at (100, 50); the screen around it is colour 6.
  const auto pixel = [&m](int x, int y) { return m.LastFrame()->indices[static_cast<size_t>(y) * 640 + x]; };
  ASSERT_EQ(pixel(100, 50), 6);

  m.PrinterReports("media-empty");
  ASSERT_TRUE(m.ServeWhilePrinting(100));
  EXPECT_EQ(SDL_GetWindowTitle(window), own);
  EXPECT_EQ(pixel(100, 50), 6) << "no hourglass before half a second";
  ASSERT_TRUE(m.ServeWhilePrinting(600));
  EXPECT_EQ(SDL_GetWindowTitle(window), own + " (waiting for the printer: media-empty)");
  // The arrow's black tip at the hot spot, white inside below it; the
  // hourglass's black top bar 6 rows below and from 9 pixels right of the
  // hot spot, 7 wide, white inside below the bar.
  EXPECT_EQ(pixel(100, 50), 0);
  EXPECT_EQ(pixel(101, 52), 15);
  for (int x = 109; x < 116; ++x) EXPECT_EQ(pixel(x, 56), 0) << x;
  for (int x = 110; x < 115; ++x) EXPECT_EQ(pixel(x, 57), 15) << x;
  m.PrinterReports("off line, out of paper");
  EXPECT_EQ(SDL_GetWindowTitle(window), own + " (waiting for the printer: off line, out of paper)");
  m.PrinterReports("");
  EXPECT_EQ(SDL_GetWindowTitle(window), own + " (waiting for the printer)");

  m.PrintingDone();
  EXPECT_EQ(SDL_GetWindowTitle(window), own);
  EXPECT_EQ(pixel(100, 50), 6) << "the kernel's hidden pointer is back";
  m.SetVisible(true);
  EXPECT_EQ(pixel(100, 50), 15);
  EXPECT_EQ(pixel(115, 56), 6);
  const std::string reason =
      "error 24: /dev/usb/lp0 took 0 of 7 bytes within 10 s; the printer reports: off line";
  m.PrintingFailed(reason);
  EXPECT_EQ(SDL_GetWindowTitle(window), reason + " - dmpsetup");

  // A retry: its wait is the news, not the failure before it.
  ASSERT_TRUE(m.ServeWhilePrinting(0));
  EXPECT_EQ(SDL_GetWindowTitle(window), own);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.windowID = m.WindowId();
  key.key.keysym.sym = SDLK_ESCAPE;
  SDL_PushEvent(&key);
  EXPECT_FALSE(m.ServeWhilePrinting(100));
  EXPECT_EQ(m.GivenUpBy(), platform::WaitEnd::kEsc);
  m.PrintingDone();
  // Esc gives up on the printer only: the run goes on.
  int x = 0, y = 0, buttons = 0;
  m.Read(x, y, buttons);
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

// No display named, and one named that is not there: the probe answers 0,
// the machine says why for the user, and tones are silent.
struct NoDisplayCase {
  const char* name;
  const char* display;  // nullptr: unset
  const char* failure_start;
};

// Cases print as their names in the test list.
void PrintTo(const NoDisplayCase& c, std::ostream* out) { *out << c.name; }

class SdlMachineWithoutDisplay : public testing::TestWithParam<NoDisplayCase> {};

TEST_P(SdlMachineWithoutDisplay, ProbeAnswersZeroSaysWhyAndTonesAreSilent) {
  [[maybe_unused]] LeakCheckPause pause;
  if (std::filesystem::exists("/dev/dri"))
    GTEST_SKIP() << "a DRM device could show the screen on the console";
  const NoDisplayCase& c = GetParam();
  if (c.display)
    setenv("DISPLAY", c.display, 1);
  else
    unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  Machine m;
  EXPECT_EQ(m.ProbeFlags(), 0);
  const std::string failure = m.DisplayFailure();
  EXPECT_EQ(failure.rfind(c.failure_start, 0), 0u) << failure;
  EXPECT_TRUE(failure.ends_with("; xvfb-run gives a virtual one")) << failure;
  m.Tone(880, 5);
  EXPECT_LT(m.Ticks(), platform::kTicksPerDay);
  unsetenv("DISPLAY");
}

INSTANTIATE_TEST_SUITE_P(
    Displays, SdlMachineWithoutDisplay,
    testing::Values(NoDisplayCase{"NoneNamed", nullptr, "DISPLAY is not set;"},
                    NoDisplayCase{"NamedButNotThere", ":4093", "the display could not be opened: "}),
    [](const testing::TestParamInfo<NoDisplayCase>& param_info) { return param_info.param.name; });

TEST(SdlSpeaker, WithoutASoundCardTonesAreSilentAndSayNothing) {
  [[maybe_unused]] LeakCheckPause pause;
  // SDL's own choice of audio drivers, as a user's run makes it.
  unsetenv("SDL_AUDIODRIVER");
  testing::internal::CaptureStderr();
  {
    platform::sound::SquareWaveSpeaker speaker;
    speaker.Tone(880, 5);
    speaker.Tone(440, 5);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace

// The window on screens of two sizes: the largest whole scale whose window,
// with room for a title bar, fits; wholly on the screen; its title and icon.
struct ScreenCase {
  const char* name;
  const char* screen;
  int width, height;
  int requested, scale;
  bool note;  // the scale asked for is lowered, with a note on standard error
};

void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.name; }

class SdlWindowOnScreen : public testing::TestWithParam<ScreenCase> {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (xvfb_.display().empty()) GTEST_SKIP() << "Xvfb could not be started";
  }
  LeakCheckPause pause_;
  Xvfb xvfb_{GetParam().screen};
};

TEST_P(SdlWindowOnScreen, TakesTheLargestScaleThatFitsAndIsWhollyVisible) {
  const ScreenCase& c = GetParam();
  platform::sdl::Options options;
  options.scale = c.requested;
  options.title = "Your friend the TANDY DMP 440 - dmpsetup";
  options.icon_size = 16;
  options.icon.assign(16 * 16, 0xFF00FF00u);
  options.icon[0] = 0xFFFF0000u;
  Machine m(std::move(options));
  testing::internal::CaptureStderr();
  ASSERT_EQ(m.ProbeFlags(), 32);
  const std::string err = testing::internal::GetCapturedStderr();
  m.SetMode(12);
  EXPECT_EQ(m.Scale(), c.scale);
  EXPECT_EQ(err.find("--scale " + std::to_string(c.requested) + " does not fit") != std::string::npos, c.note)
      << err;

  SDL_Window* window = SDL_GetWindowFromID(m.WindowId());
  int x, y, w, h;
  SDL_GetWindowPosition(window, &x, &y);
  SDL_GetWindowSize(window, &w, &h);
  EXPECT_EQ(w, 640 * c.scale);
  EXPECT_EQ(h, 480 * c.scale);
  // Centred, with the room a title bar takes above the window.
  EXPECT_EQ(x, (c.width - w) / 2);
  EXPECT_GE(y, 48);
  EXPECT_LE(y + h, c.height);
  EXPECT_STREQ(SDL_GetWindowTitle(window), "Your friend the TANDY DMP 440 - dmpsetup");
}

INSTANTIATE_TEST_SUITE_P(
    Screens, SdlWindowOnScreen,
    testing::Values(ScreenCase{"Sxga", "1280x1024x24", 1280, 1024, 0, 2, false},
                    ScreenCase{"SxgaAskedForThree", "1280x1024x24", 1280, 1024, 3, 2, true},
                    ScreenCase{"Uhd", "3840x2160x24", 3840, 2160, 0, 4, false},
                    ScreenCase{"UhdAskedForThree", "3840x2160x24", 3840, 2160, 3, 3, false}),
    [](const testing::TestParamInfo<ScreenCase>& param_info) { return param_info.param.name; });
