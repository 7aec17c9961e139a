// A CUPS queue's wait as the machine sees it: the waiter hears what CUPS
// reports, may give up (the job is cancelled), and hears the reason of a
// failure.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/printer/PrinterTarget.h"
#include "tests/support/CupsServer.h"

namespace {

using platform::printer::PrinterTarget;
using testing_support::CupsServer;

const std::vector<uint8_t> kCodes = {0x1B, 0x21, 0x1B, 0x21, 0x1B, 0x49, 0x01};

using testing_support::kOutOfPaperBackend;
// Gives up once CUPS has reported `until` (never when empty).
class ListeningWaiter final : public platform::PrinterWaiter {
 public:
  explicit ListeningWaiter(std::string until = {}) : until_(std::move(until)) {}
  bool ServeWhilePrinting(int) override {
    // The empty check must come before back(), which is undefined on an empty vector. Only the
    // latest report counts: with `until` "media-empty", the answer turns false once that is the
    // last one heard.
    return until_.empty() || reports.empty() || reports.back() != until_;
  }
  void PrinterReports(std::string_view what) override { reports.emplace_back(what); }
  void PrintingDone() override { done = true; }
  void PrintingFailed(std::string_view reason) override { failure = reason; }
  std::vector<std::string> reports;
  std::string failure;
  bool done = false;

 private:
  std::string until_;
};

class PrinterQueue : public testing::Test {
 protected:
  // A failed ASSERT here skips the test body, but TearDown still runs. The backend goes in before
  // the queue, whose "nopaper:" address names it.
  void SetUp() override {
    ASSERT_TRUE(server_.Running()) << server_.failure();
    ASSERT_TRUE(server_.AddBackend("nopaper", kOutOfPaperBackend));
    ASSERT_TRUE(server_.AddQueue("nopaper", "nopaper:/printer")) << server_.Log();
    cupsSetServer(server_.server().c_str());
  }
  // The server name is CUPS client state outside the fixture; null puts the default back for later
  // tests.
  void TearDown() override { cupsSetServer(nullptr); }
  // Each test gets a fixture of its own and so a fresh server, which is why both tests can expect
  // job 1.
  CupsServer server_;
};

TEST_F(PrinterQueue, TheWaiterHearsCupsAndGivingUpCancelsTheJob) {
  ListeningWaiter waiter("media-empty");
  testing::internal::CaptureStderr();
  EXPECT_THROW(PrinterTarget::Queue("nopaper", {.timeout_ms = 0, .waiter = &waiter}).Write(kCodes),
               platform::PrinterAbandoned);
  const std::string line = testing::internal::GetCapturedStderr();
  EXPECT_EQ(line,
            "dmpsetup: gave up on the CUPS queue nopaper: the window was closed while the printer "
            "waited; nothing more was sent; job 1 was cancelled\n");
  // Giving up still ends with PrintingDone, but it is no failure, so no reason is passed.
  EXPECT_TRUE(waiter.done);
  EXPECT_EQ(waiter.failure, "");
  EXPECT_TRUE(server_.UnfinishedJobs("nopaper").empty());
}

TEST_F(PrinterQueue, TheWaiterHearsTheReasonOfAFailure) {
  ListeningWaiter waiter;
  testing::internal::CaptureStderr();
  // This waiter never gives up, so the deadline ends the wait: 2000 ms appears as "within 2 s" in
  // the reason.
  EXPECT_EQ(PrinterTarget::Queue("nopaper", {.timeout_ms = 2000, .waiter = &waiter}).Write(kCodes),
            platform::Printer::kDeviceTimeout);
  testing::internal::GetCapturedStderr();
  // rfind from position 0 can match only at the start, so more text may follow the prefix.
  EXPECT_EQ(waiter.failure.rfind("error 24: the CUPS queue nopaper had not printed job 1 (the job is "
                                 "processing, job-printing, media-empty) within 2 s; job 1 was cancelled",
                                 0),
            0u)
      << waiter.failure;
  // Comparing the whole vector also fails if the same state is reported twice.
  EXPECT_EQ(waiter.reports, std::vector<std::string>{"media-empty"});
  EXPECT_TRUE(server_.UnfinishedJobs("nopaper").empty());
}

}  // namespace
