// A virtual X display of the test's own: Xvfb started on a display number
// it picks itself (-displayfd), so tests run side by side on a machine with
// no display. DISPLAY names it while the object lives. The screen is
// 1280 x 1024 at 24 bits unless the test asks for another.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/HelperProcess.h"

namespace platform_tests {

class Xvfb {
 public:
  explicit Xvfb(const std::string& screen = "1280x1024x24") {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // Xvfb writes the display number once it accepts connections.
    std::string number;
    char c;
    while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return;
    display_ = ":" + number;
    const char* old = std::getenv("DISPLAY");
    if (old) old_display_ = old;
    had_display_ = old != nullptr;
    setenv("DISPLAY", display_.c_str(), 1);
  }

  ~Xvfb() {
    if (had_display_)
      setenv("DISPLAY", old_display_.c_str(), 1);
    else
      unsetenv("DISPLAY");
    if (pid_ > 0) testing_support::StopProcess(pid_);
  }

  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  // Kills the server, as a crash or a lost network would end it for its
  // clients.
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    testing_support::StopProcess(pid_);
    pid_ = -1;
  }

  // Empty when Xvfb could not be started.
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string old_display_;
  bool had_display_ = false;
};

}  // namespace platform_tests
