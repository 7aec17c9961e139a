// The Wayland backend: the picture's layout and the key translation, then
// the machine and the program under real compositors of the test's own:
// sway headless (screenshots through grim, keys through wtype, commands
// through swaymsg), weston on an X display of the test's (its seat is the X
// server's pointer and keyboard) and weston headless, which has no seat.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Compose.h"
#include "platform/wayland/Wayland.h"
#include "tests/app/ProgramRun.h"
#include "tests/platform/ScreenFixtures.h"
#include "tests/platform/XScreen.h"
#include "tests/platform/Xvfb.h"
#include "tests/support/Compositor.h"
#include "tests/support/TestKernel.h"
#include "tests/support/WaylandProxy.h"

namespace {

namespace wl = platform::wayland;
using platform_tests::Compositor;
using platform_tests::Screenshot;

// --- The window's size and scales -------------------------------------------

TEST(WaylandLayout, TheWindowTakesTheLargestWholeBlocksItsOutputHoldsWithRoomForATitleBar) {
  struct Case {
    const char* what;
    int logical_width, logical_height;
    double scale;
    int requested;
    int picture_scale, width, height;
    bool lowered;
  } const cases[] = {
      {"1280 x 1024 at 1", 1280, 1024, 1, 0, 2, 1280, 960, false},
      {"a scale that does not fit", 1280, 1024, 1, 3, 2, 1280, 960, true},
      {"a scale asked for", 1280, 1024, 1, 1, 1, 640, 480, false},
      {"2560 x 2160 at 2", 1280, 1080, 2, 0, 4, 1280, 960, false},
      // Never smaller than 640 x 480 logical pixels where the output holds them.
      {"1920 x 1620 at 3", 640, 540, 3, 0, 3, 640, 480, false},
      {"640 x 512 at 2", 640, 512, 2, 0, 2, 640, 480, false},
      {"1920 x 1440 at 3", 640, 480, 3, 0, 3, 640, 480, false},
      {"1800 x 1400 at 3: too small for 640 x 480", 600, 466, 3, 0, 2, 427, 320, false},
      {"800 x 600", 800, 600, 1, 0, 1, 640, 480, false},
      // sway at 1.5 without fractional scales: buffer scale 2, its logical size.
      {"1280 x 1024 at 1.5 through buffer scale 2", 853, 682, 2, 0, 2, 640, 480, false},
      // Fractional 1.5: the picture in whole blocks of device pixels.
      {"1920 x 1440 at 1.5", 1280, 960, 1.5, 0, 2, 854, 640, false},
      {"2560 x 1920 at 1.5", 1707, 1280, 1.5, 0, 3, 1280, 960, false},
      // 2560 device pixels are 1706.67 logical ones: 1708, 2562 device pixels.
      {"2880 x 2160 at 1.5", 1920, 1440, 1.5, 0, 4, 1708, 1280, false},
      {"at 1.25: multiples of 4", 1536, 1280, 1.25, 0, 3, 1536, 1152, false},
      {"at 1.25, two times", 1200, 900, 1.25, 0, 2, 1024, 768, false},
      {"an output not told of, at 1", 0, 0, 1, 0, 1, 640, 480, false},
      {"an output not told of, at 2", 0, 0, 2, 0, 2, 640, 480, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const wl::WindowFit fit = wl::FitWindow(c.logical_width, c.logical_height, c.scale, 64, c.requested);
    EXPECT_EQ(fit.picture_scale, c.picture_scale);
    EXPECT_EQ(fit.width, c.width);
    EXPECT_EQ(fit.height, c.height);
    EXPECT_EQ(fit.lowered, c.lowered);
  }
}

// The buffer always holds the whole picture in whole blocks, and no side
// of it is beyond 8192 device pixels whatever the compositor asks for.
TEST(WaylandLayout, TheBufferHoldsTheWholePictureAndNoHostileSize) {
  struct Case {
    const char* what;
    int width, height, bar;
    double scale;
    bool whole;
    double served_scale;
    int served_width, served_height, device_width, device_height;
  } const cases[] = {
      {"as asked", 1280, 960, 0, 1, true, 1, 1280, 960, 1280, 960},
      {"at buffer scale 2", 640, 480, 0, 2, true, 2, 640, 480, 1280, 960},
      {"a window sized for scale 2 on a scale-1 output", 320, 240, 0, 1, true, 2, 320, 240, 640, 480},
      {"a tile too low for the picture", 800, 400, 0, 1, true, 2, 800, 400, 1600, 800},
      {"a title bar of our own", 640, 504, 24, 1, true, 1, 640, 504, 640, 504},
      {"fractional 1.5", 854, 664, 24, 1.5, false, 1.5, 854, 664, 1281, 996},
      {"fractional, too small: raised exactly", 320, 240, 0, 1.5, false, 2, 320, 240, 640, 480},
      {"a tiny tile: the picture's size at the largest scale", 10, 10, 0, 1, true, 8, 80, 60, 640, 480},
      {"no size at all", 0, -5, 0, 1, true, 8, 80, 60, 640, 480},
      {"100000 x 100000", 100000, 100000, 0, 1, true, 1, 8192, 8192, 8192, 8192},
      {"20000 x 20000 at 2", 20000, 20000, 0, 2, true, 2, 4096, 4096, 8192, 8192},
      {"the largest int", 2147483647, 2147483647, 24, 1, true, 1, 8192, 8192, 8192, 8192},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<wl::BufferFit> fit = wl::FitBuffer(c.width, c.height, c.bar, c.scale, c.whole);
    ASSERT_TRUE(fit);
    EXPECT_DOUBLE_EQ(fit->scale, c.served_scale);
    EXPECT_EQ(fit->width, c.served_width);
    EXPECT_EQ(fit->height, c.served_height);
    EXPECT_EQ(fit->device_width, c.device_width);
    EXPECT_EQ(fit->device_height, c.device_height);
  }
  EXPECT_FALSE(wl::FitBuffer(640, 480, 0, 0, true)) << "no scale";
  EXPECT_FALSE(wl::FitBuffer(640, 480, 0, 1e12, true)) << "an absurd scale";
}

TEST(WaylandLayout, PoolSizesThatOverflowOrExceedAPoolAreRefused) {
  EXPECT_EQ(wl::PoolBytes(1280, 960, 2), std::optional<size_t>(1280u * 960u * 8u));
  EXPECT_EQ(wl::PoolBytes(8192, 8192, 2), std::optional<size_t>(8192u * 8192u * 8u));
  EXPECT_FALSE(wl::PoolBytes(20000, 20000, 2)) << "beyond a pool's int32 size";
  EXPECT_FALSE(wl::PoolBytes(2147483647, 2147483647, 2)) << "overflows";
  EXPECT_FALSE(wl::PoolBytes(0, 480, 2));
}

// --- Keys --------------------------------------------------------------------

TEST(WaylandKeys, KeysymsAndTextBecomePcKeystrokes) {
  struct Case {
    const char* what;
    xkb_keysym_t keysym;
    const char* text;
    wl::KeyModifiers modifiers;
    std::vector<std::pair<int, int>> strokes;  // character, scan code
  } const cases[] = {
      {"Tab", XKB_KEY_Tab, "\t", {}, {{9, 0x0F}}},
      {"Shift+Tab", XKB_KEY_ISO_Left_Tab, "", {true, false, false}, {{0, 0x0F}}},
      {"Enter", XKB_KEY_Return, "\r", {}, {{13, 0x1C}}},
      {"keypad Enter", XKB_KEY_KP_Enter, "\r", {}, {{13, 0x1C}}},
      {"Esc", XKB_KEY_Escape, "\x1b", {}, {{27, 0x01}}},
      {"keypad Up without Num Lock", XKB_KEY_KP_Up, "", {}, {{0, 0x48}}},
      {"keypad 8 with Num Lock", XKB_KEY_KP_8, "8", {}, {{'8', 0x09}}},
      {"PgDn", XKB_KEY_Next, "", {}, {{0, 0x51}}},
      {"F10", XKB_KEY_F10, "", {}, {{0, 0x44}}},
      {"a", XKB_KEY_a, "a", {}, {{'a', 0x1E}}},
      {"A", XKB_KEY_A, "A", {true, false, false}, {{'A', 0x1E}}},
      {"Alt+X", XKB_KEY_X, "X", {true, true, false}, {{0, 0x2D}}},
      {"Ctrl+C", XKB_KEY_c, "\x03", {false, false, true}, {{3, 0x2E}}},
      {"e acute", XKB_KEY_eacute, "\xc3\xa9", {}, {{0x82, 0}}},
      {"a character code page 437 lacks", XKB_KEY_EuroSign, "\xe2\x82\xac", {}, {}},
      {"Shift alone", XKB_KEY_Shift_L, "", {true, false, false}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::pair<int, int>> strokes;
    for (const platform::Keystroke& key : wl::KeystrokesOfKey(c.keysym, c.text, c.modifiers))
      strokes.emplace_back(key.character, key.scan);
    EXPECT_EQ(strokes, c.strokes);
  }
}

// --- Under sway ----------------------------------------------------------------

bool WaitFor(const std::function<bool()>& condition, int ms = 8000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The machine's reads for a while: it dispatches, presents and waits.
void Serve(wl::Machine& machine, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) machine.Ticks();
}

// Connects the machine, sets the graphics mode and serves it until its
// first frame is committed.
testing::AssertionResult FirstFrameCommitted(wl::Machine& machine) {
  if (!machine.Connect()) return testing::AssertionFailure() << machine.DisplayFailure();
  machine.SetMode(12);
  if (WaitFor([&] {
        Serve(machine, 20);
        return machine.Presents() > 0;
      }))
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "no frame committed";
}

// Whether the shot shows the frame's 640 x 480 screen (standard palette, no
// pointer) with each screen pixel a block of scale x scale device pixels of
// its own colour, from (left, top).
// A screen of 350 rows (the EGA mode) is stretched to the 480 rows as
// whole rows: row y of the area shows screen row y * 350 / 480.
testing::AssertionResult ShowsCrisp(const Screenshot& shot, int left, int top, int scale,
                                    const platform::FrameBuffer& frame, int screen_height = 480) {
  const std::vector<uint8_t> indices = platform::VisibleIndices(frame, screen_height);
  if (left < 0 || top < 0 || left + 640 * scale > shot.width || top + 480 * scale > shot.height)
    return testing::AssertionFailure()
           << "the picture at (" << left << ", " << top << ") scale " << scale << " is not wholly on the "
           << shot.width << " x " << shot.height << " output";
  for (int y = 0; y < 480 * scale; ++y)
    for (int x = 0; x < 640 * scale; ++x) {
      const int row = y / scale * screen_height / 480;
      const uint32_t expected = platform::ArgbColour(platform::StandardPaletteColour(
                                    indices[static_cast<size_t>(row) * 640 + x / scale])) &
                                0xFFFFFF;
      const uint32_t colour = shot.At(left + x, top + y) & 0xFFFFFF;
      if (colour != expected)
        return testing::AssertionFailure() << "device pixel (" << x << ", " << y << ") of the picture is "
                                           << std::hex << colour << ", not " << expected;
    }
  return testing::AssertionSuccess();
}

// Serves the machine until a fresh `look` at the output (nullopt: none to
// be had) shows the frame crisp, the picture's first device pixel where
// `origin` finds it in that shot; the last reason why not.
using Origin = std::pair<int, int>;
testing::AssertionResult ShownCrisp(wl::Machine& machine,
                                    const std::function<std::optional<Screenshot>()>& look,
                                    const std::function<std::optional<Origin>(const Screenshot&)>& origin,
                                    int picture_scale, const platform::FrameBuffer& frame,
                                    int screen_height = 480) {
  testing::AssertionResult last = testing::AssertionFailure() << "no screenshot";
  WaitFor([&] {
    Serve(machine, 50);
    const std::optional<Screenshot> shot = look();
    if (!shot) return false;
    const std::optional<Origin> at = origin(*shot);
    if (!at) {
      last = testing::AssertionFailure()
             << "the picture is nowhere on the " << shot->width << " x " << shot->height << " output";
      return false;
    }
    last = ShowsCrisp(*shot, at->first, at->second, picture_scale, frame, screen_height);
    return static_cast<bool>(last);
  });
  return last;
}

// The window's title as sway has it, empty while there is no such window.
// The JSON string's escapes are undone ("\/" for "/", "\"" for '"').
std::string SwayTitle(const Compositor& sway) {
  const std::string tree = sway.SwayTree();
  const size_t app = tree.find("\"app_id\": \"dmpsetup\"");
  const size_t name = tree.rfind("\"name\": \"", app);
  if (app == std::string::npos || name == std::string::npos) return "";
  std::string title;
  for (size_t at = name + 9; at < tree.size() && tree[at] != '"'; ++at) {
    if (tree[at] == '\\' && at + 1 < tree.size()) ++at;
    title += tree[at];
  }
  return title;
}

struct SwayCase {
  const char* name;
  int width, height, scale;  // the output: device pixels and its scale
  bool floating;
  // Expected (0: the tile's): device pixels a screen pixel, the buffer.
  int picture_scale, buffer_width, buffer_height;
};

class WaylandUnderSway : public testing::TestWithParam<SwayCase> {
 protected:
  static constexpr const char* kFloating = "for_window [app_id=\"dmpsetup\"] floating enable\n";

  void Start(const SwayCase& c, bool fullscreen = false) {
    Compositor::Settings settings;
    settings.width = c.width;
    settings.height = c.height;
    settings.scale = c.scale;
    settings.sway_config = c.floating ? kFloating : "";
    Start(settings, fullscreen);
  }

  void Start(const Compositor::Settings& settings, bool fullscreen = false) {
    sway_ = std::make_unique<Compositor>(settings);
    ASSERT_TRUE(sway_->Ready()) << sway_->Log();
    environment_ = std::make_unique<platform_tests::WaylandEnvironment>(sway_->Runtime(), sway_->Socket());
    machine_ = std::make_unique<wl::Machine>(wl::Options{0, fullscreen, "dmpsetup test"});
    ASSERT_TRUE(machine_->Connect()) << machine_->DisplayFailure();
    machine_->SetMode(12);
    frame_ = testing_support::RandomFrame();
    machine_->Frame() = *frame_;
  }

  // Serves the machine until the window's buffer is as given and a frame
  // is committed.
  testing::AssertionResult Buffered(double scale, int width, int height) {
    const wl::Window& window = machine_->Shown();
    if (WaitFor([&] {
          Serve(*machine_, 20);
          return window.BufferScale() == scale && window.BufferWidth() == width &&
                 window.BufferHeight() == height && machine_->Presents() > 0;
        }))
      return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the buffer is " << window.BufferWidth() << " x "
                                       << window.BufferHeight() << " at scale " << window.BufferScale();
  }

  // grim's shot of `output` (all of them: "") shows the frame crisp where
  // sway has put the window's content; the output starts at output_x in
  // the layout and has `scale` device pixels a logical one.
  testing::AssertionResult ShownCrisp(int picture_scale, int screen_height = 480,
                                      const std::string& output = "", int output_x = 0, int scale = 0) {
    if (scale == 0) scale = static_cast<int>(sway_->settings().scale);
    const wl::Window& window = machine_->Shown();
    return ::ShownCrisp(
        *machine_, [&] { return sway_->Grim(output); },
        [&](const Screenshot&) -> std::optional<Origin> {
          const auto content = sway_->SwayContent("dmpsetup");
          if (!content) return std::nullopt;
          return Origin{(content->x - output_x) * scale + (window.BufferWidth() - 640 * picture_scale) / 2,
                        content->y * scale + (window.BufferHeight() - 480 * picture_scale) / 2};
        },
        picture_scale, *frame_, screen_height);
  }

  std::unique_ptr<Compositor> sway_;
  std::unique_ptr<platform_tests::WaylandEnvironment> environment_;
  std::unique_ptr<wl::Machine> machine_;
  std::unique_ptr<platform::FrameBuffer> frame_;
};

TEST_P(WaylandUnderSway, EachScreenPixelIsAWholeBlockOfDevicePixels) {
  const SwayCase& c = GetParam();
  Start(c);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(WaitFor([&] {
    Serve(*machine_, 20);
    return machine_->Presents() > 0;
  })) << sway_->Log();
  const wl::Window& window = machine_->Shown();
  EXPECT_EQ(window.BufferScale(), c.scale);
  EXPECT_FALSE(window.OwnDecorations()) << "sway draws the decorations";
  if (c.floating) {
    EXPECT_EQ(window.Scale(), c.picture_scale);
    EXPECT_EQ(window.BufferWidth(), c.buffer_width);
    EXPECT_EQ(window.BufferHeight(), c.buffer_height);
  } else {
    // A tile: the buffer is the tile's size, the picture the largest whole
    // scale that fits it.
    std::optional<Compositor::Rect> tile;
    EXPECT_TRUE(WaitFor([&] {
      Serve(*machine_, 20);
      tile = sway_->SwayContent("dmpsetup");
      return tile && window.BufferWidth() == tile->width * c.scale;
    }));
    ASSERT_TRUE(tile);
    EXPECT_EQ(window.BufferWidth(), tile->width * c.scale);
    EXPECT_EQ(window.BufferHeight(), tile->height * c.scale);
    EXPECT_EQ(window.Scale(), std::min(tile->width * c.scale / 640, tile->height * c.scale / 480));
  }
  EXPECT_TRUE(ShownCrisp(window.Scale()));

  // Nothing changes: nothing is committed.
  const int presents = machine_->Presents();
  Serve(*machine_, 300);
  EXPECT_EQ(machine_->Presents(), presents);
}

INSTANTIATE_TEST_SUITE_P(Outputs, WaylandUnderSway,
                         testing::Values(SwayCase{"Scale1", 1280, 1024, 1, true, 2, 1280, 960},
                                         SwayCase{"Scale2", 2560, 2160, 2, true, 4, 2560, 1920},
                                         SwayCase{"Scale3", 1920, 1620, 3, true, 3, 1920, 1440},
                                         SwayCase{"TileAtScale1", 1280, 1024, 1, false, 0, 0, 0},
                                         SwayCase{"TileAtScale2", 2560, 2048, 2, false, 0, 0, 0}),
                         [](const testing::TestParamInfo<SwayCase>& param_info) {
                           return param_info.param.name;
                         });

const SwayCase kFloatingAtScale1{"Scale1", 1280, 1024, 1, true, 2, 1280, 960};

// Two outputs side by side, 1280 x 1024 at scale 1 and 2560 x 2048 at
// scale 2 (1280 x 1024 logical pixels): on each the window is 1280 x 960
// logical pixels in buffers of that output's scale, crisp, and a scale
// changed while it runs is taken at once. sway counts a window's border as
// on an output: a gap between the two keeps the border of a window as wide
// as an output off the other one.
TEST_F(WaylandUnderSway, OnTwoOutputsTheWindowTakesTheScaleOfTheOneItIsOn) {
  Compositor::Settings settings;
  settings.outputs = 2;
  settings.sway_config =
      std::string("output HEADLESS-2 resolution 2560x2048 position 1400 0 scale 2\n") + kFloating;
  Start(settings);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Buffered(1, 1280, 960));
  EXPECT_TRUE(ShownCrisp(2, 480, "HEADLESS-1", 0, 1));
  ASSERT_EQ(sway_->Sway("[app_id=\"dmpsetup\"] move container to output HEADLESS-2"), 0);
  EXPECT_TRUE(Buffered(2, 2560, 1920));
  EXPECT_TRUE(ShownCrisp(4, 480, "HEADLESS-2", 1400, 2));
  ASSERT_EQ(sway_->Sway("[app_id=\"dmpsetup\"] move container to output HEADLESS-1"), 0);
  EXPECT_TRUE(Buffered(1, 1280, 960));
  EXPECT_TRUE(ShownCrisp(2, 480, "HEADLESS-1", 0, 1));
  // HEADLESS-1 at scale 2 is 640 x 512 logical pixels: the window 640 x
  // 480 of them, the picture twice in buffers of scale 2.
  // sway keeps a floating window's place when its output shrinks: centred
  // again, it is wholly on the output.
  ASSERT_EQ(sway_->Sway("output HEADLESS-1 scale 2"), 0);
  EXPECT_TRUE(Buffered(2, 1280, 960));
  ASSERT_EQ(sway_->Sway("[app_id=\"dmpsetup\"] move position center"), 0);
  EXPECT_TRUE(ShownCrisp(2, 480, "HEADLESS-1", 0, 2));
}

// sway at 1.5 says buffer scale 2 and, through xdg-output, 853 x 682
// logical pixels: the window is 640 x 480 of them, wholly on the output, in
// buffers of scale 2 that sway shrinks to 1.5.
TEST_F(WaylandUnderSway, AtAFractionalScaleTheWindowFitsTheOutputsLogicalSize) {
  Compositor::Settings settings;
  settings.scale = 1.5;
  settings.sway_config = kFloating;
  Start(settings);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(Buffered(2, 1280, 960));
  EXPECT_EQ(machine_->Shown().Scale(), 2);
  std::optional<Compositor::Rect> content;
  EXPECT_TRUE(WaitFor([&] {
    Serve(*machine_, 20);
    content = sway_->SwayContent("dmpsetup");
    return content && content->width == 640 && content->height == 480;
  }));
  ASSERT_TRUE(content);
  EXPECT_GE(content->x, 0);
  EXPECT_GE(content->y, 0);
  EXPECT_LE(content->x + content->width, 853);
  EXPECT_LE(content->y + content->height, 682);
}

// kwin_wayland at 1.5 offers fractional scales and viewports: on its
// 1920 x 1440 logical output (2880 x 2160 device pixels) the window is
// 1708 x 1280 logical pixels, exactly 2562 x 1920 device pixels, the
// picture in blocks of 4 x 4 of them.
TEST(WaylandUnderKwin, AtAFractionalScaleTheBufferIsInDevicePixelsInWholeBlocks) {
  Compositor::Settings settings;
  settings.kind = Compositor::Kind::kKwin;
  settings.width = 1920;
  settings.height = 1440;
  settings.scale = 1.5;
  Compositor kwin(settings);
  ASSERT_TRUE(kwin.Ready()) << kwin.Log();
  platform_tests::WaylandEnvironment environment(kwin.Runtime(), kwin.Socket());
  wl::Machine machine(wl::Options{0, false, "dmpsetup test"});
  ASSERT_TRUE(FirstFrameCommitted(machine));
  const wl::Window& window = machine.Shown();
  EXPECT_TRUE(WaitFor([&] {
    Serve(machine, 20);
    return window.BufferScale() == 1.5;
  })) << window.BufferScale();
  EXPECT_EQ(window.BufferWidth(), 2562);
  EXPECT_EQ(window.BufferHeight(), 1920);
  EXPECT_EQ(window.Scale(), 4);
  EXPECT_FALSE(window.OwnDecorations()) << "kwin draws the decorations";

  // Where kwin placed the window is found from the picture's own pixels:
  // the device pixel where the blocks of screen pixels (0, 0) to (3, 0),
  // (0, 1), (0, 2), (320, 240) and (639, 479) begin; then every device
  // pixel of the picture is checked.
  const std::unique_ptr<platform::FrameBuffer> frame = testing_support::RandomFrame();
  machine.Frame() = *frame;
  const std::vector<uint8_t> indices = platform::VisibleIndices(*frame, 480);
  const auto colour = [&](int x, int y) {
    return platform::ArgbColour(platform::StandardPaletteColour(indices[static_cast<size_t>(y) * 640 + x])) &
           0xFFFFFF;
  };
  EXPECT_TRUE(ShownCrisp(
      machine, [&] { return kwin.KwinShot(KWIN_SCREENSHOT); },
      [&](const Screenshot& shot) -> std::optional<Origin> {
        const auto shown = [&](int x, int y) { return shot.At(x, y) & 0xFFFFFF; };
        for (int y = 0; y + 1920 <= shot.height; ++y)
          for (int x = 0; x + 2560 <= shot.width; ++x)
            if (shown(x, y) == colour(0, 0) && shown(x + 3, y + 3) == colour(0, 0) &&
                shown(x + 4, y) == colour(1, 0) && shown(x + 8, y) == colour(2, 0) &&
                shown(x + 12, y) == colour(3, 0) && shown(x, y + 4) == colour(0, 1) &&
                shown(x, y + 8) == colour(0, 2) && shown(x + 1280, y + 960) == colour(320, 240) &&
                shown(x + 2556, y + 1916) == colour(639, 479))
              return Origin{x, y};
        return std::nullopt;
      },
      4, *frame));
}

// A compositor (a proxy of the test's own in front of sway) that
// configures a tile of any size: the buffer is the output's size at most,
// the whole picture in it.
TEST(WaylandUnderAProxy, AHostileConfigureSizeIsServedAtTheOutputsSize) {
  const std::pair<int, int> sizes[] = {{100000, 100000}, {20000, 20000}, {2147483647, 2147483647}};
  Compositor sway({});
  ASSERT_TRUE(sway.Ready()) << sway.Log();
  for (const auto& [width, height] : sizes) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    testing_support::WaylandProxy proxy(sway.Runtime(), sway.Socket(), "wayland-proxy");
    ASSERT_TRUE(proxy.Listening());
    proxy.ConfigureSize(width, height);
    platform_tests::WaylandEnvironment environment(sway.Runtime(), proxy.Socket());
    wl::Machine machine(wl::Options{0, false, "dmpsetup test"});
    ASSERT_TRUE(FirstFrameCommitted(machine));
    const wl::Window& window = machine.Shown();
    EXPECT_EQ(window.BufferWidth(), 1280);
    EXPECT_EQ(window.BufferHeight(), 1024);
    EXPECT_EQ(window.Scale(), 2);
  }
}

// With both buffers held by the compositor (their releases kept back by
// the proxy) a change waits, and is shown once a buffer comes free.
TEST(WaylandUnderAProxy, AChangeWhileBothBuffersAreHeldIsShownWhenOneComesFree) {
  Compositor::Settings settings;
  settings.sway_config = "for_window [app_id=\"dmpsetup\"] floating enable\n";
  Compositor sway(settings);
  ASSERT_TRUE(sway.Ready()) << sway.Log();
  testing_support::WaylandProxy proxy(sway.Runtime(), sway.Socket(), "wayland-proxy");
  ASSERT_TRUE(proxy.Listening());
  platform_tests::WaylandEnvironment environment(sway.Runtime(), proxy.Socket());
  wl::Machine machine(wl::Options{0, false, "dmpsetup test"});
  ASSERT_TRUE(FirstFrameCommitted(machine));
  proxy.HoldReleases(true);
  Serve(machine, 100);
  const int before = machine.Presents();
  std::unique_ptr<platform::FrameBuffer> frame;
  for (int change = 0; change < 4; ++change) {
    frame = testing_support::RandomFrame();
    machine.Frame() = *frame;
    Serve(machine, 100);
  }
  EXPECT_LE(machine.Presents(), before + 2) << "a buffer the compositor holds was committed";
  proxy.HoldReleases(false);
  const wl::Window& window = machine.Shown();
  EXPECT_TRUE(ShownCrisp(
      machine, [&] { return sway.Grim(); },
      [&](const Screenshot&) -> std::optional<Origin> {
        const auto content = sway.SwayContent("dmpsetup");
        if (!content) return std::nullopt;
        return Origin{content->x + (window.BufferWidth() - 1280) / 2,
                      content->y + (window.BufferHeight() - 960) / 2};
      },
      2, *frame));
}

// The 640 x 350 mode fills the same 4:3 area.
TEST_F(WaylandUnderSway, TheEgaModeFillsTheSameFourByThreeArea) {
  Start(kFloatingAtScale1);
  if (HasFatalFailure()) return;
  machine_->SetMode(9);
  machine_->Frame() = *frame_;
  EXPECT_TRUE(ShownCrisp(2, 350));
  EXPECT_EQ(machine_->Shown().BufferHeight(), 960);
}

// A tile too small for the picture at its output's scale shows it whole at
// a finer one: in a buffer of twice the tile's size, which sway shrinks.
TEST_F(WaylandUnderSway, ATileTooSmallForThePictureShowsItWholeAtAFinerScale) {
  Start({"Small", 800, 400, 1, false, 0, 0, 0});
  if (HasFatalFailure()) return;
  const wl::Window& window = machine_->Shown();
  std::optional<Compositor::Rect> tile;
  ASSERT_TRUE(WaitFor([&] {
    Serve(*machine_, 20);
    tile = sway_->SwayContent("dmpsetup");
    return tile && window.BufferWidth() == 2 * tile->width && machine_->Presents() > 0;
  })) << window.BufferWidth()
      << " x " << window.BufferHeight();
  ASSERT_LT(tile->height, 480);
  EXPECT_EQ(window.BufferScale(), 2);
  EXPECT_EQ(window.BufferHeight(), 2 * tile->height);
  EXPECT_EQ(window.Scale(), 1);
}

TEST_F(WaylandUnderSway, KeysArriveAsPcKeystrokes) {
  Start(kFloatingAtScale1);
  if (HasFatalFailure()) return;
  // wtype's virtual keyboard joins the seat first: the pause lets the window
  // take the new keyboard before the keys come.
  ASSERT_EQ(sway_->RunClient({"wtype", "-s", "600", "-k", "Tab", "-M", "shift", "-k", "Tab", "-m", "shift",
                              "a", "-M", "alt", "x", "-m", "alt", "-k", "Return"},
                             nullptr, [&] { Serve(*machine_, 10); }),
            0);
  std::vector<std::pair<int, int>> strokes;
  WaitFor([&] {
    platform::Keystroke key;
    while (machine_->NextKeystroke(key)) strokes.emplace_back(key.character, key.scan);
    return strokes.size() >= 5;
  });
  const std::vector<std::pair<int, int>> expected{{9, 0x0F}, {0, 0x0F}, {'a', 0x1E}, {0, 0x2D}, {13, 0x1C}};
  EXPECT_EQ(strokes, expected);
}

// Wayland sends one press for a held key: the window repeats it at the
// compositor's rate after its delay (sway: 25 a second after 600 ms), one
// keystroke at a time. A program that does not read for half a second (a
// tone) then gets one repeat, not the ones it missed, and the rate goes on.
TEST_F(WaylandUnderSway, AHeldKeyRepeatsAfterTheDelayAtTheRateAndAStallGivesOneRepeat) {
  Start(kFloatingAtScale1);
  if (HasFatalFailure()) return;
  using Clock = std::chrono::steady_clock;
  std::vector<double> arrivals;  // ms since the start, one a Tab taken
  std::vector<std::pair<int, int>> others;
  const Clock::time_point start = Clock::now();
  const auto take = [&] {
    size_t taken = 0;
    platform::Keystroke key;
    while (machine_->NextKeystroke(key)) {
      if (key.character == 9 && key.scan == 0x0F)
        arrivals.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      else
        others.emplace_back(key.character, key.scan);
      ++taken;
    }
    return taken;
  };
  size_t before_stall = 0, taken_after_stall = 0;
  ASSERT_EQ(
      sway_->RunClient({"wtype", "-s", "600", "-P", "Tab", "-s", "2000", "-p", "Tab", "-s", "300"}, nullptr,
                       [&] {
                         Serve(*machine_, 5);
                         take();
                         // The press and eight repeats, then a stall.
                         if (before_stall == 0 && arrivals.size() >= 9) {
                           before_stall = arrivals.size();
                           std::this_thread::sleep_for(std::chrono::milliseconds(500));
                           taken_after_stall = take();
                         }
                       }),
      0);
  Serve(*machine_, 200);
  take();
  EXPECT_TRUE(others.empty());
  ASSERT_GT(before_stall, 0u) << arrivals.size() << " Tabs";
  ASSERT_GT(arrivals.size(), before_stall + 5) << "the repeats did not go on after the stall";
  EXPECT_LE(taken_after_stall, 1u) << "the repeats missed came in a burst";
  const auto median_gap = [&](size_t from, size_t to) {
    std::vector<double> gaps;
    for (size_t i = from + 1; i < to; ++i) gaps.push_back(arrivals[i] - arrivals[i - 1]);
    std::sort(gaps.begin(), gaps.end());
    return gaps[gaps.size() / 2];
  };
  // The delay, less what the press took to be read, more what a busy
  // machine adds.
  EXPECT_GE(arrivals[1] - arrivals[0], 500) << "the delay";
  EXPECT_LE(arrivals[1] - arrivals[0], 900) << "the delay";
  EXPECT_NEAR(median_gap(1, before_stall), 40, 10) << "the rate before the stall";
  EXPECT_NEAR(median_gap(before_stall + 1, arrivals.size()), 40, 10) << "the rate after the stall";
}

TEST_F(WaylandUnderSway, F11GoesToFullScreenCentredAndBackToTheWindowsSize) {
  Start(kFloatingAtScale1);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(WaitFor([&] {
    Serve(*machine_, 20);
    return machine_->Presents() > 0;
  }));
  const wl::Window& window = machine_->Shown();
  ASSERT_EQ(sway_->RunClient({"wtype", "-s", "600", "-k", "F11"}, nullptr, [&] { Serve(*machine_, 10); }), 0);
  EXPECT_TRUE(WaitFor([&] {
    Serve(*machine_, 20);
    return window.Fullscreen() && window.BufferWidth() == 1280 && window.BufferHeight() == 1024;
  })) << window.BufferWidth()
      << " x " << window.BufferHeight();
  // 1280 x 960 between bars of 32 rows.
  EXPECT_EQ(window.Scale(), 2);
  EXPECT_TRUE(ShownCrisp(2));

  ASSERT_EQ(sway_->RunClient({"wtype", "-s", "600", "-k", "F11"}, nullptr, [&] { Serve(*machine_, 10); }), 0);
  EXPECT_TRUE(WaitFor([&] {
    Serve(*machine_, 20);
    return !window.Fullscreen() && window.BufferWidth() == 1280 && window.BufferHeight() == 960;
  })) << window.BufferWidth()
      << " x " << window.BufferHeight();
  EXPECT_TRUE(ShownCrisp(2));
}

// Started in full screen in a tiling layout, F11 gives the tile: the
// buffer takes the tile's size, not the one the window would ask for.
TEST_F(WaylandUnderSway, FromFullScreenF11GivesTheTileItsOwnSize) {
  Start({"Tile", 1280, 1024, 1, false, 0, 0, 0}, true);
  if (HasFatalFailure()) return;
  const wl::Window& window = machine_->Shown();
  ASSERT_TRUE(WaitFor([&] {
    Serve(*machine_, 20);
    return window.Fullscreen() && window.BufferWidth() == 1280 && window.BufferHeight() == 1024;
  }));
  ASSERT_EQ(sway_->RunClient({"wtype", "-s", "600", "-k", "F11"}, nullptr, [&] { Serve(*machine_, 10); }), 0);
  std::optional<Compositor::Rect> tile;
  EXPECT_TRUE(WaitFor([&] {
    Serve(*machine_, 20);
    tile = sway_->SwayContent("dmpsetup");
    return !window.Fullscreen() && tile && window.BufferWidth() == tile->width &&
           window.BufferHeight() == tile->height;
  })) << window.BufferWidth()
      << " x " << window.BufferHeight();
  EXPECT_TRUE(ShownCrisp(window.Scale()));
}

// While the printer waits the pointer is the platform's hourglass, drawn
// even where the kernel hid its own, and the title says what the printer
// reports; afterwards both come back, a failure's reason stays in the
// title, and Esc during a wait gives up on the printer where other keys do
// nothing.
TEST_F(WaylandUnderSway, WhileThePrinterWaitsThePointerIsAnHourglassAndTheTitleSaysWhatItWaitsFor) {
  Start(kFloatingAtScale1);
  if (HasFatalFailure()) return;
  // Colour 6 everywhere; the kernel's pointer hidden, its hot spot at (100, 50).
  platform::FrameBuffer& frame = machine_->Frame();
  for (auto& plane : frame.planes) std::fill(plane.begin(), plane.end(), uint8_t{0});
  for (int plane : {1, 2}) std::fill_n(frame.planes[plane].begin(), 480 * 80, uint8_t{0xFF});
  machine_->Reset();
  machine_->Move(100, 50);
  const std::string own = "dmpsetup test";
  const uint32_t brown = platform::ArgbColour(platform::StandardPaletteColour(6)) & 0xFFFFFF;
  // Whether the window shows `title` and, at screen pixels (2 device
  // pixels each way), the colours `expected`, the machine served by
  // `serve` meanwhile.
  const auto shows = [&](const std::string& title, const std::function<void()>& serve,
                         const std::vector<std::pair<int, int>>& points,
                         const std::vector<uint32_t>& expected) -> testing::AssertionResult {
    std::string shown_title;
    std::vector<uint32_t> colours;
    const bool shown = WaitFor([&] {
      serve();
      shown_title = SwayTitle(*sway_);
      const auto content = sway_->SwayContent("dmpsetup");
      const auto shot = sway_->Grim();
      if (!content || !shot) return false;
      const wl::Window& window = machine_->Shown();
      const int left = content->x + (window.BufferWidth() - 1280) / 2;
      const int top = content->y + (window.BufferHeight() - 960) / 2;
      colours.clear();
      for (const auto& [x, y] : points)
        colours.push_back(shot->At(left + 2 * x + 1, top + 2 * y + 1) & 0xFFFFFF);
      return shown_title == title && colours == expected;
    });
    if (shown) return testing::AssertionSuccess();
    testing::AssertionResult failure = testing::AssertionFailure()
                                       << "title \"" << shown_title << "\", colours";
    for (const uint32_t colour : colours) failure << " " << std::hex << colour;
    return failure;
  };
  const auto waiting = [&](int waited_ms) {
    return [&, waited_ms] { ASSERT_TRUE(machine_->ServeWhilePrinting(waited_ms)); };
  };
  const std::vector<std::pair<int, int>> hot_spot{{100, 50}, {101, 52}, {109, 56}, {115, 56}, {110, 57}, {114, 57}};
  const std::vector<uint32_t> screen(hot_spot.size(), brown);
  EXPECT_TRUE(shows(
      own, [&] { Serve(*machine_, 50); }, hot_spot, screen));

  machine_->PrinterReports("media-empty");
  EXPECT_TRUE(shows(own, waiting(100), hot_spot, screen)) << "nothing before half a second";
  // The arrow's black tip at the hot spot, white inside below it; the
  // hourglass's black top bar 6 rows below and from 9 pixels right of the
  // hot spot, 7 wide, white inside below the bar.
  const std::vector<uint32_t> hourglass{0, 0xFFFFFF, 0, 0, 0xFFFFFF, 0xFFFFFF};
  EXPECT_TRUE(shows(own + " (waiting for the printer: media-empty)", waiting(600), hot_spot, hourglass));
  machine_->PrinterReports("");
  EXPECT_TRUE(shows(own + " (waiting for the printer)", waiting(700), hot_spot, hourglass));

  // Keys other than Esc are not for the program, and do not end the wait.
  ASSERT_EQ(sway_->RunClient({"wtype", "-s", "600", "-k", "Tab", "-k", "a"}, nullptr, waiting(800)), 0);
  const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < settled) ASSERT_TRUE(machine_->ServeWhilePrinting(900));

  machine_->PrintingDone();
  EXPECT_TRUE(shows(
      own, [&] { Serve(*machine_, 50); }, hot_spot, screen))
      << "the kernel's hidden pointer is back";
  platform::Keystroke key;
  EXPECT_FALSE(machine_->NextKeystroke(key));
  const std::string reason = "error 24: /tmp/printer took 0 of 7 bytes within 10 s";
  machine_->PrintingFailed(reason);
  EXPECT_TRUE(shows(reason + " - dmpsetup", [&] { Serve(*machine_, 50); }, {{100, 50}}, {brown}));

  bool gave_up = false;
  const auto serve_until_given_up = [&] {
    if (!gave_up) gave_up = !machine_->ServeWhilePrinting(100);
  };
  ASSERT_EQ(sway_->RunClient({"wtype", "-s", "600", "-k", "Escape"}, nullptr, serve_until_given_up), 0);
  EXPECT_TRUE(WaitFor([&] {
    serve_until_given_up();
    return gave_up;
  }));
  EXPECT_EQ(machine_->GivenUpBy(), platform::WaitEnd::kEsc);
}

// --- Under weston on an X display ------------------------------------------

// weston's output is an X window at the X screen's origin: what the X
// server shows there is what weston composed, device pixel for pixel.
class WaylandUnderWeston : public testing::TestWithParam<int> {
 protected:
  void Start(int scale, bool fullscreen) {
    scale_ = scale;
    xvfb_ = std::make_unique<platform_tests::Xvfb>(std::to_string(1280 * scale) + "x" +
                                                   std::to_string(1024 * scale) + "x24");
    ASSERT_FALSE(xvfb_->display().empty());
    Compositor::Settings settings;
    settings.kind = Compositor::Kind::kWestonOnX;
    settings.scale = scale;
    settings.x_display = xvfb_->display();
    weston_ = std::make_unique<Compositor>(settings);
    ASSERT_TRUE(weston_->Ready()) << weston_->Log();
    environment_ =
        std::make_unique<platform_tests::WaylandEnvironment>(weston_->Runtime(), weston_->Socket());
    machine_ = std::make_unique<wl::Machine>(wl::Options{0, fullscreen, "dmpsetup test"});
    ASSERT_TRUE(machine_->Connect()) << machine_->DisplayFailure();
    machine_->SetMode(12);
    frame_ = testing_support::RandomFrame();
    machine_->Frame() = *frame_;
    ASSERT_TRUE(WaitFor([&] {
      Serve(*machine_, 20);
      return machine_->Presents() > 0 && machine_->Shown().Fullscreen() == fullscreen;
    })) << weston_->Log();
  }

  platform_tests::ScreenArea Screen() const {
    return platform_tests::ReadScreen(xvfb_->display(), 0, 0, 1280 * scale_, 1024 * scale_);
  }

  testing::AssertionResult ShownCrisp(int left, int top, int picture_scale) {
    return ::ShownCrisp(
        *machine_,
        [&]() -> std::optional<Screenshot> {
          platform_tests::ScreenArea screen = Screen();
          if (screen.colours.empty()) return std::nullopt;
          return Screenshot{screen.width, screen.height, std::move(screen.colours)};
        },
        [&](const Screenshot&) {
          return std::optional<Origin>(Origin{left, top});
        },
        picture_scale, *frame_);
  }

  // xdotool on the X display, the machine served meanwhile: the X server's
  // pointer is weston's seat's. quit: set when a read ended the run.
  void Xdotool(const std::vector<std::string>& words, bool* quit = nullptr) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), words.begin(), words.end());
    ASSERT_EQ(weston_->RunClient(argv, nullptr,
                                 [&] {
                                   try {
                                     Serve(*machine_, 10);
                                   } catch (const platform::QuitRequested&) {
                                     if (!quit) throw;
                                     *quit = true;
                                   }
                                 }),
              0);
  }

  // The first row below the window's own title bar (the bar's colour in
  // column 600), -1 when there is none.
  int PictureTop() {
    int top = -1;
    WaitFor([&] {
      Serve(*machine_, 20);
      const platform_tests::ScreenArea screen = Screen();
      for (int y = 1; y < screen.height && top < 0; ++y)
        if (screen.At(600, y - 1) == 0x2A3B5C && screen.At(600, y) != 0x2A3B5C) top = y;
      return top >= 0;
    });
    return top;
  }

  int scale_ = 1;
  std::unique_ptr<platform_tests::Xvfb> xvfb_;
  std::unique_ptr<Compositor> weston_;
  std::unique_ptr<platform_tests::WaylandEnvironment> environment_;
  std::unique_ptr<wl::Machine> machine_;
  std::unique_ptr<platform::FrameBuffer> frame_;
};

TEST_P(WaylandUnderWeston, FullScreenIsCrispAndThePointerGoesThroughTheScale) {
  const int scale = GetParam();
  Start(scale, true);
  if (HasFatalFailure()) return;
  const wl::Window& window = machine_->Shown();
  EXPECT_EQ(window.BufferScale(), scale);
  EXPECT_EQ(window.BufferWidth(), 1280 * scale);
  EXPECT_EQ(window.BufferHeight(), 1024 * scale);
  // 640 x 480 at twice the output's scale, between bars of 32 rows.
  const int k = 2 * scale, top = 32 * scale;
  ASSERT_EQ(window.Scale(), k);
  EXPECT_TRUE(ShownCrisp(0, top, k));

  // Screen pixel (100, 50): the middle of its block of device pixels.
  const std::string x = std::to_string(100 * k + k / 2), y = std::to_string(top + 50 * k + k / 2);
  // weston moves its pointer by the X pointer's moves, from where it first saw it.
  Xdotool({"mousemove", "0", "0", "sleep", "0.1", "mousemove", x, y});
  int px = -1, py = -1, buttons = -1;
  EXPECT_TRUE(WaitFor([&] {
    machine_->Read(px, py, buttons);
    return px == 100 && py == 50;
  })) << px
      << ", " << py;
  Xdotool({"mousedown", "1"});
  EXPECT_TRUE(WaitFor([&] {
    machine_->Read(px, py, buttons);
    return buttons == 1;
  }));
  Xdotool({"mouseup", "1"});
  EXPECT_TRUE(WaitFor([&] {
    machine_->Read(px, py, buttons);
    return buttons == 0;
  }));
  EXPECT_EQ(px, 100);
  EXPECT_EQ(py, 50);
}

INSTANTIATE_TEST_SUITE_P(OutputScales, WaylandUnderWeston, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& param_info) {
                           return "Scale" + std::to_string(param_info.param);
                         });

// weston offers no server-side decorations: the window draws a title bar
// of 24 rows with a close box at its right end.
TEST_F(WaylandUnderWeston, TheWindowsOwnTitleBarClosesItAndTheWindowIsWhollyVisible) {
  Start(1, false);
  if (HasFatalFailure()) return;
  const wl::Window& window = machine_->Shown();
  EXPECT_TRUE(window.OwnDecorations());
  EXPECT_EQ(window.BufferWidth(), 1280);
  EXPECT_EQ(window.BufferHeight(), 960 + 24);
  // The picture starts below the title bar's last row (weston may lay the
  // shade of its panel over the bar's first rows).
  const int picture_top = PictureTop();
  ASSERT_GE(picture_top, 24) << "no title bar on the screen";
  EXPECT_LE(picture_top + 960, 1024) << "the window is not wholly visible";
  EXPECT_TRUE(ShownCrisp(0, picture_top, 2));

  // Over the title bar the host shows the window's arrow (white inside, its
  // tip at the pointer); over the picture nothing of the host's.
  const int bar_y = picture_top - 12;
  const auto shown_at = [&](int x, int y) {
    const platform_tests::ScreenArea screen = Screen();
    return screen.colours.empty() ? 0u : screen.At(x, y);
  };
  Xdotool({"mousemove", "0", "0", "sleep", "0.1", "mousemove", "600", std::to_string(bar_y)});
  EXPECT_TRUE(WaitFor([&] {
    Serve(*machine_, 20);
    return shown_at(602, bar_y + 6) == 0xFFFFFF;
  })) << std::hex
      << shown_at(602, bar_y + 6);
  Xdotool({"mousemove", "600", std::to_string(picture_top + 100)});
  EXPECT_TRUE(WaitFor([&] {
    Serve(*machine_, 20);
    return shown_at(602, bar_y + 6) == 0x2A3B5C;
  })) << std::hex
      << shown_at(602, bar_y + 6);

  // The close box: the title bar's right end, the window's rightmost column
  // the output's.
  bool quit = false;
  Xdotool({"mousemove", "0", "0", "sleep", "0.1", "mousemove", "1267", std::to_string(picture_top - 6),
           "click", "1"},
          &quit);
  WaitFor([&] {
    try {
      machine_->Ticks();
    } catch (const platform::QuitRequested&) {
      quit = true;
    }
    return quit;
  });
  EXPECT_TRUE(quit);
}

TEST_F(WaylandUnderWeston, F11RoundTripsLeaveTheWindowWhereItWas) {
  Start(1, false);
  if (HasFatalFailure()) return;
  const wl::Window& window = machine_->Shown();
  const int picture_top = PictureTop();
  ASSERT_GE(picture_top, 24);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round trip " + std::to_string(round + 1));
    Xdotool({"key", "F11"});
    EXPECT_TRUE(WaitFor([&] {
      Serve(*machine_, 20);
      return window.Fullscreen() && window.BufferHeight() == 1024;
    }));
    EXPECT_TRUE(ShownCrisp(0, 32, 2));
    Xdotool({"key", "F11"});
    EXPECT_TRUE(WaitFor([&] {
      Serve(*machine_, 20);
      return !window.Fullscreen() && window.BufferHeight() == 960 + 24;
    }));
    EXPECT_EQ(PictureTop(), picture_top);
    EXPECT_TRUE(ShownCrisp(0, picture_top, 2));
  }
}

// --- The program under the compositors -------------------------------------

// The program in a compositor's session, through the integration tests'
// runner: the session's runtime directory and display, no sound, and the
// backend the environment chooses. `environment`: NAME=VALUE words put in,
// NAME words taken out.
class SessionRun {
 public:
  SessionRun(const Compositor& compositor, const std::vector<std::string>& arguments,
             const std::vector<std::string>& environment = {}) {
    run_.environment.insert({{"XDG_RUNTIME_DIR", compositor.Runtime()},
                             {"WAYLAND_DISPLAY", compositor.Socket()},
                             {"SDL_AUDIODRIVER", "dummy"}});
    run_.unset.insert("DMPSETUP_BACKEND");
    for (const std::string& word : environment) {
      const size_t equals = word.find('=');
      if (equals == std::string::npos)
        run_.unset.insert(word);
      else
        run_.environment[word.substr(0, equals)] = word.substr(equals + 1);
    }
    run_.Start(arguments);
  }
  // Its exit status, -1 where it did not end.
  int Wait() {
    result_ = run_.Finish();
    return result_.status;
  }
  bool Running() const { return run_.Running(); }
  // Standard output, then standard error, so far.
  std::string Log() const {
    return app_tests::ReadFile(run_.Path("stdout.txt")) + app_tests::ReadFile(run_.Path("stderr.txt"));
  }
  std::string Errors() const { return app_tests::ReadFile(run_.Path("stderr.txt")); }

 private:
  app_tests::ProgramRun run_;
  app_tests::RunResult result_;
};

// A scale asked for that does not fit the output is lowered, with a line
// on standard error; the title names the printer target from the start.
TEST(WaylandProgram, UnderSwayAScaleThatDoesNotFitIsLoweredWithALine) {
  Compositor sway({});
  ASSERT_TRUE(sway.Ready()) << sway.Log();
  testing_support::TempDir dir;
  // Three times 640 x 480 and a title bar do not fit 1280 x 1024.
  SessionRun run(sway, {"--printer", (dir.path() / "printer.bin").string(), "--scale", "3"});
  ASSERT_TRUE(WaitFor([&] {
    return SwayTitle(sway) ==
           "Your friend the TANDY DMP 440 - dmpsetup - " + (dir.path() / "printer.bin").string();
  })) << run.Log();
  ASSERT_EQ(sway.Sway("[app_id=\"dmpsetup\"] kill"), 0);
  EXPECT_EQ(run.Wait(), 0) << run.Log();
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "printer.bin"));
  EXPECT_NE(run.Log().find("dmpsetup: --scale 3 does not fit the screen (1280 x 1024); using 2\n"),
            std::string::npos)
      << run.Log();
}

// While the program waits for the printer the title says so after half a
// second, with the platform's hourglass round the kernel's pointer (the
// mouse driver's reset puts it at the screen's centre, (320, 240)); when
// the wait fails the hourglass goes and the title has the reason the user
// reads on standard error, first.
TEST(WaylandProgram, UnderSwayTheTitleSaysThePrinterIsWaitedFor) {
  Compositor sway({});
  ASSERT_TRUE(sway.Ready()) << sway.Log();
  const std::string own = "Your friend the TANDY DMP 440 - dmpsetup - ";
  const auto press = [&](const char* key) { return sway.RunClient({"wtype", "-s", "600", "-k", key}); };
  {
    const std::string command = "|exec sleep 1000";
    SessionRun run(sway, {"--printer", command, "--printer-timeout", "3"});
    ASSERT_TRUE(WaitFor([&] { return SwayTitle(sway) == own + command; })) << run.Log();
    ASSERT_EQ(press("Return"), 0);
    // The colours at screen pixels of the picture in sway's tile (the
    // largest whole scale that fits), 0xFF000000 where they cannot be had.
    const auto shown = [&](const std::vector<std::pair<int, int>>& points) {
      std::vector<uint32_t> colours(points.size(), 0xFF000000);
      const auto content = sway.SwayContent("dmpsetup");
      const auto shot = sway.Grim();
      if (!content || !shot) return colours;
      const platform::PictureLayout layout = platform::FitPicture(content->width, content->height);
      for (size_t i = 0; i < points.size(); ++i)
        colours[i] = shot->At(content->x + layout.left + layout.scale * points[i].first + layout.scale / 2,
                              content->y + layout.top + layout.scale * points[i].second + layout.scale / 2) &
                     0xFFFFFF;
      return colours;
    };
    EXPECT_TRUE(WaitFor([&] { return SwayTitle(sway) == own + command + " (waiting for the printer)"; }))
        << SwayTitle(sway);
    // The arrow's black tip at the hot spot, white inside below it; the
    // hourglass's black top bar from 9 pixels right of and 6 rows below
    // the hot spot, white inside below it.
    const std::vector<std::pair<int, int>> hot_spot{{320, 240}, {321, 242}, {329, 246},
                                                    {335, 246}, {330, 247}, {334, 247}};
    const std::vector<uint32_t> hourglass{0, 0xFFFFFF, 0, 0, 0xFFFFFF, 0xFFFFFF};
    std::vector<uint32_t> colours;
    EXPECT_TRUE(WaitFor([&] {
      colours = shown(hot_spot);
      return colours == hourglass;
    })) << std::hex << colours[0] << " " << colours[2] << " " << colours[4] << " " << colours[5];
    const std::string failed = "error 24: ", program = " - dmpsetup";
    std::string title;
    EXPECT_TRUE(WaitFor([&] {
      title = SwayTitle(sway);
      return title.starts_with(failed) && title.ends_with(program);
    })) << title;
    EXPECT_TRUE(WaitFor([&] { return shown(hot_spot) != hourglass; })) << "the hourglass is still shown";
    // Closing the window while the box offers Retry is its Cancel: the
    // failure surfaces with its line.
    ASSERT_EQ(sway.Sway("[app_id=\"dmpsetup\"] kill"), 0);
    EXPECT_EQ(run.Wait(), 1) << run.Log();
    const std::string what = title.substr(failed.size(), title.size() - failed.size() - program.size());
    EXPECT_NE(run.Log().find("dmpsetup: " + what + " (error 24"), std::string::npos) << title << "\n" << run.Log();
  }
}

// The ways a window goes, each with its exit status and the one line on
// standard error (none for a close, which is Cancel): closed, the
// compositor gone (as a lost X server: status 1), and while the printer
// waits, Esc, a close or the compositor gone.
enum class WindowEnd { kClosed, kCompositorGone, kEsc };
struct EndCase {
  const char* name;
  Compositor::Kind kind;
  bool printing;  // GO first: the end comes while the printer waits
  WindowEnd end;
  int status;
  std::vector<std::string> lines;  // how the lines on standard error start
};

class WaylandWindowEnds : public testing::TestWithParam<EndCase> {};

TEST_P(WaylandWindowEnds, WithItsStatusAndItsLine) {
  const EndCase& c = GetParam();
  std::unique_ptr<platform_tests::Xvfb> xvfb;
  Compositor::Settings settings;
  settings.kind = c.kind;
  if (c.kind == Compositor::Kind::kWestonOnX) {
    xvfb = std::make_unique<platform_tests::Xvfb>("1280x1024x24");
    ASSERT_FALSE(xvfb->display().empty());
    settings.x_display = xvfb->display();
  }
  auto compositor = std::make_unique<Compositor>(settings);
  ASSERT_TRUE(compositor->Ready()) << compositor->Log();
  const std::string command = "|exec sleep 1000";
  SessionRun run(*compositor, {"--printer", command, "--printer-timeout", "0"}, {"DISPLAY"});
  const std::string own = "Your friend the TANDY DMP 440 - dmpsetup - " + command;
  const bool sway = c.kind == Compositor::Kind::kSway;
  if (sway) {
    ASSERT_TRUE(WaitFor([&] { return SwayTitle(*compositor) == own; })) << run.Log();
  } else {
    // Our own title bar, in column 600 of the X screen.
    ASSERT_TRUE(WaitFor([&] {
      const platform_tests::ScreenArea screen = platform_tests::ReadScreen(xvfb->display(), 0, 0, 1280, 1024);
      for (int y = 0; y < screen.height; ++y)
        if (screen.At(600, y) == 0x2A3B5C) return true;
      return false;
    })) << run.Log();
  }
  const auto press = [&](const char* key) {
    return compositor->RunClient({"wtype", "-s", "600", "-k", key});
  };
  if (c.printing) {
    ASSERT_EQ(press("Return"), 0);
    ASSERT_TRUE(WaitFor([&] { return SwayTitle(*compositor) == own + " (waiting for the printer)"; }))
        << SwayTitle(*compositor);
  }
  switch (c.end) {
    case WindowEnd::kClosed:
      ASSERT_EQ(compositor->Sway("[app_id=\"dmpsetup\"] kill"), 0);
      break;
    case WindowEnd::kCompositorGone:
      compositor.reset();
      break;
    case WindowEnd::kEsc:
      ASSERT_EQ(press("Escape"), 0);
      // Then the box that offers Retry: Esc there is its Cancel.
      if (c.printing) {
        ASSERT_EQ(press("Escape"), 0);
      }
      break;
  }
  EXPECT_EQ(run.Wait(), c.status) << run.Log();
  std::vector<std::string> lines;
  std::istringstream errors(run.Errors());
  for (std::string line; std::getline(errors, line);)
    if (line.starts_with("dmpsetup: ")) lines.push_back(line);
  ASSERT_EQ(lines.size(), c.lines.size()) << run.Errors();
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_TRUE(lines[i].starts_with(c.lines[i])) << lines[i];
  // The wait's line says what ended it.
  if (c.printing && c.end == WindowEnd::kCompositorGone) {
    EXPECT_NE(lines.back().find(": the connection to the display was lost while the printer waited"),
              std::string::npos)
        << lines.back();
  }
}

const std::string kDisplayGone = "dmpsetup: the Wayland display went away: ";
const std::string kGaveUp = "dmpsetup: gave up on the printer command";

INSTANTIATE_TEST_SUITE_P(
    Ways, WaylandWindowEnds,
    testing::Values(
        EndCase{"ClosedUnderSway", Compositor::Kind::kSway, false, WindowEnd::kClosed, 0, {}},
        EndCase{"SwayGone", Compositor::Kind::kSway, false, WindowEnd::kCompositorGone, 1, {kDisplayGone}},
        EndCase{
            "WestonGone", Compositor::Kind::kWestonOnX, false, WindowEnd::kCompositorGone, 1, {kDisplayGone}},
        EndCase{"EscWhileThePrinterWaits", Compositor::Kind::kSway, true, WindowEnd::kEsc, 1, {kGaveUp}},
        EndCase{
            "ClosedWhileThePrinterWaits", Compositor::Kind::kSway, true, WindowEnd::kClosed, 1, {kGaveUp}},
        EndCase{"SwayGoneWhileThePrinterWaits",
                Compositor::Kind::kSway,
                true,
                WindowEnd::kCompositorGone,
                1,
                {kDisplayGone, kGaveUp}}),
    [](const testing::TestParamInfo<EndCase>& param_info) { return param_info.param.name; });

// Compositors the window cannot be served by (a proxy of the test's own in
// front of sway): one older than damage in buffer coordinates is refused
// at once; one that never configures the window fails within 2 s. Each
// gives status 1 and its line.
TEST(WaylandProgram, ACompositorThatCannotServeTheWindowGivesStatusOneAndItsLine) {
  struct Case {
    const char* what;
    uint32_t compositor_version;
    bool drop_configures;
    std::string line;
  } const cases[] = {
      {"wl_compositor 3", 3, false,
       "dmpsetup: cannot open the window: the Wayland compositor is too old (wl_compositor version 3; 4 "
       "needed)"},
      {"no configure", 0, true, "dmpsetup: the Wayland compositor did not show the window within 2 s"},
  };
  Compositor sway({});
  ASSERT_TRUE(sway.Ready()) << sway.Log();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::WaylandProxy proxy(sway.Runtime(), sway.Socket(), "wayland-proxy");
    ASSERT_TRUE(proxy.Listening());
    proxy.OfferCompositorVersion(c.compositor_version);
    proxy.DropSurfaceConfigures(c.drop_configures);
    SessionRun run(sway, {"--printer", "/dev/null"}, {"WAYLAND_DISPLAY=wayland-proxy", "DISPLAY"});
    EXPECT_EQ(run.Wait(), 1) << run.Log();
    std::vector<std::string> lines;
    std::istringstream errors(run.Errors());
    for (std::string line; std::getline(errors, line);)
      if (line.starts_with("dmpsetup: ")) lines.push_back(line);
    EXPECT_EQ(lines, std::vector<std::string>{c.line}) << run.Log();
  }
}

TEST(WaylandProgram, ACompositorWithoutASeatGetsTheAdapterMessageOrTheX11Window) {
  Compositor::Settings settings;
  settings.kind = Compositor::Kind::kWestonHeadless;
  Compositor weston(settings);
  ASSERT_TRUE(weston.Ready()) << weston.Log();
  {
    SessionRun run(weston, {}, {"DISPLAY"});
    EXPECT_EQ(run.Wait(), 1);
    EXPECT_NE(
        run.Log().find("This Application Requires a 256k VGA Video Card or Better, Program Aborted.\r\n"),
        std::string::npos)
        << run.Log();
    EXPECT_NE(run.Log().find("dmpsetup: cannot open the window: the Wayland display has no input seat\n"),
              std::string::npos)
        << run.Log();
  }
  platform_tests::Xvfb xvfb;
  ASSERT_FALSE(xvfb.display().empty());
  SessionRun run(weston, {}, {"DISPLAY=" + xvfb.display()});
  EXPECT_TRUE(WaitFor([&] { return platform_tests::FindShownWindow(xvfb.display()).has_value(); }))
      << run.Log();
  EXPECT_NE(run.Log().find("dmpsetup: the Wayland display has no input seat; the window opens on X11\n"),
            std::string::npos)
      << run.Log();
  // Asked for by name, Wayland it is.
  SessionRun named(weston, {"--backend", "wayland"}, {"DISPLAY=" + xvfb.display()});
  EXPECT_EQ(named.Wait(), 1);
}


// The chooser in a Wayland window of its own under sway: its title names
// it, and the keys choose the second printer found and save it.
TEST(WaylandProgram, UnderSwayTheChooserSavesTheSecondPrinterByKeys) {
  Compositor sway({});
  ASSERT_TRUE(sway.Ready()) << sway.Log();
  testing_support::TempDir dir;
  for (const char* device : {"root/dev/usb/lp0", "root/dev/usb/lp1"}) dir.Write(device, "");
  SessionRun run(sway, {"--choose-printer"},
                 {"DMPSETUP_DEVICE_ROOT=" + (dir.path() / "root").string(),
                  "XDG_CONFIG_HOME=" + (dir.path() / "config").string(),
                  "XDG_CONFIG_DIRS=" + (dir.path() / "xdg").string(),
                  "CUPS_SERVER=" + (dir.path() / "no-cups-server.sock").string()});
  ASSERT_TRUE(WaitFor([&] { return SwayTitle(sway) == "Choose the Printer - dmpsetup"; })) << run.Log();
  // Save has the focus: three Tabs to the second printer, Space chooses it,
  // three Shift+Tabs back to Save, Enter saves, Enter answers the box. Each
  // key waits for the one before: a control empties the queue as it acts.
  std::vector<std::string> keys{"wtype", "-s", "600"};
  for (const char* key : {"Tab", "Tab", "Tab", "space", "S-Tab", "S-Tab", "S-Tab", "Return", "Return"}) {
    const std::string name = key;
    if (name.starts_with("S-"))
      keys.insert(keys.end(), {"-M", "shift", "-k", name.substr(2), "-m", "shift", "-s", "150"});
    else
      keys.insert(keys.end(), {"-k", name, "-s", name == "Return" ? "500" : "150"});
  }
  ASSERT_EQ(sway.RunClient(keys), 0);
  EXPECT_EQ(run.Wait(), 0) << run.Log();
  std::ifstream saved(dir.path() / "config/dmpsetup/dmpsetup.conf");
  std::ostringstream text;
  text << saved.rdbuf();
  EXPECT_NE(text.str().find("\nprinter = " + (dir.path() / "root/dev/usb/lp1").string() + "\n"),
            std::string::npos)
      << text.str() << run.Log();
}

// The compositor going away while the printer waits leaves no process of
// the printer command, nor of what it started in a session of its own,
// however often it happens.
TEST(WaylandProgram, ACompositorGoneWhileThePrinterWaitsLeavesNoProcessOfTheCommand) {
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run + 1));
    auto sway = std::make_unique<Compositor>(Compositor::Settings{});
    ASSERT_TRUE(sway->Ready()) << sway->Log();
    testing_support::TempDir dir;
    const std::filesystem::path pids = dir.path() / "pids";
    const std::string sleeper = "sh -c \"echo \\$\\$ >> '" + pids.string() + "'; exec sleep 1000\"";
    SessionRun program(*sway, {"--printer", "|setsid " + sleeper + " & " + sleeper, "--printer-timeout", "0"});
    ASSERT_TRUE(WaitFor([&] { return !SwayTitle(*sway).empty(); })) << program.Log();
    ASSERT_EQ(sway->RunClient({"wtype", "-s", "600", "-k", "Return"}), 0);
    ASSERT_TRUE(WaitFor([&] {
      std::ifstream in(pids);
      return std::count(std::istreambuf_iterator<char>(in), {}, '\n') == 2;
    })) << program.Log();
    sway.reset();
    EXPECT_EQ(program.Wait(), 1) << program.Log();
    const std::vector<int> left = testing_support::StillRunning(pids);
    EXPECT_TRUE(left.empty()) << left.size() << " processes of the command are left";
    for (const int pid : left) kill(pid, SIGKILL);
  }
}

}  // namespace
