// Stopping the tests' helper processes: a server that misses a SIGTERM is
// still stopped, and one that ignores it is killed after the grace time.
#include "tests/support/HelperProcess.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using testing_support::HelperProcess;

// Starts `script` in sh and waits until it has set its traps (it writes
// nothing; the short sleep lets the shell get to its loop).
HelperProcess Shell(const char* script) {
  HelperProcess process({"/bin/sh", "-c", script});
  std::this_thread::sleep_for(200ms);
  return process;
}

TEST(HelperProcessTest, StopsAServerThatMissesTheFirstTerm) {
  // The first SIGTERM is swallowed, as by a server that checked its flag
  // just before it slept; only a second one ends it.
  HelperProcess server = Shell("trap 'trap - TERM' TERM; while :; do sleep 0.01; done");
  ASSERT_TRUE(server.Running());
  const int status = server.Stop();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "ended by SIGKILL, not by a repeated SIGTERM";
}

TEST(HelperProcessTest, KillsAServerThatIgnoresTerm) {
  HelperProcess server = Shell("trap '' TERM; while :; do sleep 0.01; done");
  const int status = server.Stop();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_FALSE(server.Running());
}

}  // namespace
