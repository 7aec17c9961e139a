// A Wayland compositor of the test's own: sway headless (pixman renderer,
// no input devices), weston headless (no seat at all), weston on an X
// display of the test's (a seat from the X server's pointer and keyboard)
// or kwin_wayland's virtual output (fractional scales, a D-Bus session bus
// of its own),
// each on a socket in a runtime directory of its own (mode 0700). sway
// refuses to run as root: there it runs as nobody, in a directory nobody
// owns. Clients (grim, wtype, swaymsg) run to their end within a bound.
#pragma once

#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/HelperProcess.h"

namespace platform_tests {

// The environment variables a Wayland client of `runtime`'s compositor
// needs, set in the test's own process while the object lives.
class WaylandEnvironment {
 public:
  WaylandEnvironment(const std::string& runtime, const std::string& socket) {
    Save("XDG_RUNTIME_DIR", runtime);
    Save("WAYLAND_DISPLAY", socket);
  }
  ~WaylandEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }
  WaylandEnvironment(const WaylandEnvironment&) = delete;
  WaylandEnvironment& operator=(const WaylandEnvironment&) = delete;

 private:
  void Save(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A screenshot: 0xAARRGGBB pixels.
struct Screenshot {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] | 0xFF000000u; }
};

inline std::optional<Screenshot> ReadRgbPng(const std::string& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_BGRA;
  Screenshot shot;
  shot.width = static_cast<int>(image.width);
  shot.height = static_cast<int>(image.height);
  shot.pixels.resize(static_cast<size_t>(shot.width) * shot.height);
  if (!png_image_finish_read(&image, nullptr, shot.pixels.data(), 0, nullptr)) return std::nullopt;
  return shot;
}

// How sway is started, as tests/support/sway-start.txt (which the bench
// reads too) describes it, for an output of this size and scale.
struct SwayStart {
  std::vector<std::string> environment;
  std::string config;
  std::vector<std::string> as_root;
};

inline SwayStart ReadSwayStart(int width, int height, double scale, int outputs) {
  SwayStart start;
  std::ostringstream scale_text;
  scale_text << scale;
  std::ifstream file(DMPSETUP_SOURCE_DIR "/tests/support/sway-start.txt");
  for (std::string line; std::getline(file, line);) {
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"{width}", std::to_string(width)},
                                      {"{height}", std::to_string(height)},
                                      {"{scale}", scale_text.str()},
                                      {"{outputs}", std::to_string(outputs)}})
      for (size_t at; (at = line.find(name)) != std::string::npos;) line.replace(at, name.size(), value);
    std::istringstream words(line);
    std::string kind, rest;
    words >> kind;
    std::getline(words >> std::ws, rest);
    if (kind == "environment") start.environment.push_back(rest);
    if (kind == "config") start.config += rest + "\n";
    if (kind == "as-root")
      for (std::istringstream argv(rest); argv >> rest;) start.as_root.push_back(rest);
  }
  return start;
}

class Compositor {
 public:
  enum class Kind { kSway, kWestonHeadless, kWestonOnX, kKwin };
  struct Settings {
    Kind kind = Kind::kSway;
    int width = 1280, height = 1024;  // device pixels; kwin: logical ones
    double scale = 1;
    int outputs = 1;          // sway: HEADLESS-1 as above, the others as sway_config says
    std::string sway_config;  // lines after the first output's
    std::string x_display;    // kWestonOnX
  };

  explicit Compositor(const Settings& settings) : settings_(settings) {
    char name[] = "/tmp/dmpsetup-wayland-XXXXXX";
    if (!mkdtemp(name)) return;
    runtime_ = name;
    chmod(name, 0700);
    const bool as_nobody = settings.kind == Kind::kSway && geteuid() == 0;
    if (as_nobody && chown(name, 65534, 65534) != 0) return;
    testing_support::HelperProcess::Options options;
    options.log_file = runtime_ + "/compositor.log";
    options.environment = {"XDG_RUNTIME_DIR=" + runtime_, "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "SWAYSOCK"};
    std::vector<std::string> argv;
    if (settings.kind == Kind::kSway) {
      const SwayStart start = ReadSwayStart(settings.width, settings.height, settings.scale, settings.outputs);
      const std::string config = runtime_ + "/sway.config";
      std::ofstream(config) << start.config << settings.sway_config << "\n";
      chmod(config.c_str(), 0644);
      options.environment.insert(options.environment.end(), start.environment.begin(),
                                 start.environment.end());
      options.environment.push_back("DISPLAY");
      if (as_nobody) argv = start.as_root;
      argv.insert(argv.end(), {"sway", "-c", config});
    } else if (settings.kind == Kind::kKwin) {
      // The installed binary carries a file capability that keeps it from
      // starting here; a plain copy runs.
      socket_ = "wayland-test";
      const std::string kwin = runtime_ + "/kwin_wayland", bus = "unix:path=" + runtime_ + "/bus";
      std::filesystem::copy_file("/usr/bin/kwin_wayland", kwin);
      bus_ = testing_support::HelperProcess({"dbus-daemon", "--session", "--nofork", "--address=" + bus},
                                            {{}, runtime_ + "/bus.log"});
      for (int i = 0; i < 300 && !std::filesystem::exists(runtime_ + "/bus"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::ostringstream scale;
      scale << settings.scale;
      options.environment.insert(options.environment.end(),
                                 {"DBUS_SESSION_BUS_ADDRESS=" + bus, "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1",
                                  "DISPLAY", "QT_QPA_PLATFORM"});
      argv = {kwin,       "--virtual",
              "--socket", socket_,
              "--width",  std::to_string(settings.width),
              "--height", std::to_string(settings.height),
              "--scale",  scale.str()};
    } else {
      socket_ = "wayland-test";
      argv = {"weston",
              "--socket=" + socket_,
              "--use-pixman",
              "--idle-time=0",
              "--no-config",
              "--width=" + std::to_string(settings.width),
              "--height=" + std::to_string(settings.height),
              "--scale=" + std::to_string(static_cast<int>(settings.scale))};
      if (settings.kind == Kind::kWestonHeadless) {
        argv.push_back("--backend=headless-backend.so");
        options.environment.push_back("DISPLAY");
      } else {
        argv.push_back("--backend=x11-backend.so");
        options.environment.push_back("DISPLAY=" + settings.x_display);
      }
    }
    process_ = testing_support::HelperProcess(argv, options);
    // The socket appears once the compositor takes clients; sway picks its
    // own name.
    for (int i = 0; i < 1500 && process_.Running() && !Ready(); ++i) {
      if (socket_.empty()) socket_ = FindSocket();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  ~Compositor() {
    process_.Stop();
    std::error_code error;
    if (!runtime_.empty()) std::filesystem::remove_all(runtime_, error);
  }
  Compositor(const Compositor&) = delete;
  Compositor& operator=(const Compositor&) = delete;

  bool Ready() const {
    if (socket_.empty()) return false;
    struct stat info {};
    if (stat((runtime_ + "/" + socket_).c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return false;
    return settings_.kind != Kind::kSway || !SwaySocket().empty();
  }
  // Why it is not ready, for a failure message.
  std::string Log() const {
    std::ifstream in(runtime_ + "/compositor.log");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  const std::string& Runtime() const { return runtime_; }
  const std::string& Socket() const { return socket_; }
  const Settings& settings() const { return settings_; }

  // Runs a client of the compositor to its end (10 s at most), calling
  // `meanwhile` (a machine's reads) while it runs, or sleeping; its exit
  // status, -1 when it did not end; its output into `output` when given.
  int RunClient(const std::vector<std::string>& argv, std::string* output = nullptr,
                const std::function<void()>& meanwhile = {}) const {
    const std::string log = runtime_ + "/client.log";
    std::filesystem::remove(log);
    testing_support::HelperProcess client(
        argv, {{"XDG_RUNTIME_DIR=" + runtime_, "WAYLAND_DISPLAY=" + socket_, "SWAYSOCK=" + SwaySocket(),
                "DBUS_SESSION_BUS_ADDRESS=unix:path=" + runtime_ + "/bus"},
               log});
    int status = -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      if (!client.Running()) {
        status = client.Stop();
        break;
      }
      if (meanwhile)
        meanwhile();
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (output) {
      std::ifstream in(log);
      std::ostringstream text;
      text << in.rdbuf();
      *output = text.str();
    }
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  int Sway(const std::string& command) const { return RunClient({"swaymsg", command}); }
  // sway's layout tree as JSON; empty when it cannot be had.
  std::string SwayTree() const {
    std::string tree;
    return RunClient({"swaymsg", "-t", "get_tree"}, &tree) == 0 ? tree : "";
  }

  // The whole layout, or one output, as grim sees it.
  std::optional<Screenshot> Grim(const std::string& output = "") const {
    const std::string file = runtime_ + "/shot.png";
    std::filesystem::remove(file);
    std::vector<std::string> argv{"grim"};
    if (!output.empty()) argv.insert(argv.end(), {"-o", output});
    argv.push_back(file);
    if (RunClient(argv) != 0) return std::nullopt;
    return ReadRgbPng(file);
  }

  // kwin: its own shot of the active output in device pixels, through the
  // tests' kwin-screenshot at `helper`.
  std::optional<Screenshot> KwinShot(const std::string& helper) const {
    const std::string file = runtime_ + "/shot.png";
    std::filesystem::remove(file);
    // libdbus keeps allocations of its own to the end: no leak check of it
    // in a sanitized build.
    if (RunClient({"env", "ASAN_OPTIONS=detect_leaks=0", helper, file}) != 0) return std::nullopt;
    return ReadRgbPng(file);
  }

  // sway: where a window's content lies on the output, in surface
  // coordinates, from the layout tree.
  struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
  };
  std::optional<Rect> SwayContent(const std::string& app_id) const {
    const std::string tree = SwayTree();
    const size_t app = tree.find("\"app_id\": \"" + app_id + "\"");
    if (app == std::string::npos) return std::nullopt;
    const size_t rect = tree.rfind("\"rect\": {", app), window = tree.rfind("\"window_rect\": {", app);
    if (rect == std::string::npos || window == std::string::npos || window < rect) return std::nullopt;
    const Rect outer = ParseRect(tree, rect), inner = ParseRect(tree, window);
    return Rect{outer.x + inner.x, outer.y + inner.y, inner.width, inner.height};
  }

 private:
  std::string FindSocket() const {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(runtime_, error)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("wayland-") && !name.ends_with(".lock") && entry.is_socket(error)) return name;
    }
    return "";
  }
  std::string SwaySocket() const {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(runtime_, error))
      if (entry.path().filename().string().starts_with("sway-ipc.")) return entry.path().string();
    return "";
  }
  static int Field(const std::string& text, size_t from, const std::string& name) {
    const size_t at = text.find("\"" + name + "\": ", from);
    return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + name.size() + 4);
  }
  static Rect ParseRect(const std::string& text, size_t at) {
    return {Field(text, at, "x"), Field(text, at, "y"), Field(text, at, "width"), Field(text, at, "height")};
  }

  Settings settings_;
  std::string runtime_, socket_;
  testing_support::HelperProcess bus_;
  testing_support::HelperProcess process_;
};

}  // namespace platform_tests
