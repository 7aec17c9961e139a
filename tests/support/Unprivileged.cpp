/*
 * Runs a callback under the ids of "nobody" when the tests are root, by forking and sending the
 * returned string back through a pipe. Changes `work` makes to memory are then lost with the
 * child.
 */
#include "tests/support/Unprivileged.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace testing_support {

bool RunningAsRoot() { return geteuid() == 0; }

std::string AsUnprivilegedUser(const std::function<std::string()>& work) {
  if (!RunningAsRoot()) return work();
  const passwd* nobody = getpwnam("nobody");
  const uid_t uid = nobody ? nobody->pw_uid : 65534;
  const gid_t gid = nobody ? nobody->pw_gid : 65534;
  int ends[2];
  if (pipe(ends) != 0) std::abort();
  const pid_t child = fork();
  if (child < 0) std::abort();
  if (child == 0) {
    close(ends[0]);
    // Groups go before the user id, because after setuid the process may no longer change them.
    if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(1);
    const std::string result = work();
    for (size_t done = 0; done < result.size();) {
      const ssize_t written = write(ends[1], result.data() + done, result.size() - done);
      if (written <= 0) _exit(1);
      done += static_cast<size_t>(written);
    }
    _exit(0);
  }
  // Without this close, the read loop would never see the end of the pipe.
  close(ends[1]);
  std::string result;
  char buffer[4096];
  // Reads before waiting, as a child with a long result blocks on a full pipe.
  for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno != EINTR) break;
    if (got > 0) result.append(buffer, static_cast<size_t>(got));
  }
  close(ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "(the unprivileged child failed)";
  return result;
}

}  // namespace testing_support
