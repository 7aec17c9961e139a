/*
 * Spawns a test's child processes with an adjusted environment and ends them in bounded time. A
 * HelperProcess holds only a pid, which it owns until it is stopped or moved from. Running looks
 * at the child without reaping it, so that StopProcess can still collect the status, after which
 * the pid is forgotten because the system may reuse it. StillRunning works from a pid file and
 * /proc instead, so it also covers processes that are not children of the test.
 */
#include "tests/support/HelperProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

extern char** environ;

namespace testing_support {

namespace {

std::string WholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

std::vector<int> StillRunning(const std::filesystem::path& pid_file) {
  std::vector<int> pids;
  std::istringstream lines(WholeFile(pid_file));
  // Reading ends at the first word that is not a number; a missing file gives an empty list.
  for (int pid; lines >> pid;) pids.push_back(pid);
  const auto running = [](int pid) {
    const std::string stat = WholeFile("/proc/" + std::to_string(pid) + "/stat");
    // The state letter follows the name in parentheses, and the name may itself hold ") ". In "42
    // (a (b) c) S 1" the last match is the right one and gives S.
    const size_t after_name = stat.rfind(") ");
    return after_name != std::string::npos && stat[after_name + 2] != 'Z' && stat[after_name + 2] != 'X';
  };
  // At most 100 waits of 50 ms, 5 seconds in all, and none once every process has ended.
  for (int waited = 0; waited < 100 && std::ranges::any_of(pids, running); ++waited) usleep(50'000);
  std::vector<int> left;
  std::ranges::copy_if(pids, std::back_inserter(left), running);
  return left;
}

int StopProcess(pid_t pid, std::chrono::milliseconds grace) {
  const auto deadline = std::chrono::steady_clock::now() + grace;
  bool killed = false;
  for (;;) {
    int status = 0;
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    // Asked before any signal is sent, so a child that has already ended keeps its own status. An
    // error such as ECHILD, for a pid that is not our child, gives -1.
    if (ended == pid || (ended < 0 && errno != EINTR)) return ended == pid ? status : -1;
    if (!killed && std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      // After SIGKILL no more signals are sent; the loop goes on only to reap the child.
      killed = true;
    } else if (!killed) {
      kill(pid, SIGTERM);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

HelperProcess::HelperProcess(const std::vector<std::string>& argv, const Options& options) {
  std::map<std::string, std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    const char* equals = std::strchr(*entry, '=');
    if (equals) environment[std::string(*entry, static_cast<std::size_t>(equals - *entry))] = equals + 1;
  }
  for (const std::string& word : options.environment) {
    const auto equals = word.find('=');
    // "NAME" removes the variable, "NAME=" sets it to nothing, and "A=b=c" sets A to "b=c", since
    // the first sign divides.
    if (equals == std::string::npos)
      environment.erase(word);
    else
      environment[word.substr(0, equals)] = word.substr(equals + 1);
  }
  std::vector<std::string> variables;
  for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
  std::vector<std::string> words = argv;
  std::vector<char*> argv_pointers, envp;
  // The pointers are taken only when words is complete; a vector that grew later could move its
  // strings and leave them dangling.
  for (std::string& word : words) argv_pointers.push_back(word.data());
  argv_pointers.push_back(nullptr);
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!options.log_file.empty()) {
    // Appending lets several runs share one log, as the CUPS tools do.
    posix_spawn_file_actions_addopen(&actions, 1, options.log_file.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  if (posix_spawnp(&pid_, argv_pointers[0], &actions, nullptr, argv_pointers.data(), envp.data()) != 0)
    pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

HelperProcess& HelperProcess::operator=(HelperProcess&& other) noexcept {
  if (this != &other) {
    // The old child must be stopped before its pid is overwritten, or nothing could end or reap
    // it.
    Stop();
    pid_ = other.pid_;
    other.pid_ = -1;
  }
  return *this;
}

bool HelperProcess::Running() const {
  if (pid_ <= 0) return false;
  // Looks without reaping, so that Stop still gets the status.
  siginfo_t info{};
  // While the child runs, waitid succeeds and si_pid stays 0; once it has ended, si_pid holds its
  // pid.
  return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

int HelperProcess::Stop() {
  if (pid_ <= 0) return -1;
  const int status = StopProcess(pid_);
  pid_ = -1;
  return status;
}

}  // namespace testing_support
