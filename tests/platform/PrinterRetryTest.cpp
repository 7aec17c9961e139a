// The printer path asks the application's handler before a failure
// surfaces: the handler hears which trouble it is, and Retry sends the same
// bytes again with a fresh deadline, as often as it is asked; the line on
// standard error is the one of the failure that surfaces. Against the
// tests' private cupsd and real files, devices and commands.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/printer/PrinterTarget.h"
#include "tests/support/CupsServer.h"
#include "tests/support/TestKernel.h"

namespace {

using platform::printer::PrinterTarget;
using platform::printer::PrinterTrouble;
using testing_support::CupsServer;
using Kind = PrinterTrouble::Kind;

const std::vector<uint8_t> kCodes = {0x1B, 0x21, 0x1B, 0x21, 0x1B, 0x49, 0x01};

using testing_support::kOutOfPaperBackend;
// Hears every trouble; `mend` (run at the first) makes the next attempt
// go through, and Retry is answered `retries` times.
class Handler final : public platform::printer::PrinterTroubleHandler {
 public:
  Handler(int retries, std::function<bool()> mend) : retries_(retries), mend_(std::move(mend)) {}
  bool Retry(const PrinterTrouble& trouble) override {
    heard.push_back(trouble);
    if (heard.size() == 1 && mend_) {
      EXPECT_TRUE(mend_());
    }
    return static_cast<int>(heard.size()) <= retries_;
  }
  std::vector<PrinterTrouble> heard;

 private:
  int retries_;
  std::function<bool()> mend_;
};

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

const std::string kCodeText(kCodes.begin(), kCodes.end());

// GO's printer: a queue when `queue` is set, else the target.
struct Where {
  std::string target;
  std::string queue;
  PrinterTarget Printer(const PrinterTarget::Settings& settings) const {
    return queue.empty() ? PrinterTarget(target, settings) : PrinterTarget::Queue(queue, settings);
  }
};

TEST(PrinterRetry, ATroubleMendedWhileTheHandlerWaitsPrintsOnRetryByteExact) {
  CupsServer server;
  ASSERT_TRUE(server.Running()) << server.failure();
  cupsSetServer(server.server().c_str());
  ASSERT_TRUE(server.AddBackend("nopaper", kOutOfPaperBackend));
  testing_support::TempDir dir;
  const std::string captured = server.directory() + "/out/dmp.prn";
  const std::filesystem::path later = dir.path() / "later";
  struct Case {
    const char* name;
    Where where;
    std::function<bool()> set_up, mend;
    Kind kind;
    std::string detail;
    std::string printed;  // the file the bytes reach
  } const cases[] = {
      {"a paused queue, then cupsenable", {{}, "dmp"}, [&] { return server.Disable("dmp", "paused by the test"); },
       [&] { return server.Enable("dmp"); }, Kind::kQueueStopped, "", captured},
      {"a rejecting queue, then cupsaccept", {{}, "dmp"}, [&] { return server.Reject("dmp", "full up"); },
       [&] { return server.Accept("dmp"); }, Kind::kQueueRejecting, "", captured},
      {"out of paper, then a backend that prints", {{}, "dmp"},
       [&] { return server.AddQueue("dmp", "nopaper:/printer"); },
       [&] { return server.AddQueue("dmp", "capture:" + captured); }, Kind::kOutOfPaper, "media-empty", captured},
      {"a file whose folder is made", {(later / "printer.bin").string(), {}}, [] { return true; },
       [&] { return std::filesystem::create_directory(later); }, Kind::kNoDevice, "",
       (later / "printer.bin").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(captured);
    ASSERT_FALSE(server.AddCaptureQueue("dmp").empty()) << server.Log();
    ASSERT_TRUE(c.set_up()) << server.Log();
    Handler handler(1, c.mend);
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.where.Printer({.timeout_ms = 1500, .trouble = &handler}).Write(kCodes), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a failure mended by Retry never surfaces";
    ASSERT_EQ(handler.heard.size(), 1u);
    EXPECT_EQ(handler.heard[0].kind, c.kind);
    EXPECT_EQ(handler.heard[0].detail, c.detail);
    EXPECT_EQ(handler.heard[0].timeout_ms, 1500);
    EXPECT_EQ(Contents(c.printed), kCodeText);
    EXPECT_TRUE(server.UnfinishedJobs("dmp").empty());
  }
  cupsSetServer(nullptr);
}

TEST(PrinterRetry, EachTroubleIsToldAtEveryAttemptAndOnlyTheOneThatSurfacesHasItsLine) {
  CupsServer server;
  ASSERT_TRUE(server.Running()) << server.failure();
  struct Case {
    const char* name;
    Where where;
    int failure;
    Kind kind;
    std::string detail;
  } const cases[] = {
      {"no such device", {"/dev/lp-dmpsetup-none", {}}, 68, Kind::kNoDevice, ""},
      // Read-only for every user, root included.
      {"no permission", {"/sys/kernel/uevent_seqnum", {}}, 70, Kind::kNoPermission, ""},
      {"out of paper", {"/dev/full", {}}, 27, Kind::kOutOfPaper, ""},
      {"the command fails", {"|cat > /dev/null; exit 3", {}}, 25, Kind::kCommandFailed, "ended with status 3"},
      {"the command never ends", {"|exec sleep 100", {}}, 24, Kind::kTimedOut, ""},
      {"no such queue", {{}, "absent"}, 68, Kind::kNoQueue, ""},
      {"no CUPS server", {{}, "absent"}, 68, Kind::kNoServer, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.kind == Kind::kNoServer) server.Stop();
    cupsSetServer(server.server().c_str());
    // Retry twice, then Cancel: three attempts.
    Handler handler(2, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.where.Printer({.timeout_ms = 300, .trouble = &handler}).Write(kCodes), c.failure);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(err.starts_with("dmpsetup: ")) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    ASSERT_EQ(handler.heard.size(), 3u);
    for (const PrinterTrouble& trouble : handler.heard) {
      EXPECT_EQ(trouble.kind, c.kind);
      EXPECT_EQ(trouble.failure, c.failure);
      EXPECT_EQ(trouble.detail, c.detail);
    }
    cupsSetServer(nullptr);
  }
}

}  // namespace
