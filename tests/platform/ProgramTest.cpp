// The dmpsetup executable itself: in a window on a virtual X display, headless
// with a script, and on a machine without any display.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "app/PrinterIcon.h"
#include "platform/Platform.h"
#include "tests/platform/PngReading.h"
#include "tests/platform/Xvfb.h"
#include "tests/support/TestKernel.h"

// Last: Xlib defines macros (Status, Bool, None) that other headers may use.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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
    for (const auto& [name, value] : changes) {
      if (value)
        environment[name] = *value;
      else
        environment.erase(name);
    }
    std::vector<std::string> words{DMPSETUP_EXECUTABLE, "--printer", (dir.path() / "printer.bin").string()};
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
  int Wait() {
    for (int i = 0; i < 2000 && pid_ > 0; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

  void Signal(int signal) { kill(pid_, signal); }
  std::string Out() const { return ReadFile(dir.path() / "stdout"); }
  std::string Err() const { return ReadFile(dir.path() / "stderr"); }
  // The bytes sent to the printer (a file of the run's own).
  std::string Printed() const { return ReadFile(dir.path() / "printer.bin"); }

  testing_support::TempDir dir;

 private:
  pid_t pid_ = -1;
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

TEST(ProgramWithoutDisplay, PrintsTheVgaMessageAndEndsWithStatusOne) {
  if (std::filesystem::exists("/dev/dri"))
    GTEST_SKIP() << "a DRM device could show the screen on the console";
  Program run({}, {{"DISPLAY", std::nullopt},
                   {"WAYLAND_DISPLAY", std::nullopt},
                   {"XDG_RUNTIME_DIR", std::nullopt},
                   {"SDL_VIDEODRIVER", std::nullopt}});
  EXPECT_EQ(run.Wait(), 1);
  EXPECT_EQ(run.Out(), "This Application Requires a 256k VGA Video Card or Better, Program Aborted.\r\n");
}

// The program's window: the top-level X window of 1280 x 960 (twice the
// screen on the 1280 x 1024 display), once it is shown.
std::optional<Window> ProgramWindow(Display* x_display) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  std::optional<Window> found;
  if (!XQueryTree(x_display, DefaultRootWindow(x_display), &root, &parent, &children, &count)) return found;
  for (unsigned i = 0; i < count && !found; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(x_display, children[i], &a) && a.map_state == IsViewable && a.width == 1280 &&
        a.height == 960)
      found = children[i];
  }
  if (children) XFree(children);
  return found;
}

// The window's 640 x 480 area as colour values: screen pixel (x, y) is
// window pixel (2x, 2y).
std::vector<uint32_t> WindowArea(Display* x_display, Window window) {
  XImage* image = XGetImage(x_display, window, 0, 0, 1280, 960, AllPlanes, ZPixmap);
  std::vector<uint32_t> area(640 * 480);
  if (!image) return area;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      area[y * 640 + x] = static_cast<uint32_t>(XGetPixel(image, 2 * x, 2 * y)) & 0xFFFFFF;
  XDestroyImage(image);
  return area;
}

// A property of 32-bit items. Xlib hands them over as longs, which may carry
// the sign of the 32 bits above them.
std::vector<unsigned long> LongProperty(Display* x_display, Window window, const char* name, Atom type) {
  Atom actual;
  int format;
  unsigned long items = 0, after;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  if (XGetWindowProperty(x_display, window, XInternAtom(x_display, name, False), 0, 1 << 20, False, type,
                         &actual, &format, &items, &after, &data) == Success &&
      data && format == 32) {
    const auto* longs = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long i = 0; i < items; ++i) values.push_back(longs[i] & 0xFFFFFFFFul);
  }
  if (data) XFree(data);
  return values;
}

std::string Utf8Property(Display* x_display, Window window, const char* name) {
  Atom actual;
  int format;
  unsigned long items = 0, after;
  unsigned char* data = nullptr;
  std::string text;
  if (XGetWindowProperty(x_display, window, XInternAtom(x_display, name, False), 0, 1024, False,
                         XInternAtom(x_display, "UTF8_STRING", False), &actual, &format, &items, &after,
                         &data) == Success &&
      data)
    text.assign(reinterpret_cast<const char*>(data), items);
  if (data) XFree(data);
  return text;
}

TEST(ProgramInWindow, OpensInMode12WithTheArrowShownAndClosesLikeCancel) {
  platform_tests::Xvfb xvfb;
  if (xvfb.display().empty()) GTEST_SKIP() << "Xvfb could not be started";

  // What the user should see: the headless run's snapshot, with the pointer
  // at the screen centre.
  testing_support::TempDir dir;
  const std::string png = (dir.path() / "expected.png").string();
  Program reference({"--headless", "--script", Script(dir, "snapshot " + png + "\n")});
  ASSERT_EQ(reference.Wait(), 3);
  const auto expected_png = ReadPalettePng(png);
  ASSERT_TRUE(expected_png.ok);
  std::vector<uint32_t> expected(640 * 480);
  for (size_t i = 0; i < expected.size(); ++i) {
    const png_color c = expected_png.palette[expected_png.indices[i]];
    expected[i] = uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue;
  }
  // The arrow's tip is black on the centre and its body white below it.
  EXPECT_EQ(expected[240 * 640 + 320], 0u);
  EXPECT_EQ(expected[242 * 640 + 321], 0xFFFFFFu);

  // Under the leak checker, SDL video's system libraries keep blocks to the
  // end of the process (see the window tests); the program's own status counts.
  const char* asan = std::getenv("ASAN_OPTIONS");
  Program window({}, {{"ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0"}});
  Display* x_display = XOpenDisplay(xvfb.display().c_str());
  ASSERT_NE(x_display, nullptr);
  std::optional<Window> window_id;
  for (int i = 0; i < 100 && !window_id; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    window_id = ProgramWindow(x_display);
  }
  ASSERT_TRUE(window_id) << "no window of 1280 x 960 was shown";
  // The X pointer to the window's centre, where the program's pointer starts.
  XWarpPointer(x_display, None, *window_id, 0, 0, 0, 0, 640, 480);
  XFlush(x_display);
  std::vector<uint32_t> shown;
  for (int i = 0; i < 100 && shown != expected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    shown = WindowArea(x_display, *window_id);
  }
  size_t differing = 0;
  for (size_t i = 0; i < shown.size(); ++i) differing += shown[i] != expected[i];
  EXPECT_EQ(differing, 0u) << "pixels of the window that differ from the headless snapshot";

  // Task bars and window switchers show its title and the printer icon.
  EXPECT_EQ(Utf8Property(x_display, *window_id, "_NET_WM_NAME"), "Your friend the TANDY DMP 440 - dmpsetup");
  const dmpsetup::IconPixels icon = dmpsetup::PrinterIcon(dmpsetup::kWindowIconSize);
  std::vector<unsigned long> want{static_cast<unsigned long>(icon.size),
                                  static_cast<unsigned long>(icon.size)};
  want.insert(want.end(), icon.argb.begin(), icon.argb.end());
  EXPECT_EQ(LongProperty(x_display, *window_id, "_NET_WM_ICON", XA_CARDINAL), want);
  XCloseDisplay(x_display);

  // Closing the window (the desktop's quit request) ends the run as Cancel does.
  window.Signal(SIGTERM);
  EXPECT_EQ(window.Wait(), 0);
  EXPECT_EQ(window.Out(), "");
  EXPECT_EQ(window.Printed(), "");
}

}  // namespace
