#include "tests/platform/WindowManager.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/platform/XScreen.h"

namespace platform_tests {

namespace {

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "/usr/bin:/bin");
  // Empty entries, as in "/bin::/usr/bin", are skipped, not taken as the current folder.
  for (std::string folder; std::getline(folders, folder, ':');)
    if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

// Looks every 20 ms until `ready` or `give_up`, at most `limit`.
bool Await(std::chrono::seconds limit, const std::function<bool()>& ready,
           const std::function<bool()>& give_up) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (ready()) return true;
    if (give_up()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // One last look, as `ready` may have come true during the final sleep.
  return ready();
}

// A file that cannot be opened gives an empty string.
std::string Log(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

WindowManager::WindowManager(const std::string& name) {
  const char* display = std::getenv("DISPLAY");
  installed_ = OnPath(name);
  if (!installed_ || !display) {
    failure_ = name + " is not installed";
    return;
  }
  const std::filesystem::path log = dir_.path() / "manager.log";
  testing_support::HelperProcess::Options options;
  options.log_file = log.string();
  std::vector<std::string> argv{name};
  if (name == "openbox") argv.push_back("--sm-disable");
  // fluxbox writes its settings into the home folder on its first start.
  // Its SIGTERM handler calls Xlib while the event loop that it interrupted
  // holds Xlib's lock, and waits for it for ever: only SIGKILL ends it.
  if (name == "fluxbox") {
    options.environment = {"HOME=" + dir_.path().string()};
    killed_to_stop_ = true;
  }
  if (name == "mutter" || name == "kwin_x11") {
    // These will not manage a display without a session bus; their settings
    // stay in the test's folder and in memory, away from the user's.
    const std::filesystem::path socket = dir_.path() / "bus";
    bus_ = testing_support::HelperProcess(
        {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + socket.string()},
        options);
    if (!Await(
            std::chrono::seconds(10), [&] { return std::filesystem::exists(socket); },
            [&] { return !bus_.Running(); })) {
      failure_ = "dbus-daemon did not start: " + Log(log);
      return;
    }
    options.environment = {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + socket.string(),
                           "XDG_RUNTIME_DIR=" + dir_.path().string(),
                           "XDG_CONFIG_HOME=" + (dir_.path() / "config").string(),
                           "XDG_CACHE_HOME=" + (dir_.path() / "cache").string(), "GSETTINGS_BACKEND=memory"};
  }
  if (name == "mutter") argv = {"mutter", "--x11", "--replace", "--sm-disable"};
  if (name == "kwin_x11") {
    // kwin reads its shortcuts from kglobalaccel on the bus, started first.
    options.environment.push_back("QT_QPA_PLATFORM=xcb");
    shortcuts_ = testing_support::HelperProcess({"kglobalaccel5"}, options);
    argv = {"kwin_x11", "--replace"};
  }
  manager_ = testing_support::HelperProcess(argv, options);
  if (!Await(
          std::chrono::seconds(20), [&] { return HasWindowManager(display); },
          [&] { return !manager_.Running(); }))
    failure_ = name + " did not take the display: " + Log(log);
}

WindowManager::~WindowManager() {
  if (killed_to_stop_ && manager_.pid() > 0) kill(manager_.pid(), SIGKILL);
}

}  // namespace platform_tests
