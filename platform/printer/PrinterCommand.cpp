// A printer command and its keeper. The program forks the keeper, a
// subreaper in a process group of its own, and the keeper forks the
// command: whatever the command starts stays below the keeper, even what
// leaves the command's process group or session (setsid, a shell's job
// control, a double fork, nohup), since an orphan is handed to the nearest
// subreaper above it. The keeper tells the program how the command ended
// and, when the program ends it or dies (its parent-death signal, SIGKILL
// of the program too), ends every process below it.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Signals.h"
#include "platform/printer/PrinterWait.h"

extern char** environ;

namespace platform::printer {

namespace {

// How long the command's processes have to end after SIGTERM before they
// get SIGKILL.
constexpr int kGraceMs = 500;
constexpr int kLookEveryMs = 20;

void Pause(int milliseconds) {
  const timespec pause{0, milliseconds * 1'000'000L};
  nanosleep(&pause, nullptr);
}

// Holds every signal in the calling thread while it lives, so that a child
// forked meanwhile starts with all of them held: none of the program's
// handlers can run in it before it has put them away.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// What follows runs in the keeper and the command's child before its exec:
// forked from a program with threads, they make only async-signal-safe calls
// and system calls, and allocate nothing.

// The termination signals the program catches go back to their default
// action; those it inherited as ignored stay ignored, as they would for a
// command started from the shell that started the program.
void DefaultTerminationSignals() {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  for (const int number : kTerminationSignals) {
    struct sigaction current {};
    sigaction(number, nullptr, &current);
    if (current.sa_handler != SIG_IGN) sigaction(number, &default_action, nullptr);
  }
}

[[noreturn]] void RunCommand(char* const* argv, int input, int report, pid_t keeper) {
  setpgid(0, 0);
  // Should the keeper die, the command goes too.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != keeper) _exit(127);
  DefaultTerminationSignals();
  // Then every signal is let through, SIGPIPE with its default action: the
  // command gets the signals as a command started from a shell does.
  signal(SIGPIPE, SIG_DFL);
  signal(SIGCHLD, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Standard output carries the text screen (or the printer bytes for "-").
  if (dup2(input, STDIN_FILENO) < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) _exit(127);
  execve(argv[0], argv, environ);
  const int error = errno;
  [[maybe_unused]] const ssize_t written = write(report, &error, sizeof error);
  _exit(127);
}

// The keeper holds no descriptor of the program's but `kept`: the command's
// input pipe among them would otherwise never reach its end.
void CloseEveryDescriptorBut(int kept) {
  if (close_range(0, static_cast<unsigned>(kept) - 1, 0) == 0 && close_range(kept + 1, ~0U, 0) == 0) return;
  rlimit limit{};
  const rlim_t open_most = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
  for (rlim_t fd = 0; fd < open_most && fd < 65536; ++fd)
    if (static_cast<int>(fd) != kept) close(static_cast<int>(fd));
}

// The processes of the machine as /proc shows them: pid, parent and
// whether it still runs (not a zombie). Static: the keeper allocates nothing.
struct ProcessTable {
  static constexpr int kMost = 1 << 16;
  pid_t pid[kMost];
  pid_t parent[kMost];
  bool running[kMost];
  bool below[kMost];
  int count;
};
ProcessTable table;

// Parses "pid (name) S ppid ..." (the name may hold spaces and ')').
bool ReadProcess(const char* number, pid_t& pid, pid_t& parent, bool& running) {
  char path[64] = "/proc/";
  size_t at = 6;
  for (const char* c = number; *c && at < sizeof path - 6; ++c) path[at++] = *c;
  for (const char* c = "/stat"; *c; ++c) path[at++] = *c;
  path[at] = '\0';
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[512];
  const ssize_t got = read(fd, text, sizeof text - 1);
  close(fd);
  if (got <= 0) return false;
  text[got] = '\0';
  const char* close_paren = nullptr;
  for (const char* c = text; *c; ++c)
    if (*c == ')') close_paren = c;
  if (!close_paren || close_paren[1] != ' ' || !close_paren[2] || close_paren[3] != ' ') return false;
  running = close_paren[2] != 'Z' && close_paren[2] != 'X';
  pid = 0;
  for (const char* c = number; *c >= '0' && *c <= '9'; ++c) pid = pid * 10 + (*c - '0');
  parent = 0;
  for (const char* c = close_paren + 4; *c >= '0' && *c <= '9'; ++c) parent = parent * 10 + (*c - '0');
  return true;
}

void ReadProcessTable() {
  table.count = 0;
  const int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc < 0) return;
  alignas(8) char entries[8192];
  for (;;) {
    const long got = syscall(SYS_getdents64, proc, entries, sizeof entries);
    if (got <= 0) break;
    for (long offset = 0; offset < got;) {
      // struct linux_dirent64: ino (8), off (8), reclen (2), type (1), name.
      unsigned short length;
      __builtin_memcpy(&length, entries + offset + 16, sizeof length);
      const char* name = entries + offset + 19;
      offset += length;
      if (*name < '0' || *name > '9' || table.count == ProcessTable::kMost) continue;
      const int i = table.count;
      if (ReadProcess(name, table.pid[i], table.parent[i], table.running[i])) ++table.count;
    }
  }
  close(proc);
}

// Sends `signal` to every running process below this one; false when there
// is none.
bool SignalEveryProcessBelow(int signal) {
  ReadProcessTable();
  const pid_t self = getpid();
  for (int i = 0; i < table.count; ++i) table.below[i] = table.parent[i] == self;
  for (bool grown = true; grown;) {
    grown = false;
    for (int i = 0; i < table.count; ++i) {
      if (table.below[i]) continue;
      for (int j = 0; j < table.count; ++j)
        if (table.below[j] && table.pid[j] == table.parent[i]) {
          table.below[i] = grown = true;
          break;
        }
    }
  }
  bool any = false;
  for (int i = 0; i < table.count; ++i)
    if (table.below[i] && table.running[i]) {
      kill(table.pid[i], signal);
      // A stopped process takes SIGTERM only once it runs again.
      if (signal == SIGTERM) kill(table.pid[i], SIGCONT);
      any = true;
    }
  return any;
}

// The command below the keeper, and where its end is told.
struct Kept {
  pid_t command = -1;
  int ended = -1;
  bool told = false;
};
Kept kept;

// Reaps what has ended below the keeper; the command's wait status is told
// once.
void ReapChildren() {
  int status;
  for (pid_t reaped; (reaped = waitpid(-1, &status, WNOHANG)) > 0;)
    if (reaped == kept.command && !kept.told) {
      [[maybe_unused]] const ssize_t written = write(kept.ended, &status, sizeof status);
      kept.told = true;
    }
}

// SIGTERM to everything below the keeper, then SIGKILL to what is left after
// the grace, until nothing is, or for as long again: a process stuck in the
// kernel cannot be ended, and the program must not wait on it for ever.
void EndEveryProcessBelow() {
  bool left = SignalEveryProcessBelow(SIGTERM);
  for (int waited = 0; left && waited < kGraceMs; waited += kLookEveryMs) {
    Pause(kLookEveryMs);
    ReapChildren();
    left = SignalEveryProcessBelow(0);
  }
  for (int waited = 0; waited < kGraceMs && SignalEveryProcessBelow(SIGKILL); ++waited) {
    Pause(1);
    ReapChildren();
  }
  ReapChildren();
}

// The keeper: starts the command, writes its wait status to `ended` when it
// ends, and ends everything below when the program sends SIGTERM (End) or
// dies (the parent-death signal). Every signal is held; SIGTERM and SIGCHLD
// are taken with sigwaitinfo, and a SIGTERM from anyone else is passed over.
[[noreturn]] void Keep(char* const* argv, int input, int report, int ended, pid_t parent) {
  // In a group of its own, a SIGKILL sent to the program's group spares it.
  setpgid(0, 0);
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  // An ignored signal would never be pending to be taken.
  sigaction(SIGTERM, &default_action, nullptr);
  sigaction(SIGCHLD, &default_action, nullptr);
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(0);
  const pid_t keeper = getpid();
  kept.ended = ended;
  kept.command = fork();
  if (kept.command == 0) RunCommand(argv, input, report, keeper);
  if (kept.command < 0) {
    const int error = errno;
    [[maybe_unused]] const ssize_t written = write(report, &error, sizeof error);
    _exit(0);
  }
  setpgid(kept.command, kept.command);
  CloseEveryDescriptorBut(ended);
  sigset_t taken;
  sigemptyset(&taken);
  sigaddset(&taken, SIGTERM);
  sigaddset(&taken, SIGCHLD);
  for (;;) {
    siginfo_t info{};
    if (sigwaitinfo(&taken, &info) == SIGTERM && (info.si_pid == parent || getppid() != parent)) break;
    ReapChildren();
  }
  EndEveryProcessBelow();
  _exit(0);
}

}  // namespace

PrinterCommand::PrinterCommand(const std::vector<std::string>& argv, int input) {
  std::vector<std::string> words = argv;
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  // The child reports a failed exec through a pipe that the exec closes; the
  // keeper the command's end through another.
  int report[2];
  int ended[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    start_error_ = errno;
    return;
  }
  if (pipe2(ended, O_CLOEXEC | O_NONBLOCK) != 0) {
    start_error_ = errno;
    close(report[0]);
    close(report[1]);
    return;
  }
  const pid_t parent = getpid();
  {
    const SignalsHeld held;
    keeper_ = fork();
    if (keeper_ == 0) Keep(pointers.data(), input, report[1], ended[1], parent);
  }
  close(report[1]);
  close(ended[1]);
  ended_ = ended[0];
  if (keeper_ < 0) {
    start_error_ = errno;
    close(report[0]);
    return;
  }
  int error = 0;
  ssize_t got;
  while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (got == sizeof error) {
    start_error_ = error;
    End();
  }
}

PrinterCommand::~PrinterCommand() {
  End();
  if (ended_ >= 0) close(ended_);
}

bool PrinterCommand::Reaped(int& status) {
  if (reaped_) {
    status = status_;
    return true;
  }
  const ssize_t got = read(ended_, &status_, sizeof status_);
  // The keeper gone without a word: the command went with it.
  if (got == 0) status_ = SIGKILL;
  reaped_ = got == 0 || got == sizeof status_;
  status = status_;
  return reaped_;
}

bool PrinterCommand::WaitForEnd(PrinterDeadline& deadline, PrinterDeadline::Outcome& outcome, int& status) {
  for (;;) {
    if (Reaped(status)) return true;
    pollfd ended{ended_, POLLIN, 0};
    outcome = deadline.Wait(std::span(&ended, 1));
    if (outcome == PrinterDeadline::Outcome::kTimedOut || outcome == PrinterDeadline::Outcome::kAbandoned)
      return false;
  }
}

void PrinterCommand::End() {
  if (keeper_ <= 0) return;
  kill(keeper_, SIGTERM);
  int status = 0;
  while (waitpid(keeper_, &status, 0) < 0 && errno == EINTR) {
  }
  keeper_ = -1;
}

}  // namespace platform::printer
