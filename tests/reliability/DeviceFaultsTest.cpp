// Printer faults through the real program: GO at start, then every way the
// target can fail ends in the unrecoverable-error report with the failure's
// number, status 1 and nothing on standard output; no byte reaches the
// target and no success path follows.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/app/ProgramRun.h"

namespace {

using app_tests::ProgramRun;
using app_tests::RunResult;

// Lowers the file size limit the program inherits; SIGXFSZ keeps its
// default action, so a program that did not guard against it would die.
class InheritedFileSizeLimit {
 public:
  explicit InheritedFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~InheritedFileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
};

constexpr rlim_t kLimit = 1 << 20;

struct Fault {
  const char* name;
  // Sets the run's printer target (and what stands there).
  std::function<void(ProgramRun&)> prepare;
  const char* error_line;
  bool limit_file_size = false;
};

void PrintTo(const Fault& c, std::ostream* out) { *out << c.name; }

class DeviceFaults : public ::testing::TestWithParam<Fault> {};

TEST_P(DeviceFaults, EndInTheReportWithTheFailuresNumber) {
  ProgramRun run;
  GetParam().prepare(run);
  RunResult result;
  {
    std::optional<InheritedFileSizeLimit> limit;
    if (GetParam().limit_file_size) limit.emplace(kLimit);
    result = run.Run({"key Enter", "key Esc", "framebuffer report.png", "key Enter"});
  }
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(result.out, "");
  const app_tests::Snapshot report = run.Shot("report.png");
  EXPECT_EQ(app_tests::TextMismatch(report, 192, 196, "Unrecoverable Error!", 16, 0), "");
  EXPECT_EQ(app_tests::TextMismatch(report, 192, 212, GetParam().error_line, 16, 0), "");
  if (!GetParam().limit_file_size) return;
  EXPECT_EQ(std::filesystem::file_size(run.printer), kLimit) << "no byte may land past the limit";
}

INSTANTIATE_TEST_SUITE_P(
    Reliability, DeviceFaults,
    ::testing::Values(
        Fault{"MissingDevice", [](ProgramRun& run) { run.printer = "/dev/dmpsetup-no-such-printer"; },
              "ERROR:  68"},
        Fault{"Directory", [](ProgramRun& run) { run.printer = run.Path("").string(); }, "ERROR:  68"},
        // Read-only for every user, root included.
        Fault{"WithoutPermission", [](ProgramRun& run) { run.printer = "/sys/kernel/uevent_seqnum"; },
              "ERROR:  70"},
        // A character device that answers every write with "no space", as a
        // printer out of paper does.
        Fault{"DeviceFull", [](ProgramRun& run) { run.printer = "/dev/full"; }, "ERROR:  27"},
        Fault{"FileSizeLimitReached",
              [](ProgramRun& run) {
                run.printer = run.Path("full.bin").string();
                std::ofstream(run.printer, std::ios::binary) << std::string(kLimit, 'x');
              },
              "ERROR:  57", true},
        Fault{"CommandExitsNonZero", [](ProgramRun& run) { run.printer = "|cat > /dev/null; exit 3"; },
              "ERROR:  25"},
        Fault{"CommandExitsWithoutReading", [](ProgramRun& run) { run.printer = "|true"; }, "ERROR:  25"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
