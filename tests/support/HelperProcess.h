// The servers and clients a test starts beside the program (X servers,
// window managers, compositors, print servers) and the one way to stop them.
// A server that checks its termination flag just before it sleeps can miss
// a single SIGTERM until its next timer, so the signal is repeated until the
// process has gone, then SIGKILL ends it and it is reaped: a stop never
// waits without bound.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// Sends SIGTERM every 20 ms until `pid` has ended, SIGKILL after `grace`,
// and reaps it. Returns the wait status.
int StopProcess(pid_t pid, std::chrono::milliseconds grace = std::chrono::seconds(3));

// The processes whose pids are the lines of `pid_file` that still run after
// a few seconds' grace (zombies count as ended).
std::vector<int> StillRunning(const std::filesystem::path& pid_file);

class HelperProcess {
 public:
  struct Options {
    // NAME=VALUE words put into (or, with an empty value and no '=', taken
    // out of) the test's own environment for the child.
    std::vector<std::string> environment;
    // Where its standard output and error go; empty keeps the test's.
    std::string log_file;
  };

  HelperProcess() = default;
  explicit HelperProcess(const std::vector<std::string>& argv) : HelperProcess(argv, Options{}) {}
  HelperProcess(const std::vector<std::string>& argv, const Options& options);
  ~HelperProcess() { Stop(); }

  HelperProcess(HelperProcess&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
  HelperProcess& operator=(HelperProcess&& other) noexcept;
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;

  // -1 when it could not be started or has been stopped.
  pid_t pid() const { return pid_; }
  bool Running() const;
  // Stops it as StopProcess does; the wait status, or -1 when not running.
  int Stop();

 private:
  pid_t pid_ = -1;
};

}  // namespace testing_support
