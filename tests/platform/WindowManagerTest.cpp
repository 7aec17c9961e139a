// The SDL window under real window managers (openbox, mutter, kwin,
// fluxbox) on an Xvfb of the test's own: placed with the frame the manager
// reports, wholly in the work area at the largest whole scale at which
// window and frame fit, the screen pixel-exact in it (also when it started
// in full screen); full screen and back leave it where it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>

#include "platform/sdl/Sdl.h"
#include "tests/platform/LeakCheckPause.h"
#include "tests/platform/WindowManager.h"
#include "tests/platform/XScreen.h"
#include "tests/platform/Xvfb.h"

namespace {

using platform::sdl::Machine;
using platform_tests::ShownWindow;

struct ManagedCase {
  const char* name;
  const char* manager;
  const char* screen;
  bool fullscreen = false;  // started in full screen, left with F11 first
};

void PrintTo(const ManagedCase& c, std::ostream* out) { *out << c.name; }

// Reads the clock, as a waiting program does, until `ready`; false after
// ten seconds.
bool ReadUntil(Machine& m, const std::function<bool()>& ready) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ready())
    if (m.Ticks(), std::chrono::steady_clock::now() > end) return false;
  return true;
}

// The screen's pixels differing from what the window at `window` shows: the
// last frame, each pixel `scale` x `scale`, centred in the window.
size_t Differing(const std::string& display, const ShownWindow& window, const Machine& m, int scale) {
  const auto screen = m.LastFrame();
  if (!screen) return SIZE_MAX;
  const int width = 640 * scale, height = 480 * scale;
  const int left = window.x + (window.width - width) / 2, top = window.y + (window.height - height) / 2;
  const platform_tests::ScreenArea shown = platform_tests::ReadScreen(display, left, top, width, height);
  if (shown.height != height) return SIZE_MAX;
  size_t differing = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const platform::Rgb6 colour = screen->palette[screen->indices[y / scale * 640 + x / scale]];
      differing += shown.At(x, y) != (platform::ArgbColour(colour) & shown.kept);
    }
  return differing;
}

bool SameArea(const ShownWindow& a, const ShownWindow& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

std::string Describe(const std::optional<ShownWindow>& w) {
  if (!w) return "no window";
  return std::to_string(w->width) + " x " + std::to_string(w->height) + " at " + std::to_string(w->x) + ", " +
         std::to_string(w->y);
}

class SdlUnderWindowManager : public testing::TestWithParam<ManagedCase> {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (xvfb_.display().empty()) GTEST_SKIP() << "Xvfb could not be started";
    manager_.emplace(GetParam().manager);
    if (!manager_->Installed())
      GTEST_SKIP() << GetParam().manager << " is not installed (Debian package " << GetParam().manager << ")";
    ASSERT_EQ(manager_->Failure(), "");
  }

  static void PushF11() {
    SDL_Event f11{};
    f11.type = SDL_KEYDOWN;
    f11.key.keysym.sym = SDLK_F11;
    SDL_PushEvent(&f11);
  }

  std::optional<ShownWindow> Shown() const {
    return platform_tests::FindTitledWindow(xvfb_.display(), "dmpsetup");
  }

  platform_tests::LeakCheckPause pause_;
  platform_tests::Xvfb xvfb_{GetParam().screen};
  std::optional<platform_tests::WindowManager> manager_;
};

TEST_P(SdlUnderWindowManager, WhollyVisibleWithItsFrameAndWhereItWasAfterFullScreen) {
  const ManagedCase& c = GetParam();
  const std::string& display = xvfb_.display();
  platform::sdl::Options options;
  options.fullscreen = c.fullscreen;
  Machine m(options);
  ASSERT_EQ(m.ProbeFlags(), 32);
  m.SetMode(12);
  std::mt19937 random(7);
  for (auto& plane : m.Frame().planes) std::generate(plane.begin(), plane.end(), [&] { return random(); });

  // Full screen: the whole display, the screen centred on it at the
  // largest scale.
  int width = 0, height = 0;
  ASSERT_EQ(std::sscanf(c.screen, "%dx%d", &width, &height), 2);
  const int full_scale = std::min(width / 640, height / 480);
  std::optional<ShownWindow> window;
  const auto full_screen_shown = [&] {
    window = Shown();
    return window && window->width == width && window->height == height && m.Scale() == full_scale &&
           Differing(display, *window, m, full_scale) == 0;
  };
  if (c.fullscreen) {
    EXPECT_TRUE(ReadUntil(m, full_screen_shown)) << "full screen: " << Describe(window);
    PushF11();
  }

  // Shown in a window: the manager has framed it and says with what.
  std::vector<uint32_t> frame;
  ASSERT_TRUE(ReadUntil(m, [&] {
    window = Shown();
    if (!window) return false;
    frame = platform_tests::CardinalProperty(display, window->id, "_NET_FRAME_EXTENTS");
    return frame.size() == 4 && frame[0] + frame[1] + frame[2] + frame[3] > 0;
  })) << "no frame reported";
  // The work area; the whole screen where the manager names none (kwin).
  std::vector<uint32_t> work =
      platform_tests::CardinalProperty(display, platform_tests::RootWindowOf(display), "_NET_WORKAREA");
  if (work.empty()) work = {0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
  ASSERT_GE(work.size(), 4u);
  const int left = static_cast<int>(frame[0]), right = static_cast<int>(frame[1]);
  const int top = static_cast<int>(frame[2]), bottom = static_cast<int>(frame[3]);
  const int work_x = static_cast<int>(work[0]), work_y = static_cast<int>(work[1]);
  const int work_w = static_cast<int>(work[2]), work_h = static_cast<int>(work[3]);
  // The largest whole scale at which window and frame fit the work area.
  const int scale = std::min((work_w - left - right) / 640, (work_h - top - bottom) / 480);
  EXPECT_TRUE(ReadUntil(m,
                        [&] {
                          window = Shown();
                          return window && m.Scale() == scale && Differing(display, *window, m, scale) == 0;
                        }))
      << "scale " << m.Scale() << " for " << scale << ", " << Describe(window);
  ASSERT_TRUE(window);
  EXPECT_GE(window->x - left, work_x) << Describe(window);
  EXPECT_GE(window->y - top, work_y) << Describe(window);
  EXPECT_LE(window->x + window->width + right, work_x + work_w) << Describe(window);
  EXPECT_LE(window->y + window->height + bottom, work_y + work_h) << Describe(window);
  // Its inside is the screen's area at that scale, where the manager has
  // not maximized it.
  const std::vector<std::string> states = platform_tests::AtomProperty(display, window->id, "_NET_WM_STATE");
  const auto maximized = [&](const char* state) {
    return std::find(states.begin(), states.end(), state) != states.end();
  };
  if (!maximized("_NET_WM_STATE_MAXIMIZED_HORZ")) {
    EXPECT_EQ(window->width, 640 * scale) << Describe(window);
  }
  if (!maximized("_NET_WM_STATE_MAXIMIZED_VERT")) {
    EXPECT_EQ(window->height, 480 * scale) << Describe(window);
  }
  const ShownWindow placed = *window;

  for (int trip = 1; trip <= 3; ++trip) {
    SCOPED_TRACE("round trip " + std::to_string(trip));
    PushF11();
    EXPECT_TRUE(ReadUntil(m, full_screen_shown)) << "full screen: " << Describe(window);
    PushF11();
    EXPECT_TRUE(ReadUntil(m,
                          [&] {
                            window = Shown();
                            return window && SameArea(*window, placed) &&
                                   Differing(display, *window, m, m.Scale()) == 0;
                          }))
        << "back: " << Describe(window) << " where it was " << Describe(placed);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Managers, SdlUnderWindowManager,
    testing::Values(ManagedCase{"OpenboxSxga", "openbox", "1280x1024x24"},
                    ManagedCase{"OpenboxQsxga", "openbox", "2560x2048x24"},
                    ManagedCase{"OpenboxSxgaFromFullScreen", "openbox", "1280x1024x24", true},
                    ManagedCase{"MutterSxga", "mutter", "1280x1024x24"},
                    ManagedCase{"MutterQsxga", "mutter", "2560x2048x24"},
                    ManagedCase{"MutterSxgaFromFullScreen", "mutter", "1280x1024x24", true},
                    ManagedCase{"KwinSxga", "kwin_x11", "1280x1024x24"},
                    ManagedCase{"KwinQsxga", "kwin_x11", "2560x2048x24"},
                    ManagedCase{"KwinSxgaFromFullScreen", "kwin_x11", "1280x1024x24", true},
                    ManagedCase{"FluxboxXga", "fluxbox", "1024x768x24"},
                    ManagedCase{"FluxboxQsxga", "fluxbox", "2560x2048x24"}),
    [](const testing::TestParamInfo<ManagedCase>& param_info) { return param_info.param.name; });

// Mutter takes a window out of the full screen it started in by steps: out
// of full screen first, then out of the maximized state it had added, back
// to a size of its own choosing. Under load a client sees the steps one by
// one. Fourteen runs of that case at once, each on a display and a mutter
// of its own, place the window every time.
TEST(SdlUnderLoadedMutter, FourteenRunsFromFullScreenAtOnceAllPlaceTheWindow) {
  constexpr int kRuns = 14;
  const std::string filter =
      "--gtest_filter=Managers/SdlUnderWindowManager.WhollyVisibleWithItsFrameAndWhereItWasAfterFullScreen/"
      "MutterSxgaFromFullScreen";
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  testing_support::TempDir logs;
  std::vector<pid_t> runs;
  for (int run = 0; run < kRuns; ++run) {
    const std::string log = (logs.path() / std::to_string(run)).string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv{const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()), nullptr};
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
      ADD_FAILURE() << "run " << run << " did not start: " << std::strerror(failed);
      break;
    }
    runs.push_back(pid);
  }
  std::string skipped;
  for (size_t run = 0; run < runs.size(); ++run) {
    int status = 0;
    ASSERT_EQ(waitpid(runs[run], &status, 0), runs[run]);
    std::ifstream in(logs.path() / std::to_string(run));
    const std::string output{std::istreambuf_iterator<char>(in), {}};
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run " << run << ":\n" << output;
    if (output.find("[  SKIPPED ]") != std::string::npos) skipped = output;
  }
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

}  // namespace
