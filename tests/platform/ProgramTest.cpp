// The dmpsetup executable itself: in a window on a virtual X display, headless
// with a script, and on a machine without any display.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "app/PrinterIcon.h"
#include "platform/Platform.h"
#include "tests/platform/PngReading.h"
#include "tests/platform/WindowManager.h"
#include "tests/platform/XScreen.h"
#include "tests/platform/Xvfb.h"
#include "tests/support/CupsServer.h"
#include "tests/support/TestKernel.h"

// Last: Xlib defines macros (Status, Bool, None) that other headers may use.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

extern char** environ;

namespace {

using platform_tests::ReadPalettePng;

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The program started in a directory of its own, its output kept in files.
// The environment is the test's, with `changes` applied (nullopt: unset).
class Program {
 public:
  Program(const std::vector<std::string>& arguments,
          const std::map<std::string, std::optional<std::string>>& changes = {}) {
    std::map<std::string, std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
      const std::string text = *entry;
      const size_t equals = text.find('=');
      if (equals != std::string::npos) environment[text.substr(0, equals)] = text.substr(equals + 1);
    }
    environment["SDL_AUDIODRIVER"] = "dummy";
    // The windows here are X11's, on the test's own X server, also on a
    // Wayland desktop.
    environment.erase("WAYLAND_DISPLAY");
    for (const auto& [name, value] : changes) {
      if (value)
        environment[name] = *value;
      else
        environment.erase(name);
    }
    // The run's own printer file unless the test names a target, lets the
    // program choose in a device tree of its own, or the run chooses one.
    std::vector<std::string> words{DMPSETUP_EXECUTABLE};
    if (std::ranges::find(arguments, "--printer") == arguments.end() &&
        std::ranges::find(arguments, "--queue") == arguments.end() &&
        std::ranges::find(arguments, "--choose-printer") == arguments.end() && !changes.contains("DMPSETUP_DEVICE_ROOT"))
      words.insert(words.end(), {"--printer", (dir.path() / "printer.bin").string()});
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<std::string> variables;
    for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
    std::vector<char*> argv, envp;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
    posix_spawn_file_actions_addopen(&actions, 1, (dir.path() / "stdout").c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (dir.path() / "stderr").c_str(), O_WRONLY | O_CREAT, 0600);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }

  ~Program() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // The exit status, or -1 when it did not end by itself within 20 seconds.
  int Wait() { return WaitUpTo(std::chrono::seconds(20)).value_or(-1); }

  // The exit status (-1 for a signal) once it has ended; nullopt while it
  // runs after `limit`.
  std::optional<int> WaitUpTo(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        ended_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      } else if (std::chrono::steady_clock::now() >= end) {
        return std::nullopt;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    return ended_;
  }

  void Signal(int signal) { kill(pid_, signal); }
  pid_t Pid() const { return pid_; }
  std::string Out() const { return ReadFile(dir.path() / "stdout"); }
  std::string Err() const { return ReadFile(dir.path() / "stderr"); }
  // The bytes sent to the printer (a file of the run's own).
  std::string Printed() const { return ReadFile(dir.path() / "printer.bin"); }

  testing_support::TempDir dir;

 private:
  pid_t pid_ = -1;
  int ended_ = -1;
};

// A script in the test's own directory.
std::string Script(const testing_support::TempDir& dir, const std::string& text) {
  return dir.Write("script.txt", text).string();
}

TEST(ProgramHeadless, SnapshotIsA640By480PalettePngInTheKernelPalette) {
  testing_support::TempDir dir;
  const std::string png = (dir.path() / "dialog.png").string();
  Program run({"--headless", "--script", Script(dir, "# the dialog as it opens\nsnapshot " + png + "\n")});
  EXPECT_EQ(run.Wait(), 3);  // the script ran out while the dialog waited
  EXPECT_NE(run.Err().find("the script ran out"), std::string::npos) << run.Err();
  EXPECT_EQ(run.Out(), "");

  const auto image = ReadPalettePng(png);
  ASSERT_TRUE(image.ok);
  EXPECT_EQ(image.width, 640);
  EXPECT_EQ(image.height, 480);
  EXPECT_EQ(image.colour_type, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(image.palette_entries, 16);
  // Attribute 1 of the kernel palette is dark red (31, 0, 0); 7 light grey (47).
  EXPECT_EQ(image.palette[1].red, 125);
  EXPECT_EQ(image.palette[1].blue, 0);
  EXPECT_EQ(image.palette[7].green, 190);
}

TEST(ProgramHeadless, LastFrameIsTheDeskTopAfterCancel) {
  testing_support::TempDir dir;
  const std::string last = (dir.path() / "last.png").string();
  // Cancel: the push button at (488, 240)-(560, 276).
  Program run({"--headless", "--script", Script(dir, "click 524 258\n"), "--last-frame", last});
  EXPECT_EQ(run.Wait(), 0);
  EXPECT_EQ(run.Out(), "");
  EXPECT_EQ(run.Printed(), "");

  // The window closed and the pointer hidden: the desk-top's colour alone.
  const auto image = ReadPalettePng(last);
  ASSERT_TRUE(image.ok);
  EXPECT_EQ(image.height, 480);
  EXPECT_EQ(std::count(image.indices.begin(), image.indices.end(), image.At(0, 0)), 640 * 480);
}

TEST(ProgramHeadless, BadScriptIsRefusedBeforeAnythingRuns) {
  testing_support::TempDir dir;
  const std::string png = (dir.path() / "never.png").string();
  Program run({"--headless", "--script", Script(dir, "snapshot " + png + "\n\nkey Tab\nmove 10\n")});
  EXPECT_EQ(run.Wait(), 2);
  EXPECT_NE(run.Err().find("script.txt:4: move takes X and Y"), std::string::npos) << run.Err();
  EXPECT_EQ(run.Out(), "");
  EXPECT_FALSE(std::filesystem::exists(png));

  // A device that never ends is no script.
  Program endless({"--headless", "--script", "/dev/zero"});
  EXPECT_EQ(endless.Wait(), 2);
  EXPECT_EQ(endless.Err(), "dmpsetup: cannot read the script /dev/zero: File too large\n");
}

// Where the process sleeps in the kernel: empty when it is gone, "0" while
// it runs (or where the kernel does not tell).
std::string SleepsIn(pid_t pid) { return ReadFile("/proc/" + std::to_string(pid) + "/wchan"); }

TEST(ProgramHeadless, ATerminationSignalWhileAFifoOpenWaitsEndsTheRunWithItsStatus) {
  struct Case {
    const char* name;
    std::function<std::vector<std::string>(const testing_support::TempDir&, const std::string&)> arguments;
    int signal;
  } const cases[] = {
      {"the script",
       [](const auto&, const std::string& fifo) {
         return std::vector<std::string>{"--script", fifo};
       },
       SIGTERM},
      {"the sound log",
       [](const auto& dir, const std::string& fifo) {
         return std::vector<std::string>{"--script", Script(dir, "wait 1\n"), "--sound-log", fifo};
       },
       SIGHUP},
      {"the last frame",
       [](const auto& dir, const std::string& fifo) {
         return std::vector<std::string>{"--script", Script(dir, "click 524 258\n"), "--last-frame", fifo};
       },
       SIGINT},
      {"a snapshot step",
       [](const auto& dir, const std::string& fifo) {
         return std::vector<std::string>{"--script", Script(dir, "snapshot " + fifo + "\n")};
       },
       SIGQUIT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    const std::string fifo = (dir.path() / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::string> arguments{"--headless"};
    for (const std::string& word : c.arguments(dir, fifo)) arguments.push_back(word);
    Program run(arguments);
    // Until it waits in the open for the other end of the FIFO.
    std::string sleeps_in;
    bool told = false;
    for (int i = 0; i < 2000 && (sleeps_in = SleepsIn(run.Pid())) != "wait_for_partner"; ++i) {
      told = told || (!sleeps_in.empty() && sleeps_in != "0");
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (sleeps_in != "wait_for_partner" && !told)
      GTEST_SKIP() << "the kernel does not show where a process waits";
    ASSERT_EQ(sleeps_in, "wait_for_partner") << run.Err();
    run.Signal(c.signal);
    EXPECT_EQ(run.Wait(), 128 + c.signal);
    EXPECT_EQ(run.Err(), "");
  }
}

TEST(ProgramHeadless, ATerminationSignalWhileAWriteToTheSoundLogWaitsEndsTheRunWithItsStatus) {
  testing_support::TempDir dir;
  const std::string fifo = (dir.path() / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The test holds the FIFO open at both ends and fills it, so that the
  // program's open succeeds and its first tone waits for room.
  const int held = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(held, 0);
  const std::string filling(4096, 'x');
  while (write(held, filling.data(), filling.size()) > 0) {
  }
  // A click on the fixed title bar plays the error tones, then Cancel.
  Program run({"--headless", "--script", Script(dir, "click 300 90\nclick 524 258\n"), "--sound-log", fifo});
  std::string sleeps_in;
  for (int i = 0; i < 2000 && (sleeps_in = SleepsIn(run.Pid())).find("pipe_write") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_NE(sleeps_in.find("pipe_write"), std::string::npos) << sleeps_in;
  run.Signal(SIGTERM);
  EXPECT_EQ(run.Wait(), 128 + SIGTERM);
  EXPECT_EQ(run.Err(), "");
  close(held);
}

// Whether the process holds `file` open.
bool HoldsOpen(pid_t pid, const std::filesystem::path& file) {
  std::error_code error;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
    if (std::filesystem::read_symlink(fd.path(), error) == file) return true;
  return false;
}

TEST(ProgramHeadless, ATerminationSignalWhileTheConfigurationFileIsReadEndsTheRunWithItsStatus) {
  testing_support::TempDir dir, temp;
  // A terabyte of NUL lines that takes no room: read to its end, it would
  // take the rest of the day.
  const std::filesystem::path vexo_ini = dir.path() / "VEXO.INI";
  std::ofstream(vexo_ini).close();
  if (truncate(vexo_ini.c_str(), 1LL << 40) != 0) GTEST_SKIP() << "no sparse files here";
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    Program run(
        {"--headless", "--drive", "C=" + dir.path().string(), "--script", Script(temp, "click 524 258\n")},
        {{"TEMP", temp.path().string()}, {"TMP", temp.path().string()}, {"TMPDIR", temp.path().string()}});
    bool reading = false;
    for (int i = 0; i < 2000 && !(reading = HoldsOpen(run.Pid(), vexo_ini)); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(reading) << run.Err();
    run.Signal(signal);
    EXPECT_EQ(run.Wait(), 128 + signal);
    // Nothing of the store's is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(temp.path()))
      EXPECT_EQ(entry.path().filename(), "script.txt");
  }
}

TEST(ProgramHeadless, CommandLineErrorsHelpAndVersion) {
  Program bad({"--scale", "zero"});
  EXPECT_EQ(bad.Wait(), 2);
  EXPECT_NE(bad.Err().find("--scale zero"), std::string::npos) << bad.Err();
  Program missing({"--headless", "--script", "/no/such/script"});
  EXPECT_EQ(missing.Wait(), 2);
  EXPECT_NE(missing.Err().find("cannot read the script /no/such/script"), std::string::npos);
  Program help({"--help"});
  EXPECT_EQ(help.Wait(), 0);
  EXPECT_NE(help.Out().find("Usage: dmpsetup"), std::string::npos);
  Program version({"--version"});
  EXPECT_EQ(version.Wait(), 0);
  EXPECT_EQ(version.Out().rfind("dmpsetup ", 0), 0u);
  Program short_version({"-V"});
  EXPECT_EQ(short_version.Wait(), 0);
  EXPECT_NE(short_version.Out().find("\nLicense GPLv2+"), std::string::npos) << short_version.Out();
  Program operand({"--", "--help"});
  EXPECT_EQ(operand.Wait(), 2);
  EXPECT_NE(operand.Err().find("unexpected argument --help"), std::string::npos) << operand.Err();
}

// SDL_VIDEODRIVER unset, or set but empty, which names no driver either.
class ProgramWithoutDisplay : public testing::TestWithParam<std::optional<std::string>> {};

TEST_P(ProgramWithoutDisplay, PrintsTheVgaMessageAndEndsWithStatusOne) {
  if (std::filesystem::exists("/dev/dri"))
    GTEST_SKIP() << "a DRM device could show the screen on the console";
  Program run({}, {{"DISPLAY", std::nullopt},
                   {"WAYLAND_DISPLAY", std::nullopt},
                   {"XDG_RUNTIME_DIR", std::nullopt},
                   {"SDL_VIDEODRIVER", GetParam()}});
  EXPECT_EQ(run.Wait(), 1);
  EXPECT_EQ(run.Out(), "This Application Requires a 256k VGA Video Card or Better, Program Aborted.\r\n");
  EXPECT_EQ(run.Err(),
            "dmpsetup: cannot open the window: DISPLAY is not set; xvfb-run gives a virtual one\n");
}

INSTANTIATE_TEST_SUITE_P(VideoDriver, ProgramWithoutDisplay, testing::Values(std::nullopt, ""),
                         [](const testing::TestParamInfo<std::optional<std::string>>& param_info) {
                           return param_info.param ? "SetButEmpty" : "Unset";
                         });

// A window under Xvfb: the screen the display gives, the program's options,
// and the whole number the screen should be scaled by.
struct WindowCase {
  std::string name;
  std::string screen;
  std::vector<std::string> arguments;
  int scale;
  bool fullscreen = false;
  std::map<std::string, std::optional<std::string>> environment = {};
};

// The test's connection to the X display. Windows come and go while SDL
// starts, so a request about one that has just gone is no reason to end
// the test (Xlib's default handler would).
Display* OpenDisplay(const platform_tests::Xvfb& xvfb) {
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  return XOpenDisplay(xvfb.display().c_str());
}

// The program's window on the X display: the window whose title names
// dmpsetup (top-level, or in a window manager's frame); 0 while there is none.
Window ProgramWindow(Display* x_display) {
  const auto found = platform_tests::FindTitledWindow(DisplayString(x_display), "dmpsetup");
  return found ? found->id : 0;
}

std::string Title(Display* x_display, Window window) {
  char* name = nullptr;
  if (!XFetchName(x_display, window, &name) || !name) return {};
  std::string title = name;
  XFree(name);
  return title;
}

// Waits up to ten seconds for `ready`, looking every 20 ms.
bool WaitFor(const std::function<bool()>& ready) {
  for (int i = 0; i < 500; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return ready();
}

// The program's window once it is shown; 0 when it never is.
Window WaitForShownWindow(Display* x_display) {
  Window window = 0;
  WaitFor([&] {
    window = ProgramWindow(x_display);
    XWindowAttributes attributes{};
    return window && XGetWindowAttributes(x_display, window, &attributes) &&
           attributes.map_state == IsViewable;
  });
  return window;
}

// What a window manager sends when the user clicks the close button.
void RequestClose(Display* x_display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(x_display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x_display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(x_display, window, False, NoEventMask, &event);
  XFlush(x_display);
}

// The XTest extension's procedure `name`, loaded at run time (only its
// shared library is installed); null without it. The library stays loaded:
// the display it was used on calls back into it when it closes.
void* XTestProcedure(const char* name) {
  static void* const xtest = dlopen("libXtst.so.6", RTLD_NOW);
  return xtest ? dlsym(xtest, name) : nullptr;
}

// A left click at X screen coordinates through XTest; false without it.
bool Click(Display* x_display, int x, int y) {
  using Motion = int (*)(Display*, int, int, int, unsigned long);
  using Button = int (*)(Display*, unsigned, int, unsigned long);
  const auto motion = reinterpret_cast<Motion>(XTestProcedure("XTestFakeMotionEvent"));
  const auto button = reinterpret_cast<Button>(XTestProcedure("XTestFakeButtonEvent"));
  const bool done = motion && button;
  if (done) {
    motion(x_display, -1, x, y, 0);
    XSync(x_display, False);
    button(x_display, 1, 1, 0);
    button(x_display, 1, 0, 0);
    XSync(x_display, False);
  }
  return done;
}

// Presses the keys in order and lets them go in the reverse order, through
// XTest; false without it.
bool PressKeys(Display* x_display, std::initializer_list<KeySym> keys) {
  using Key = int (*)(Display*, unsigned, int, unsigned long);
  const auto key = reinterpret_cast<Key>(XTestProcedure("XTestFakeKeyEvent"));
  if (!key) return false;
  for (const KeySym sym : keys) key(x_display, XKeysymToKeycode(x_display, sym), True, 0);
  for (auto sym = std::rbegin(keys); sym != std::rend(keys); ++sym)
    key(x_display, XKeysymToKeycode(x_display, *sym), False, 0);
  XSync(x_display, False);
  return true;
}

// Under the leak checker, SDL video's system libraries keep blocks to the
// end of the process (see the window tests); the program's own status counts.
std::map<std::string, std::optional<std::string>> WithoutLeakCheck() {
  const char* asan = std::getenv("ASAN_OPTIONS");
  return {{"ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0"}};
}

// The headless run's snapshot as 0xRRGGBB colours: what every window must
// show, with the pointer at the screen centre.
std::vector<uint32_t> HeadlessColours() {
  testing_support::TempDir dir;
  const std::string png = (dir.path() / "expected.png").string();
  Program reference({"--headless", "--script", Script(dir, "snapshot " + png + "\n")});
  if (reference.Wait() != 3) return {};
  const auto image = ReadPalettePng(png);
  if (!image.ok) return {};
  std::vector<uint32_t> colours(640 * 480);
  for (size_t i = 0; i < colours.size(); ++i) {
    const png_color c = image.palette[image.indices[i]];
    colours[i] = uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue;
  }
  return colours;
}

// Cases print as their names in the test list.
void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name; }

class ProgramInWindow : public testing::TestWithParam<WindowCase> {};

// The screen shows the headless snapshot, every pixel scale x scale,
// centred in the window (on the whole screen in full screen, where the rest
// are black bars), at the display's depth; the window has the dialog's title
// and the printer icon.
TEST_P(ProgramInWindow, ShowsTheHeadlessScreenScaledAndClosesLikeCancel) {
  const WindowCase& c = GetParam();
  platform_tests::Xvfb xvfb(c.screen);
  if (xvfb.display().empty()) GTEST_SKIP() << "Xvfb could not be started";
  const std::vector<uint32_t> expected = HeadlessColours();
  ASSERT_EQ(expected.size(), 640u * 480);
  // The arrow's tip is black on the centre and its body white below it.
  EXPECT_EQ(expected[240 * 640 + 320], 0u);
  EXPECT_EQ(expected[242 * 640 + 321], 0xFFFFFFu);

  // Under the leak checker, SDL video's system libraries keep blocks to the
  // end of the process (see the window tests); the program's own status counts.
  const char* asan = std::getenv("ASAN_OPTIONS");
  auto environment = c.environment;
  environment["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":detect_leaks=0";
  Program window(c.arguments, environment);

  int width = 0, height = 0;
  ASSERT_EQ(std::sscanf(c.screen.c_str(), "%dx%d", &width, &height), 2);
  std::optional<platform_tests::ShownWindow> shown_window;
  size_t differing = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    shown_window = platform_tests::FindShownWindow(xvfb.display());
    if (!shown_window) continue;
    // The screen's area is centred in the window; the X pointer goes to the
    // window's centre, where the program's pointer starts.
    const platform_tests::ShownWindow& w = *shown_window;
    platform_tests::WarpPointer(xvfb.display(), w.x + w.width / 2, w.y + w.height / 2);
    const int left = w.x + (w.width - 640 * c.scale) / 2, top = w.y + (w.height - 480 * c.scale) / 2;
    const platform_tests::ScreenArea shown = platform_tests::ReadScreen(xvfb.display(), 0, 0, width, height);
    ASSERT_EQ(shown.colours.size(), static_cast<size_t>(width) * height);
    differing = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const int area_x = x - left, area_y = y - top;
        const bool inside = area_x >= 0 && area_y >= 0 && area_x < 640 * c.scale && area_y < 480 * c.scale;
        if (!inside && !c.fullscreen) continue;
        const uint32_t want = inside ? expected[area_y / c.scale * 640 + area_x / c.scale] : 0;
        differing += shown.At(x, y) != (want & shown.kept);
      }
    if (differing == 0) break;
  }
  ASSERT_TRUE(shown_window) << "no window was shown";
  EXPECT_EQ(differing, 0u) << "pixels of the screen that differ from the headless snapshot scaled " << c.scale
                           << " times";

  // Task bars and window switchers show its title and the printer icon.
  EXPECT_EQ(platform_tests::Utf8Property(xvfb.display(), shown_window->id, "_NET_WM_NAME"),
            "Your friend the TANDY DMP 440 - dmpsetup - " + (window.dir.path() / "printer.bin").string());
  const dmpsetup::IconPixels icon = dmpsetup::PrinterIcon(dmpsetup::kWindowIconSize);
  std::vector<uint32_t> want{static_cast<uint32_t>(icon.size), static_cast<uint32_t>(icon.size)};
  want.insert(want.end(), icon.argb.begin(), icon.argb.end());
  EXPECT_EQ(platform_tests::CardinalProperty(xvfb.display(), shown_window->id, "_NET_WM_ICON"), want);

  // Closing the window ends the run as Cancel does.
  Display* x_display = OpenDisplay(xvfb);
  ASSERT_NE(x_display, nullptr);
  RequestClose(x_display, shown_window->id);
  XCloseDisplay(x_display);
  EXPECT_EQ(window.Wait(), 0);
  EXPECT_EQ(window.Out(), "");
  EXPECT_EQ(window.Printed(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Scales, ProgramInWindow,
    testing::Values(WindowCase{"OnceAsAsked", "1280x1024x24", {"--scale", "1"}, 1},
                    WindowCase{"TwiceByDefaultOn1280x1024", "1280x1024x24", {}, 2},
                    WindowCase{"ThreeTimesAsAsked", "2048x1536x24", {"--scale", "3"}, 3},
                    // 1400 x 1100 holds the screen twice, 60 and 70 pixels in.
                    WindowCase{"FullScreenBetweenBlackBars", "1400x1100x24", {"--fullscreen"}, 2, true},
                    WindowCase{"OnASixteenBitDisplay", "1280x1024x16", {"--scale", "2"}, 2},
                    // As where the video driver has no surface of its own
                    // and SDL shows it through its renderer.
                    WindowCase{"ThroughSdlsRenderer",
                               "1280x1024x24",
                               {"--scale", "2"},
                               2,
                               false,
                               {{"SDL_FRAMEBUFFER_ACCELERATION", "1"}}}),
    [](const testing::TestParamInfo<WindowCase>& param_info) { return param_info.param.name; });

TEST(ProgramWindowEnds, TerminationSignalsWhileTheDialogWaitsEndItWithTheirStatus) {
  platform_tests::Xvfb xvfb;
  if (xvfb.display().empty()) GTEST_SKIP() << "Xvfb could not be started";
  Display* x_display = OpenDisplay(xvfb);
  ASSERT_NE(x_display, nullptr);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    Program window({}, WithoutLeakCheck());
    ASSERT_NE(WaitForShownWindow(x_display), 0u);
    window.Signal(signal);
    EXPECT_EQ(window.Wait(), 128 + signal);
    EXPECT_EQ(window.Out(), "");
    EXPECT_EQ(window.Printed(), "");
  }
  XCloseDisplay(x_display);
}

// The server refuses SDL's wake-up message, sent as the window closes. With
// BadWindow on X_SendEvent (the window already gone) nothing is said; any
// other refusal is told on one line. Either way the close ends the run as
// Cancel does.
TEST(ProgramWindowEnds, ClosingWhileTheServerRefusesTheWakeUpMessageEndsLikeCancel) {
  platform_tests::Xvfb xvfb;
  if (xvfb.display().empty()) GTEST_SKIP() << "Xvfb could not be started";
  Display* x_display = OpenDisplay(xvfb);
  ASSERT_NE(x_display, nullptr);
  struct Case {
    const char* refusal;
    const char* told;  // on standard error
  } const cases[] = {
      {"BadWindow", ""},
      {"BadValue",
       "dmpsetup: the X server refused a request: BadValue (integer parameter out of range for "
       "operation) on X_SendEvent, minor 0, value 0x7fffffff; going on\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    auto environment = WithoutLeakCheck();
    // The preloaded library comes before the sanitizers' run time.
    *environment["ASAN_OPTIONS"] += ":verify_asan_link_order=0";
    environment["LD_PRELOAD"] = DMPSETUP_REFUSE_WAKE_UP;
    environment["REFUSE_WAKE_UP_WITH"] = c.refusal;
    for (int run = 0; run < 2; ++run) {
      Program window({}, environment);
      const Window shown = WaitForShownWindow(x_display);
      EXPECT_NE(shown, 0u) << "the window was never shown";
      if (shown) RequestClose(x_display, shown);
      EXPECT_EQ(window.Wait(), 0);
      EXPECT_EQ(window.Err(), c.told);
      EXPECT_EQ(window.Printed(), "");
    }
  }
  XCloseDisplay(x_display);
}

// Clicks GO, (488, 184)-(560, 220) on the screen, at the window's scale
// centred in it, until `done`. A click before the dialog is drawn falls on
// the desk-top, so it is repeated. False when `done` never comes or there
// is no XTest.
bool ClickGoUntil(Display* x_display, const platform_tests::Xvfb& xvfb, const std::function<bool()>& done) {
  const auto placed = platform_tests::FindTitledWindow(xvfb.display(), "dmpsetup");
  if (!placed) return false;
  const int scale = std::max(1, std::min(placed->width / 640, placed->height / 480));
  const int left = placed->x + (placed->width - 640 * scale) / 2;
  const int top = placed->y + (placed->height - 480 * scale) / 2;
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (!Click(x_display, left + scale * 524, top + scale * 202)) return false;
    for (int i = 0; i < 25; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (done()) return true;
    }
  }
  return false;
}

// Until the printer command has written its process number.
bool ClickGoUntilTheCommandRuns(Display* x_display, const platform_tests::Xvfb& xvfb,
                                const std::filesystem::path& pid_file) {
  return ClickGoUntil(x_display, xvfb, [&] { return !ReadFile(pid_file).empty(); });
}

// The printer command that waits for ever; its process number goes to
// `pid_file`.
std::vector<std::string> WaitingPrinter(const std::filesystem::path& pid_file) {
  return {"--printer", "|echo $$ > '" + pid_file.string() + "'; exec sleep 1000", "--printer-timeout", "0"};
}

// Another program destroys the window behind SDL's back: the run ends as a
// close does, on one line, instead of going on with no window.
TEST(ProgramWindowEnds, AWindowDestroyedByAnotherProgramEndsLikeAClose) {
  platform_tests::Xvfb xvfb;
  if (xvfb.display().empty()) GTEST_SKIP() << "Xvfb could not be started";
  Display* x_display = OpenDisplay(xvfb);
  ASSERT_NE(x_display, nullptr);
  Program window({}, WithoutLeakCheck());
  const Window shown = WaitForShownWindow(x_display);
  ASSERT_NE(shown, 0u) << "the window was never shown";
  XDestroyWindow(x_display, shown);
  XSync(x_display, False);
  EXPECT_EQ(window.Wait(), 0);
  EXPECT_EQ(window.Err(), "dmpsetup: another program destroyed the window; the dialog ends as if it was closed\n");
  EXPECT_EQ(window.Printed(), "");
  XCloseDisplay(x_display);
}

TEST(ProgramWindowEnds, ClosingTheWindowWhileThePrinterWaitsGivesUpOnIt) {
  platform_tests::Xvfb xvfb;
  if (xvfb.display().empty()) GTEST_SKIP() << "Xvfb could not be started";
  Display* x_display = OpenDisplay(xvfb);
  ASSERT_NE(x_display, nullptr);
  testing_support::TempDir dir;
  const std::filesystem::path pid_file = dir.path() / "command.pid";
  const std::vector<std::string> arguments = WaitingPrinter(pid_file);
  const std::string& command = arguments[1];
  Program window(arguments, WithoutLeakCheck());
  const Window shown = WaitForShownWindow(x_display);
  ASSERT_NE(shown, 0u);
  ASSERT_TRUE(ClickGoUntilTheCommandRuns(x_display, xvfb, pid_file)) << window.Err();
  // The window's own title, with what it waits for after it.
  EXPECT_TRUE(WaitFor([&] {
    return Title(x_display, shown) ==
           "Your friend the TANDY DMP 440 - dmpsetup - " + command + " (waiting for the printer)";
  })) << Title(x_display, shown);

  RequestClose(x_display, shown);
  EXPECT_EQ(window.Wait(), 1);
  EXPECT_NE(window.Err().find("dmpsetup: gave up on the printer command"), std::string::npos) << window.Err();
  EXPECT_EQ(window.Out(), "");
  EXPECT_NE(kill(std::stoi(ReadFile(pid_file)), 0), 0) << "the command is still there";
  XCloseDisplay(x_display);
}

// Where nothing was found the title says so first; GO then fails on the
// /dev/lp0 of last resort, and the title puts that reason first, the
// program's name last, while the box that offers Retry is shown.
TEST(ProgramWindowTitle, SaysWhenNothingWasFoundAndPutsAFailuresReasonFirst) {
  if (std::filesystem::exists("/dev/lp0")) GTEST_SKIP() << "/dev/lp0 exists";
  platform_tests::Xvfb xvfb;
  if (xvfb.display().empty()) GTEST_SKIP() << "Xvfb could not be started";
  Display* x_display = OpenDisplay(xvfb);
  ASSERT_NE(x_display, nullptr);
  testing_support::TempDir dir;
  auto environment = WithoutLeakCheck();
  // No device, no CUPS server, no setting file.
  for (const char* variable : {"CUPS_SERVER", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "HOME"})
    environment[variable] = (dir.path() / "none").string();
  environment["DMPSETUP_DEVICE_ROOT"] = dir.path().string();
  environment["DMPSETUP_PRINTER"] = std::nullopt;
  Program window({}, environment);
  const Window shown = WaitForShownWindow(x_display);
  ASSERT_NE(shown, 0u) << window.Err();
  EXPECT_EQ(Title(x_display, shown), "no printer found - dmpsetup");
  // GO has the focus.
  ASSERT_TRUE(PressKeys(x_display, {XK_Return}));
  EXPECT_TRUE(WaitFor([&] { return Title(x_display, shown) == "error 68: no printer at /dev/lp0 - dmpsetup"; }))
      << Title(x_display, shown);
  RequestClose(x_display, shown);
  EXPECT_EQ(window.Wait(), 1);
  EXPECT_NE(window.Err().find("dmpsetup: cannot open /dev/lp0: No such file or directory (error 68"),
            std::string::npos)
      << window.Err();
  XCloseDisplay(x_display);
}

// The X server goes away: one line that names the display, status 1, and
// nothing the run started is left: a CUPS job waiting is cancelled, a
// printer command and what it started (in a session of its own too) are
// ended, however often it happens.
TEST(ProgramWindowEnds, ALostDisplayIsOneLineAndLeavesNothingBehind) {
  testing_support::CupsServer server;
  ASSERT_TRUE(server.Running()) << server.failure();
  ASSERT_TRUE(server.AddBackend("nopaper", "#!/bin/sh\n[ $# -eq 0 ] && exit 0\nexec sleep 3600\n"));
  ASSERT_TRUE(server.AddQueue("nopaper", "nopaper:/printer")) << server.Log();
  const struct {
    const char* name;
    bool go;
    bool queue;
    int runs;
  } cases[] = {
      {"the dialog waiting", false, false, 1},
      {"a CUPS job waiting", true, true, 1},
      {"a command waiting", true, false, 5},
  };
  for (const auto& c : cases) {
    for (int run = 0; run < c.runs; ++run) {
      SCOPED_TRACE(std::string(c.name) + ", run " + std::to_string(run + 1));
      platform_tests::Xvfb xvfb;
      if (xvfb.display().empty()) GTEST_SKIP() << "Xvfb could not be started";
      Display* x_display = OpenDisplay(xvfb);
      ASSERT_NE(x_display, nullptr);
      testing_support::TempDir dir;
      const std::filesystem::path pids = dir.path() / "pids";
      std::vector<std::string> arguments = {"--printer-timeout", "0"};
      if (c.queue) {
        arguments.insert(arguments.end(), {"--queue", "nopaper"});
      } else if (c.go) {
        const std::string sleeper = "sh -c \"echo \\$\\$ >> '" + pids.string() + "'; exec sleep 1000\"";
        arguments.insert(arguments.end(), {"--printer", "|setsid " + sleeper + " & " + sleeper});
      }
      auto environment = WithoutLeakCheck();
      environment["CUPS_SERVER"] = server.server();
      Program window(arguments, environment);
      ASSERT_NE(WaitForShownWindow(x_display), 0u) << window.Err();
      if (c.go) {
        if (c.queue) {
          // The job is there once the queue has one unfinished.
          ASSERT_TRUE(ClickGoUntil(x_display, xvfb, [&] { return !server.UnfinishedJobs("nopaper").empty(); }))
              << window.Err();
        } else {
          ASSERT_TRUE(ClickGoUntil(x_display, xvfb, [&] {
            return std::ranges::count(ReadFile(pids), '\n') == 2;
          })) << window.Err();
        }
      }
      // The test's own connection goes first: Xlib would end the test too.
      XCloseDisplay(x_display);
      xvfb.Kill();
      EXPECT_EQ(window.Wait(), 1) << window.Err();
      const std::string line =
          "dmpsetup: the connection to the X display " + xvfb.display() + " was lost; the run ends\n";
      EXPECT_EQ(window.Err().rfind(line, 0), 0u) << window.Err();
      // A wait the loss ended says so, not that the window was closed.
      if (c.go) {
        EXPECT_NE(window.Err().find("the connection to the display was lost while the printer waited"),
                  std::string::npos)
            << window.Err();
      }
      EXPECT_TRUE(server.UnfinishedJobs("nopaper").empty());
      const std::vector<int> left = testing_support::StillRunning(pids);
      EXPECT_TRUE(left.empty()) << left.size() << " processes of the command are left";
      for (const int pid : left) kill(pid, SIGKILL);
    }
  }
}

// A CUPS queue whose printer is out of paper and never takes the job: the
// title names the queue from the start and, while the program waits, what
// CUPS reports, with the hourglass as the pointer; the failure's reason is
// in the title, reason first, while the box that offers Retry is shown; Esc
// during the wait gives up on the printer as closing the window does, and
// the line says it was Esc. Every job is cancelled.
TEST(ProgramWindowWaits, ForACupsQueueTheTitleSaysWhatCupsReportsAndEscGivesUp) {
  platform_tests::Xvfb xvfb;
  if (xvfb.display().empty()) GTEST_SKIP() << "Xvfb could not be started";
  testing_support::CupsServer server;
  ASSERT_TRUE(server.Running()) << server.failure();
  ASSERT_TRUE(server.AddBackend("nopaper",
                                "#!/bin/sh\n[ $# -eq 0 ] && exit 0\necho 'STATE: +media-empty' >&2\n"
                                "echo 'INFO: Out of paper' >&2\nexec sleep 3600\n"));
  ASSERT_TRUE(server.AddQueue("nopaper", "nopaper:/printer")) << server.Log();
  Display* x_display = OpenDisplay(xvfb);
  ASSERT_NE(x_display, nullptr);
  const std::string own = "Your friend the TANDY DMP 440 - dmpsetup - CUPS queue nopaper";
  auto environment = WithoutLeakCheck();
  environment["CUPS_SERVER"] = server.server();

  // GO until the job is there: a click before the dialog is drawn falls on
  // the desk-top. The screen is shown twice its size.
  const auto press_go = [&](const platform_tests::ShownWindow& placed) {
    for (int attempt = 0; attempt < 20; ++attempt) {
      if (!Click(x_display, placed.x + 2 * 524, placed.y + 2 * 202)) return false;
      for (int i = 0; i < 25; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!server.UnfinishedJobs("nopaper").empty()) return true;
      }
    }
    return false;
  };
  {
    Program window({"--queue", "nopaper", "--printer-timeout", "5"}, environment);
    const Window shown = WaitForShownWindow(x_display);
    ASSERT_NE(shown, 0u);
    EXPECT_EQ(Title(x_display, shown), own);
    const auto placed = platform_tests::FindShownWindow(xvfb.display());
    ASSERT_TRUE(placed);
    if (!press_go(*placed)) GTEST_SKIP() << "no XTest library, or GO never reached CUPS: " << window.Err();
    EXPECT_TRUE(WaitFor([&] {
      return Title(x_display, shown) == own + " (waiting for the printer: media-empty)";
    })) << Title(x_display, shown);
    // The hourglass below and right of the pointer's hot spot at GO
    // (524, 202), clear of GO's label (516, 199)-(531, 207): its top bar
    // black from (533, 208), 7 pixels; white below it.
    const platform_tests::ScreenArea area =
        platform_tests::ReadScreen(xvfb.display(), placed->x + 2 * 533, placed->y + 2 * 208, 2 * 7, 2 * 2);
    ASSERT_EQ(area.colours.size(), 2u * 7 * 2 * 2);
    for (int x = 0; x < 2 * 7; ++x) EXPECT_EQ(area.At(x, 0), 0u) << "top bar, x " << x;
    for (int x = 2; x < 2 * 6; ++x) EXPECT_EQ(area.At(x, 2), 0xFFFFFFu & area.kept) << "inside, x " << x;

    EXPECT_TRUE(WaitFor([&] {
      return Title(x_display, shown) ==
             "error 24: the CUPS queue nopaper had not printed job 1 (the job is "
             "processing, job-printing, media-empty, 'Out of paper') within 5 s; job 1 was cancelled - dmpsetup";
    })) << Title(x_display, shown);
    EXPECT_TRUE(server.UnfinishedJobs("nopaper").empty());
    RequestClose(x_display, shown);
    EXPECT_NE(window.Wait(), -1);
  }
  {
    Program window({"--queue", "nopaper", "--printer-timeout", "0"}, environment);
    const Window shown = WaitForShownWindow(x_display);
    ASSERT_NE(shown, 0u);
    const auto placed = platform_tests::FindShownWindow(xvfb.display());
    ASSERT_TRUE(placed);
    ASSERT_TRUE(press_go(*placed)) << window.Err();
    EXPECT_TRUE(WaitFor([&] {
      return Title(x_display, shown) == own + " (waiting for the printer: media-empty)";
    })) << Title(x_display, shown);
    ASSERT_TRUE(PressKeys(x_display, {XK_Escape}));
    // The job goes before the box that offers Retry comes; Esc in the box
    // is its Cancel.
    EXPECT_TRUE(WaitFor([&] { return server.UnfinishedJobs("nopaper").empty(); }));
    ASSERT_TRUE(PressKeys(x_display, {XK_Escape}));
    EXPECT_EQ(window.Wait(), 1);
    EXPECT_EQ(window.Err(),
              "dmpsetup: gave up on the CUPS queue nopaper: Esc was pressed while the printer waited; "
              "nothing more was sent; job 2 was cancelled\n");
  }
  XCloseDisplay(x_display);
}

// Under a real window manager on the display, the manager's own close
// (Alt+F4) ends the run as Cancel does, and while the printer waits gives
// up on it: status 1 and the command ended.
class ProgramUnderWindowManager : public testing::TestWithParam<std::string> {};

// Types Alt+F4 once the window manager has given the program's window the
// focus; its status, nullopt when it did not end. A press that went astray
// is repeated after a while, not at once: a manager may kill a client that
// is asked to close again before it has ended (openbox does).
std::optional<int> CloseWithAltF4(Display* x_display, Program& program) {
  const std::string display = DisplayString(x_display);
  const unsigned long root = platform_tests::RootWindowOf(display);
  WaitFor([&] {
    const auto window = platform_tests::FindTitledWindow(display, "dmpsetup");
    return window && platform_tests::WindowProperty(display, root, "_NET_ACTIVE_WINDOW") == window->id;
  });
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (!PressKeys(x_display, {XK_Alt_L, XK_F4})) return std::nullopt;
    if (const auto status = program.WaitUpTo(std::chrono::seconds(5))) return status;
  }
  return std::nullopt;
}

TEST_P(ProgramUnderWindowManager, AltF4IsCancelAndGivesUpOnAWaitingPrinter) {
  platform_tests::Xvfb xvfb;
  if (xvfb.display().empty()) GTEST_SKIP() << "Xvfb could not be started";
  platform_tests::WindowManager manager(GetParam());
  if (!manager.Installed())
    GTEST_SKIP() << GetParam() << " is not installed (Debian package " << GetParam() << ")";
  ASSERT_EQ(manager.Failure(), "");
  if (!XTestProcedure("XTestFakeKeyEvent")) GTEST_SKIP() << "no XTest library";
  Display* x_display = OpenDisplay(xvfb);
  ASSERT_NE(x_display, nullptr);
  {
    SCOPED_TRACE("the dialog waits");
    Program window({}, WithoutLeakCheck());
    ASSERT_NE(WaitForShownWindow(x_display), 0u);
    EXPECT_EQ(CloseWithAltF4(x_display, window), 0) << window.Err();
    EXPECT_EQ(window.Out(), "");
    EXPECT_EQ(window.Printed(), "");
  }
  {
    SCOPED_TRACE("the printer waits");
    testing_support::TempDir dir;
    const std::filesystem::path pid_file = dir.path() / "command.pid";
    Program window(WaitingPrinter(pid_file), WithoutLeakCheck());
    ASSERT_NE(WaitForShownWindow(x_display), 0u);
    ASSERT_TRUE(ClickGoUntilTheCommandRuns(x_display, xvfb, pid_file)) << window.Err();
    EXPECT_EQ(CloseWithAltF4(x_display, window), 1);
    EXPECT_NE(window.Err().find("dmpsetup: gave up on the printer command"), std::string::npos)
        << window.Err();
    EXPECT_NE(kill(std::stoi(ReadFile(pid_file)), 0), 0) << "the command is still there";
  }
  XCloseDisplay(x_display);
}

// The chooser in an X11 window under openbox: its title names it, the keys
// choose the second printer found and save it, as in the headless run, and
// closing the window changes nothing.
TEST(ChooserUnderOpenbox, TheKeysSaveTheSecondPrinterAndClosingIsCancel) {
  platform_tests::Xvfb xvfb;
  if (xvfb.display().empty()) GTEST_SKIP() << "Xvfb could not be started";
  platform_tests::WindowManager manager("openbox");
  if (!manager.Installed()) GTEST_SKIP() << "openbox is not installed (Debian package openbox)";
  ASSERT_EQ(manager.Failure(), "");
  if (!XTestProcedure("XTestFakeKeyEvent")) GTEST_SKIP() << "no XTest library";
  Display* x_display = OpenDisplay(xvfb);
  ASSERT_NE(x_display, nullptr);
  testing_support::TempDir dir;
  for (const char* device : {"root/dev/usb/lp0", "root/dev/usb/lp1"}) dir.Write(device, "");
  auto environment = WithoutLeakCheck();
  environment["DISPLAY"] = xvfb.display();
  environment["DMPSETUP_DEVICE_ROOT"] = (dir.path() / "root").string();
  environment["XDG_CONFIG_HOME"] = (dir.path() / "config").string();
  environment["XDG_CONFIG_DIRS"] = (dir.path() / "xdg").string();
  environment["CUPS_SERVER"] = (dir.path() / "no-cups-server.sock").string();
  Program chooser({"--choose-printer", "--scale", "1"}, environment);
  const Window shown = WaitForShownWindow(x_display);
  ASSERT_NE(shown, 0u) << chooser.Err();
  EXPECT_EQ(platform_tests::Utf8Property(xvfb.display(), shown, "_NET_WM_NAME"),
            "Choose the Printer - dmpsetup");
  const unsigned long root = platform_tests::RootWindowOf(xvfb.display());
  ASSERT_TRUE(WaitFor(
      [&] { return platform_tests::WindowProperty(xvfb.display(), root, "_NET_ACTIVE_WINDOW") == shown; }));
  // Save has the focus: three Tabs to the second printer, Space chooses it,
  // three Shift+Tabs back to Save, Enter saves, Enter answers the box.
  const auto type = [&](std::initializer_list<KeySym> keys) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return PressKeys(x_display, keys);
  };
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(type({XK_Tab}));
  ASSERT_TRUE(type({XK_space}));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(type({XK_Shift_L, XK_Tab}));
  ASSERT_TRUE(type({XK_Return}));
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  ASSERT_TRUE(type({XK_Return}));
  EXPECT_EQ(chooser.Wait(), 0) << chooser.Err();
  EXPECT_NE(ReadFile(dir.path() / "config/dmpsetup/dmpsetup.conf")
                .find("\nprinter = " + (dir.path() / "root/dev/usb/lp1").string() + "\n"),
            std::string::npos)
      << chooser.Out() << chooser.Err();

  // Closing the window is Cancel: nothing changes.
  const std::string saved = ReadFile(dir.path() / "config/dmpsetup/dmpsetup.conf");
  Program closed({"--choose-printer", "--scale", "1"}, environment);
  const Window again = WaitForShownWindow(x_display);
  ASSERT_NE(again, 0u) << closed.Err();
  RequestClose(x_display, again);
  EXPECT_EQ(closed.Wait(), 0) << closed.Err();
  EXPECT_EQ(closed.Out(), "");
  EXPECT_EQ(ReadFile(dir.path() / "config/dmpsetup/dmpsetup.conf"), saved);
  XCloseDisplay(x_display);
}

INSTANTIATE_TEST_SUITE_P(Managers, ProgramUnderWindowManager, testing::Values("openbox", "mutter"),
                         [](const testing::TestParamInfo<std::string>& param_info) {
                           return param_info.param;
                         });

}  // namespace
