// Long random sessions: the printer dialog and a window-stack application
// driven by seeded random input (clicks anywhere, drags, every key the
// kernel reads, Alt held and let go). After every step the window count, the
// store depth and the registry's entries agree; closing everything gives
// back the screen the session started on; the printer receives bytes only
// after GO, and exactly the codes of the options shown selected.
//
// DMPSETUP_SESSION_SEED and DMPSETUP_SESSION_STEPS run one seed at any size;
// a failing seed is named in the failure message and reproduces the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/Program.h"
#include "tests/support/TestKernel.h"

namespace {

namespace hl = platform::headless;
using testing_support::TestKernel;

struct SessionSize {
  uint32_t seed;
  int steps;
};

// The seeds of the ordinary run, or the one the environment asks for.
std::vector<SessionSize> Sessions(int default_steps) {
  if (const char* seed = std::getenv("DMPSETUP_SESSION_SEED")) {
    const char* steps = std::getenv("DMPSETUP_SESSION_STEPS");
    return {{static_cast<uint32_t>(std::strtoul(seed, nullptr, 10)), steps ? std::atoi(steps) : 10000}};
  }
  return {{1, default_steps}, {2, default_steps}, {3, default_steps}};
}

// Random input as script text. `focus` is where clicks land more often than
// elsewhere (the window the session is about).
std::string RandomScript(uint32_t seed, int steps, int focus_left, int focus_top, int focus_right,
                         int focus_bottom) {
  static const char* const kKeys[] = {"Tab", "Shift+Tab", "Enter", "Esc", "Space", "Up", "Down", "Left",
                                      "Right", "Home", "PgDn", "F1", "F10", "Backspace", "a", "Z", "7",
                                      "Alt+X", "Alt+G"};
  static const char* const kButtons[] = {"left", "left", "left", "right", "middle"};
  std::mt19937 random(seed);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  auto point = [&]() {
    std::ostringstream at;
    if (pick(0, 9) < 7) at << pick(focus_left, focus_right) << ' ' << pick(focus_top, focus_bottom);
    else at << pick(0, 639) << ' ' << pick(0, 479);
    return at.str();
  };
  std::ostringstream script;
  bool alt = false;
  for (int i = 0; i < steps;) {
    const int choice = pick(0, 99);
    if (choice < 35) {
      script << "click " << point() << '\n';
      i += 1;
    } else if (choice < 45) {
      const char* button = kButtons[pick(0, 4)];
      script << "move " << point() << "\ndown " << button << '\n';
      for (int moves = pick(1, 4); moves > 0; --moves) script << "move " << point() << '\n';
      script << "up " << button << '\n';
      i += 4;
    } else if (choice < 85) {
      script << "key " << kKeys[pick(0, std::size(kKeys) - 1)] << '\n';
      i += 1;
    } else if (choice < 92) {
      script << (alt ? "alt up\n" : "alt down\n");
      alt = !alt;
      i += 1;
    } else {
      script << (pick(0, 1) ? "wait " + std::to_string(pick(1, 8)) + "\n" : "move " + point() + "\n");
      i += 1;
    }
  }
  // Let go of everything, so the session ends waiting in a control loop.
  script << "alt up\nup left\nup right\nup middle\n";
  return script.str();
}

// A step may land during a close's own mouse read, before the close has
// finished; a state counts as inconsistent only when the next wait still
// finds it so.
class ConsistencyWatch {
 public:
  // Called at each wait with an empty text when the state is consistent.
  void Observe(const std::string& problem) {
    if (!problem.empty() && !pending_.empty() && failures_ < 5) {
      ++failures_;
      ADD_FAILURE() << pending_ << ", then " << problem;
    }
    pending_ = problem;
  }
  int failures() const { return failures_; }

 private:
  std::string pending_;
  int failures_ = 0;
};

int EntriesOf(vexo::Kernel& k, int window) {
  int count = 0;
  for (int i = 1; i <= vexo::kHotSpots; ++i) {
    const vexo::HotSpot& h = k.registry.HotSpotTable[i];
    if ((h.left != 0 || h.right != 0) && h.window == window) ++count;
  }
  return count;
}

// ---------------------------------------------------------------------------
// The printer dialog
// ---------------------------------------------------------------------------

// The dialog's option centres (window at 64, 80): pitch at x 360, quality at
// x 364; a selected option shows its dot there in ChkBoxcolr.
struct OptionCentre {
  int x, y;
};
constexpr OptionCentre kPitchCentres[] = {{367, 127}, {367, 167}, {367, 207}};
constexpr OptionCentre kQualityCentres[] = {{371, 279}, {371, 319}};

const std::vector<uint8_t> kPitchCodes[] = {
    {0x1B, 0x21, 0x1B, 0x21}, {0x1B, 0x21, 0x1B, 0x21, 0x1B, 0x3A}, {0x1B, 0x21, 0x1B, 0x21, 0x0F, 0x8F}};
const std::vector<uint8_t> kQualityCodes[] = {{0x1B, 0x49, 0x01}, {0x1B, 0x49, 0x02}};

// The one selected option of a group as the screen shows it; -1 when the
// group does not show exactly one.
template <size_t N>
int ShownSelection(TestKernel& t, const OptionCentre (&centres)[N]) {
  int selected = -1;
  for (size_t i = 0; i < N; ++i) {
    if (t.Pixel(centres[i].x, centres[i].y) != t.k.settings.ChkBoxcolr) continue;
    if (selected != -1) return -1;
    selected = static_cast<int>(i);
  }
  return selected;
}

TEST(RandomSession, PrinterDialogStaysConsistent) {
  for (const SessionSize& session : Sessions(10000)) {
    SCOPED_TRACE("seed " + std::to_string(session.seed) + ", " + std::to_string(session.steps) + " steps");
    testing_support::TestOptions options;
    options.script = hl::ParseScript(RandomScript(session.seed, session.steps, 60, 76, 590, 360));
    bool in_dialog = false;
    size_t bytes_before = 0;
    int pitch = 0, quality = 0;
    ConsistencyWatch watch;
    TestKernel* machine = nullptr;
    options.waiting = [&] {
      if (!in_dialog) return;
      TestKernel& t = *machine;
      const bool consistent = t.k.windows.CurrentWindow == 1 && t.k.store.StoreDepth == 1 &&
                              EntriesOf(t.k, 1) == 7 && t.printer.bytes.size() == bytes_before;
      const int shown_pitch = ShownSelection(t, kPitchCentres);
      const int shown_quality = ShownSelection(t, kQualityCentres);
      if (consistent && shown_pitch >= 0 && shown_quality >= 0) {
        pitch = shown_pitch;
        quality = shown_quality;
        watch.Observe("");
        return;
      }
      std::ostringstream problem;
      problem << "window " << t.k.windows.CurrentWindow << ", store " << t.k.store.StoreDepth << ", entries "
              << EntriesOf(t.k, 1) << ", pitch " << shown_pitch << ", quality " << shown_quality
              << ", printer bytes " << t.printer.bytes.size() << " (before " << bytes_before << ")";
      watch.Observe(problem.str());
    };
    TestKernel t(options);
    machine = &t;
    t.Start();
    int runs = 0;
    try {
      for (;; ++runs) {
        const std::vector<uint8_t> screen_before = t.machine.VisiblePage();
        bytes_before = t.printer.bytes.size();
        pitch = quality = 0;
        in_dialog = true;
        EXPECT_EQ(dmpsetup::PrinterSetupDialog(t.k), 0);
        in_dialog = false;
        EXPECT_EQ(t.machine.VisiblePage(), screen_before) << "dialog run " << runs;
        const std::vector<uint8_t> sent(t.printer.bytes.begin() + static_cast<long>(bytes_before),
                                        t.printer.bytes.end());
        if (!sent.empty()) {
          std::vector<uint8_t> expected = kPitchCodes[pitch];
          expected.insert(expected.end(), kQualityCodes[quality].begin(), kQualityCodes[quality].end());
          EXPECT_EQ(sent, expected) << "dialog run " << runs;
        }
        EXPECT_EQ(t.k.windows.CurrentWindow, 0);
        EXPECT_EQ(t.k.store.StoreDepth, 0);
      }
    } catch (const platform::ScriptExhausted&) {
    }
    EXPECT_GT(runs, 10);
    EXPECT_EQ(watch.failures(), 0);
  }
}

// ---------------------------------------------------------------------------
// A window-stack application
// ---------------------------------------------------------------------------

// Each window is movable, has a close box and three buttons: "Open" opens a
// window over it, "Box" shows a message box, "Close" closes it. The eighth
// window is refused with the kernel's own message box.
class WindowStackApp {
 public:
  explicit WindowStackApp(vexo::Kernel& kernel) : k(kernel) {}

  void RunWindow(int16_t left, int16_t top) {
    if (!Open(left, top)) return;
    ++depth;
    for (;;) {
      switch (k.registry.CurrentControl) {
        case 1:
          // The next window stands a little lower and to the right, kept on
          // the screen (controls that leave it raise an error, as they should).
          if (Button(1) == -2) {
            RunWindow(static_cast<int16_t>(std::min(left + 24, 639 - kWidth)),
                      static_cast<int16_t>(std::min(top + 20, 479 - kHeight)));
          }
          break;
        case 2:
          if (Button(2) == -2) ShowBox();
          break;
        case 3:
          if (Button(3) == -2) {
            Close();
            return;
          }
          break;
        case 0: {
          int16_t pop = -1;
          vexo::StackWindow(k, 0, 0, 0, 0, pop);
          left = k.registry.MovedLeft;
          top = k.registry.MovedTop;
          Open(left, top);
          break;
        }
        case -1:
          Close();
          return;
        default:
          k.registry.CurrentControl = 1;
      }
    }
  }

  vexo::Kernel& k;
  int depth = 0;
  bool box_showing = false;

 private:
  static constexpr int16_t kWidth = 260, kHeight = 150;
  static constexpr const char* kCaptions[] = {"Open", "Box", "Close"};

  bool Open(int16_t left, int16_t top) {
    vexo::WindowRequest& w = k.windows.request;
    w.WinLeft = left;
    w.WinTop = top;
    w.WinRight = static_cast<int16_t>(left + kWidth);
    w.WinBottom = static_cast<int16_t>(top + kHeight);
    w.WinTitle = "Window " + std::to_string(k.windows.CurrentWindow + 1);
    if (vexo::OpenWindow(k) != 0) return false;
    for (int16_t control = 1; control <= 3; ++control) {
      SetButton(control);
      k.controls.request.DrawOnly = k.controls.request.Register = -1;
      vexo::PushButton(k, kCaptions[control - 1]);
    }
    k.registry.HotSpotCommand = vexo::kSelectWindow;
    vexo::HotSpotDispatch(k);
    k.registry.CurrentControl = 1;
    return true;
  }

  void SetButton(int16_t control) {
    vexo::ControlRequest& c = k.controls.request;
    c.X = static_cast<int16_t>(k.windows.table.WinLefts[k.windows.CurrentWindow] + 16 + (control - 1) * 80);
    c.Y = static_cast<int16_t>(k.windows.table.WinTops[k.windows.CurrentWindow] + 100);
    c.Width = 72;
    c.Height = 30;
    c.FontNumber = 1;
    c.Outline = -1;
  }

  int16_t Button(int16_t control) {
    SetButton(control);
    return vexo::PushButton(k, kCaptions[control - 1]);
  }

  void ShowBox() {
    std::vector<std::string> lines = {"", "A message from window " + std::to_string(depth), "Second line"};
    std::vector<int16_t> fonts = {0, 1, 4};
    std::string title = "Box";
    int16_t kind = static_cast<int16_t>(depth % 7);
    box_showing = true;
    vexo::MessageBox(k, lines, fonts, title, kind);
    box_showing = false;
  }

  void Close() {
    vexo::CloseWindow(k);
    --depth;
  }
};

TEST(RandomSession, WindowStackStaysConsistent) {
  for (const SessionSize& session : Sessions(10000)) {
    SCOPED_TRACE("seed " + std::to_string(session.seed) + ", " + std::to_string(session.steps) + " steps");
    testing_support::TestOptions options;
    options.script = hl::ParseScript(RandomScript(session.seed, session.steps, 0, 0, 639, 479));
    WindowStackApp* app = nullptr;
    ConsistencyWatch watch;
    int deepest = 0;
    options.waiting = [&] {
      if (!app) return;
      vexo::Kernel& k = app->k;
      const int shown = k.windows.CurrentWindow;
      deepest = std::max(deepest, shown);
      int expected_windows = app->depth + (app->box_showing ? 1 : 0);
      if (k.windows.OverflowShowing) expected_windows = 8;
      bool consistent = shown == expected_windows && k.store.StoreDepth == shown;
      for (int w = 1; w <= vexo::kWindowSlots - 1; ++w) {
        const bool is_box = (w == shown && app->box_showing) || (w == 8 && k.windows.OverflowShowing);
        const int expected_entries = w > shown ? 0 : (is_box ? 2 : 3);
        consistent = consistent && EntriesOf(k, w) == expected_entries;
      }
      std::ostringstream problem;
      if (!consistent) {
        problem << "windows " << shown << " (app depth " << app->depth << ", box " << app->box_showing
                << "), store " << k.store.StoreDepth << ", entries of the top window " << EntriesOf(k, shown);
      }
      watch.Observe(problem.str());
    };
    TestKernel t(options);
    t.Start();
    WindowStackApp stack(t.k);
    app = &stack;
    const std::vector<uint8_t> screen_before = t.machine.VisiblePage();
    try {
      for (;;) stack.RunWindow(40, 30);
    } catch (const platform::ScriptExhausted&) {
    } catch (const vexo::RuntimeError& error) {
      ADD_FAILURE() << "run-time error " << error.number << " at window " << t.k.windows.CurrentWindow;
    } catch (const vexo::ProgramEnd& end) {
      ADD_FAILURE() << "program end " << end.status << " at window " << t.k.windows.CurrentWindow;
    }
    app = nullptr;
    // Closing reads the mouse; give those reads steps that change nothing.
    hl::Step nothing;
    nothing.kind = hl::Step::Kind::kWait;
    t.machine.AppendSteps(std::vector<hl::Step>(vexo::kWindowSlots, nothing));
    while (t.k.windows.CurrentWindow > 0) vexo::CloseWindow(t.k);
    EXPECT_EQ(t.k.store.StoreDepth, 0);
    EXPECT_EQ(t.machine.VisiblePage(), screen_before);
    EXPECT_GE(deepest, 3);
    EXPECT_EQ(watch.failures(), 0);
  }
}

}  // namespace
