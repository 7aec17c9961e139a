#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/printer/PrinterTarget.h"
#include "tests/support/TestKernel.h"

namespace {

using platform::Printer;
using platform::printer::PrinterTarget;
using testing_support::TempDir;

const std::vector<uint8_t> kCodes = {0x1B, 0x21, 0x1B, 0x21, 0x0F, 0x8F, 0x1B, 0x49, 0x02};

std::vector<uint8_t> ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the write in a child process set up by `prepare` (limits and user ids
// that must not leak into the test program) and returns its result.
int WriteInChild(const std::string& target, const std::vector<uint8_t>& bytes, void (*prepare)()) {
  const pid_t pid = fork();
  if (pid == 0) {
    prepare();
    _exit(PrinterTarget(target).Write(bytes));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PrinterTarget, FileIsCreatedAndAppendedTo) {
  TempDir dir;
  const auto file = dir.path() / "out.bin";
  PrinterTarget target(file.string());
  EXPECT_EQ(target.Write(std::span(kCodes).first(4)), 0);
  EXPECT_EQ(target.Write(std::span(kCodes).subspan(4)), 0);
  EXPECT_EQ(ReadAll(file), kCodes);
}

TEST(PrinterTarget, PathFailuresHaveTheirNumbers) {
  TempDir dir;
  struct Case {
    std::string target;
    int failure;
  } cases[] = {
      {(dir.path() / "missing" / "out.bin").string(), Printer::kDeviceUnavailable},
      {dir.path().string(), Printer::kDeviceUnavailable},
      {"/dev/dmpsetup-no-such-printer", Printer::kDeviceUnavailable},
      // A device that answers ENOSPC, as the printer drivers do without paper.
      {"/dev/full", Printer::kOutOfPaper},
      {"/dev/null", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrinterTarget(c.target).Write(kCodes), c.failure) << c.target;
  }
  EXPECT_FALSE(std::filesystem::exists("/dev/dmpsetup-no-such-printer"));
}

TEST(PrinterTarget, PermissionDenied) {
  TempDir dir;
  const auto file = dir.path() / "locked.bin";
  std::ofstream(file).put('x');
  std::filesystem::permissions(file, std::filesystem::perms::owner_read);
  // Root passes permission checks, so the child gives up root first.
  const int failure = WriteInChild(file.string(), kCodes, [] {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
  });
  EXPECT_EQ(failure, Printer::kPermissionDenied);
}

TEST(PrinterTarget, FullDiskAfterAPartialWrite) {
  TempDir dir;
  const auto file = dir.path() / "out.bin";
  const int failure = WriteInChild(file.string(), kCodes, [] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4, 4};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  EXPECT_EQ(failure, Printer::kDeviceIoError);
  EXPECT_EQ(ReadAll(file), std::vector<uint8_t>(kCodes.begin(), kCodes.begin() + 4));
}

TEST(PrinterTarget, ReaderThatGoesAwayIsAFaultNotASignal) {
  TempDir dir;
  const auto fifo = dir.path() / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const pid_t reader = fork();
  if (reader == 0) {
    const int fd = open(fifo.c_str(), O_RDONLY);
    char first = 0;
    _exit(read(fd, &first, 1) == 1 ? 0 : 1);
  }
  // More than the pipe holds: the writer is still writing when the reader
  // leaves, which raises SIGPIPE; the test program must live on.
  const std::vector<uint8_t> large(1 << 20, 0x1B);
  EXPECT_EQ(PrinterTarget(fifo.string()).Write(large), Printer::kDeviceFault);
  int status = 0;
  waitpid(reader, &status, 0);
}

TEST(PrinterTarget, CommandReceivesEveryByte) {
  TempDir dir;
  const auto file = dir.path() / "piped.bin";
  std::vector<uint8_t> every_value(256);
  for (int i = 0; i < 256; ++i) every_value[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(PrinterTarget("|cat > '" + file.string() + "'").Write(every_value), 0);
  EXPECT_EQ(ReadAll(file), every_value);

  // More than a pipe holds, so the writes are partial and wait for room.
  std::vector<uint8_t> large(1 << 20);
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<uint8_t>(i * 7);
  EXPECT_EQ(PrinterTarget("|cat > '" + file.string() + "'").Write(large), 0);
  EXPECT_EQ(ReadAll(file), large);
}

TEST(PrinterTarget, CommandFailuresAreDeviceFaults) {
  const std::vector<uint8_t> large(1 << 20, 0x1B);
  struct Case {
    std::string target;
    const std::vector<uint8_t>* bytes;
  } cases[] = {
      {"|exit 3", &kCodes},
      {"|cat > /dev/null; exit 1", &kCodes},
      {"|true", &kCodes},
      {"|", &kCodes},
      {"|head -c 2 > /dev/null", &kCodes},
      // Ends without reading while the writer waits for room in the pipe.
      {"|exec 0<&-; sleep 0.05", &large},
      {"|/nonexistent/dmpsetup-command 2>/dev/null", &kCodes},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrinterTarget(c.target).Write(*c.bytes), Printer::kDeviceFault) << c.target;
  }
}

TEST(PrinterTarget, TargetsThatNeverTakeTheBytesEndAtTheDeadline) {
  TempDir dir;
  const auto fifo = dir.path() / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A terminal whose output is stopped holds every write, as a parallel
  // printer that is off line does.
  int controller = -1, terminal = -1;
  char terminal_name[64] = {};
  ASSERT_EQ(openpty(&controller, &terminal, terminal_name, nullptr, nullptr), 0);
  ASSERT_EQ(tcflow(terminal, TCOOFF), 0);
  const std::string stopped = terminal_name;
  for (const std::string& target : {fifo.string(), stopped, std::string("|sleep 1000")}) {
    const auto start = std::chrono::steady_clock::now();
    testing::internal::CaptureStderr();
    EXPECT_EQ(PrinterTarget(target, {.timeout_ms = 1000}).Write(kCodes), Printer::kDeviceTimeout) << target;
    const std::string line = testing::internal::GetCapturedStderr();
    EXPECT_NE(line.find("within 1 s"), std::string::npos) << line;
    EXPECT_NE(line.find("(error 24, device timeout;"), std::string::npos) << line;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << target;
  }
  close(terminal);
  close(controller);
}

// Serves `serves` times, then answers that the user closed the window.
class ClosingWaiter final : public platform::PrinterWaiter {
 public:
  explicit ClosingWaiter(int serves) : serves_left_(serves) {}
  bool ServeWhilePrinting(int waited_ms) override {
    EXPECT_GE(waited_ms, last_waited_ms_);
    last_waited_ms_ = waited_ms;
    return serves_left_-- > 0;
  }
  void PrintingDone() override { done_ = true; }
  bool done_ = false;

 private:
  int serves_left_;
  int last_waited_ms_ = 0;
};

TEST(PrinterTarget, AWaiterServesTheWaitAndMayGiveUpOnTheCommand) {
  TempDir dir;
  const auto pid_file = dir.path() / "pid";
  ClosingWaiter waiter(5);
  testing::internal::CaptureStderr();
  EXPECT_THROW(PrinterTarget("|echo $$ > '" + pid_file.string() + "'; exec sleep 1000",
                             {.timeout_ms = 0, .waiter = &waiter})
                   .Write(kCodes),
               platform::PrinterAbandoned);
  const std::string line = testing::internal::GetCapturedStderr();
  EXPECT_NE(line.find("dmpsetup: gave up on the printer command"), std::string::npos) << line;
  EXPECT_TRUE(waiter.done_);
  std::ifstream pid_text(pid_file);
  pid_t pid = 0;
  ASSERT_TRUE(pid_text >> pid);
  EXPECT_NE(kill(pid, 0), 0) << "the command is still there";

  // A target that takes the bytes at once is served as it goes and done.
  ClosingWaiter patient(1000);
  EXPECT_EQ(PrinterTarget("|cat > /dev/null", {.waiter = &patient}).Write(kCodes), 0);
  EXPECT_TRUE(patient.done_);
}

TEST(PrinterTarget, StandardOutputIsItsDescriptor) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  EXPECT_EQ(PrinterTarget("-", {.standard_output = ends[1]}).Write(kCodes), 0);
  // The descriptor is left blocking, as it was.
  EXPECT_EQ(fcntl(ends[1], F_GETFL) & O_NONBLOCK, 0);
  close(ends[1]);
  std::vector<uint8_t> read_back(64);
  read_back.resize(
      static_cast<size_t>(std::max<ssize_t>(0, read(ends[0], read_back.data(), read_back.size()))));
  close(ends[0]);
  EXPECT_EQ(read_back, kCodes);
}

}  // namespace
