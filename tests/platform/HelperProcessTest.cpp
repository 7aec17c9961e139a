// Stopping the tests' helper processes: a server that misses a SIGTERM is
// still stopped, and one that ignores it is killed after the grace time.
#include "tests/support/HelperProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

namespace {

using testing_support::HelperProcess;

// Starts sh with `traps` and then a loop, and waits until the shell says,
// with a byte on a pipe it inherits, that the traps are set.
HelperProcess Shell(const std::string& traps) {
  int ready[2];
  EXPECT_EQ(pipe(ready), 0);
  fcntl(ready[0], F_SETFD, FD_CLOEXEC);
  HelperProcess process(
      {"/bin/sh", "-c",
       traps + "; printf x >/dev/fd/" + std::to_string(ready[1]) + "; while :; do sleep 0.01; done"});
  close(ready[1]);
  char said = 0;
  EXPECT_EQ(read(ready[0], &said, 1), 1) << "the shell never said its traps were set";
  close(ready[0]);
  return process;
}

TEST(HelperProcessTest, StopsAServerThatMissesTheFirstTerm) {
  // The first SIGTERM is swallowed, as by a server that checked its flag
  // just before it slept; only a second one ends it.
  HelperProcess server = Shell("trap 'trap - TERM' TERM");
  ASSERT_TRUE(server.Running());
  const int status = server.Stop();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "ended by SIGKILL, not by a repeated SIGTERM";
}

TEST(HelperProcessTest, KillsAServerThatIgnoresTerm) {
  HelperProcess server = Shell("trap '' TERM");
  const int status = server.Stop();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_FALSE(server.Running());
}

}  // namespace
