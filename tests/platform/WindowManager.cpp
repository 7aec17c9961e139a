/*
 * Starts a window manager as a child process and waits until it holds the display. The constructor
 * looks for the program on PATH, starts a session bus first if it is mutter, then the manager,
 * polling after each start with Await. A start that fails leaves its reason in failure_ with the
 * log both processes share; success leaves it empty.
 */
#include "tests/platform/WindowManager.h"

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
  // dir_ is declared before bus_ and manager_, so it is destroyed after them.
  const std::filesystem::path log = dir_.path() / "manager.log";
  testing_support::HelperProcess::Options options;
  options.log_file = log.string();
  std::vector<std::string> argv{name, "--sm-disable"};
  if (name == "mutter") {
    // Mutter will not manage a display without a session bus; its settings
    // stay in memory, away from the user's.
    const std::filesystem::path socket = dir_.path() / "bus";
    bus_ = testing_support::HelperProcess(
        {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + socket.string()},
        options);
    // The socket's file shows that the bus is up; a daemon that exits ends the wait early.
    if (!Await(
            std::chrono::seconds(10), [&] { return std::filesystem::exists(socket); },
            [&] { return !bus_.Running(); })) {
      failure_ = "dbus-daemon did not start: " + Log(log);
      return;
    }
    // Set only after the bus has started, so these reach mutter alone.
    options.environment = {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + socket.string(),
                           "XDG_RUNTIME_DIR=" + dir_.path().string(), "GSETTINGS_BACKEND=memory"};
    argv = {"mutter", "--x11", "--replace", "--sm-disable"};
  }
  manager_ = testing_support::HelperProcess(argv, options);
  if (!Await(
          std::chrono::seconds(20), [&] { return HasWindowManager(display); },
          [&] { return !manager_.Running(); }))
    failure_ = name + " did not take the display: " + Log(log);
}

}  // namespace platform_tests
