/*
 * Starts the program under test as a child process, waits for it with a time limit and hands back
 * its exit status, signal and captured output. Run writes the script file and puts the headless
 * arguments together, then goes through Execute, which is Start followed by Finish. Start keeps
 * the child in pid_ until Finish or the destructor reaps it, so an object follows one child at a
 * time. The remaining functions read what the run left in its directory and compare snapshot
 * pixels with the built-in fonts.
 */
#include "tests/app/ProgramRun.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#include "kernel/startup/Startup.h"

extern char** environ;

namespace app_tests {
namespace {

constexpr int kRunTimeoutMs = 30000;

// The height must be 8, 14 or 16, because TextMismatch also uses it as the number of bytes from
// one glyph to the next.
const uint8_t* GlyphsOfHeight(int height) {
  switch (height) {
    case 8:
      return vexo::kBuiltinFont8x8;
    case 14:
      return vexo::kBuiltinFont8x14;
    default:
      return vexo::kBuiltinFont8x16;
  }
}

// Waits for the child, killing it when it runs past the time limit.
int WaitWithTimeout(pid_t pid, int* signal) {
  // A pidfd becomes readable when its process ends, so poll can wait with a time limit, which
  // waitpid does not offer. Where none can be had, the wait falls to the waitpid below, without a
  // limit.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  pollfd wait_for_exit{pidfd, POLLIN, 0};
  const bool ended = pidfd < 0 || poll(&wait_for_exit, 1, kRunTimeoutMs) > 0;
  if (pidfd >= 0) close(pidfd);
  if (!ended) kill(pid, SIGKILL);
  int status = 0;
  // Needed after a kill as well: the child stays a zombie until it is reaped.
  waitpid(pid, &status, 0);
  *signal = ended && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  // A run killed for being late gives -1 with signal 0, while one that died of a signal gives -1
  // with that signal's number, so a test can tell them apart.
  return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Snapshot ReadSnapshot(const std::filesystem::path& file) {
  Snapshot shot = platform_tests::ReadPalettePng(file.string());
  if (shot.ok && shot.colour_type == PNG_COLOR_TYPE_PALETTE) return shot;
  ADD_FAILURE() << "no palette PNG " << file;
  // A blank screen, so that the checks that follow fail instead of crashing.
  Snapshot blank;
  blank.width = 640;
  blank.height = 480;
  blank.indices.assign(640 * 480, 0);
  return blank;
}

std::string TextMismatch(const Snapshot& shot, int x, int y, std::string_view text, int height, int colour) {
  const uint8_t* glyphs = GlyphsOfHeight(height);
  for (size_t i = 0; i < text.size(); ++i) {
    // The cast keeps characters from 128 up from becoming negative offsets where char is signed.
    // With 16 rows, 'A' (65) starts at byte 1040.
    const uint8_t* glyph = glyphs + static_cast<uint8_t>(text[i]) * height;
    for (int row = 0; row < height; ++row) {
      for (int bit = 0; bit < 8; ++bit) {
        const int px = x + static_cast<int>(i) * 8 + bit, py = y + row;
        // The top bit of a row byte is its leftmost pixel.
        const bool set = (glyph[row] & (0x80 >> bit)) != 0;
        // Fails both for a glyph pixel that lacks the colour and for a background pixel that has
        // it. A background of any other colour passes.
        if (set != (shot.At(px, py) == colour)) {
          std::ostringstream mismatch;
          mismatch << "'" << text << "' at (" << x << ", " << y << "): pixel (" << px << ", " << py
                   << ") of '" << text[i] << "' is " << shot.At(px, py);
          return mismatch.str();
        }
      }
    }
  }
  return {};
}

ProgramRun::ProgramRun() {
  // Path needs dir_, which is declared after printer and environment, so these are set here in the
  // body, when all members exist.
  printer = Path("printer.bin").string();
  // Where GO sends is never the machine's own: no setting files, no
  // printer devices and no CUPS server unless the test gives them.
  environment = {{"XDG_CONFIG_HOME", Path("config").string()},
                 {"XDG_CONFIG_DIRS", Path("xdg").string()},
                 {"DMPSETUP_DEVICE_ROOT", Path("root").string()},
                 {"CUPS_SERVER", Path("no-cups-server.sock").string()}};
}

// The copy is made on the first call only, and later calls return the same directory. Run passes
// --drive only when the copy exists, so ask for it before the run.
const std::filesystem::path& ProgramRun::OwnDriveC() {
  if (drive_c_.empty()) {
    drive_c_ = Path("C");
    std::filesystem::copy(DMPSETUP_DATA_DIR, drive_c_, std::filesystem::copy_options::recursive);
  }
  return drive_c_;
}

void ProgramRun::WriteOnDriveC(const std::string& relative, std::string_view bytes) {
  const std::filesystem::path file = OwnDriveC() / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

RunResult ProgramRun::Run(const std::vector<std::string>& script, std::vector<std::string> extra) {
  // Snapshot files named without a directory go to the run's directory.
  std::ofstream script_file(Path("script.txt"));
  for (const std::string& step : script) {
    // A step without a space makes this npos, and the kind is then the whole step.
    const size_t space = step.find(' ');
    const std::string_view kind = std::string_view(step).substr(0, space);
    if ((kind == "snapshot" || kind == "framebuffer") && step.find('/') == std::string::npos) {
      // "snapshot a.png" becomes "snapshot DIR/a.png" with the run's directory, where
      // Shot("a.png") looks for it.
      script_file << kind << ' ' << Path(step.substr(space + 1)).string() << '\n';
    } else {
      script_file << step << '\n';
    }
  }
  // Closed before the program starts; otherwise lines still in the buffer could be missing when it
  // reads the script.
  script_file.close();

  std::vector<std::string> arguments = {"--headless", "--script", Path("script.txt").string(), "--sound-log",
                                        Path("sound.txt").string()};
  if (!printer.empty()) arguments.insert(arguments.end(), {"--printer", printer});
  if (!drive_c_.empty()) arguments.insert(arguments.end(), {"--drive", "C=" + drive_c_.string()});
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return Execute(std::move(arguments));
}

RunResult ProgramRun::Execute(std::vector<std::string> arguments) {
  Start(std::move(arguments));
  return Finish();
}

pid_t ProgramRun::Start(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), program);
  std::vector<char*> argv;
  // The pointers lead into the strings of arguments, so the vector must not change from here until
  // the spawn.
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> variables;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry = *e;
    const std::string_view name = entry.substr(0, entry.find('='));
    // A variable given in environment is skipped here and added below, so its name never appears
    // twice. Since unset only filters inherited variables, a name in both sets still reaches the
    // program.
    if (name != "VEXO" && name != "QXININI" && name != "DMPSETUP_PRINTER" &&
        !environment.contains(std::string(name)) && !unset.contains(std::string(name)))
      variables.emplace_back(entry);
  }
  for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With /dev/null as its input the program sees the end of file at once and cannot wait for the
  // terminal the tests run in.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, Path("stdout.txt").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, Path("stderr.txt").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    // After a failed spawn the value of pid_ is unspecified; -1 makes Finish and the destructor
    // leave it alone.
    pid_ = -1;
    ADD_FAILURE() << "cannot start " << argv[0];
    return -1;
  }
  return pid_;
}

// Whether it has not yet ended, leaving it to Finish to reap.
bool ProgramRun::Running() const {
  siginfo_t info{};
  // WNOWAIT leaves an ended child to be reaped later. With WNOHANG and nothing ended, waitid
  // succeeds too, and only si_pid still being 0 shows that the child runs.
  return pid_ > 0 && waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

RunResult ProgramRun::Finish() {
  RunResult result;
  if (pid_ <= 0) return result;
  // pid_ is cleared as it is handed over, so the destructor cannot signal a process id that has
  // been reaped and perhaps given to another process.
  result.status = WaitWithTimeout(std::exchange(pid_, -1), &result.signal);
  result.out = ReadFile(Path("stdout.txt"));
  result.err = ReadFile(Path("stderr.txt"));
  return result;
}

// Covers a test that leaves early, for instance on a failed ASSERT between Start and Finish. The
// child is gone before the members, and with them the run's directory, are destroyed.
ProgramRun::~ProgramRun() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

// A missing printer file gives no bytes, just as an empty one does; PrinterFileExists tells the
// two apart.
std::vector<uint8_t> ProgramRun::PrinterBytes() const {
  const std::string bytes = ReadFile(printer);
  return {bytes.begin(), bytes.end()};
}

bool ProgramRun::PrinterFileExists() const { return std::filesystem::exists(printer); }

std::string ProgramRun::SoundLog() const { return ReadFile(Path("sound.txt")); }

}  // namespace app_tests
