// --queue through the real program against a private CUPS server: the job
// arrives byte for byte, and a queue that is stopped, rejects jobs, never
// finishes, does not exist, or a server that does not answer, ends with
// its error number and one line that says what CUPS says; a job given up
// on is cancelled.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/ProgramRun.h"
#include "tests/support/CupsServer.h"

namespace {

using app_tests::ProgramRun;
using app_tests::RunResult;
using testing_support::CupsServer;

const std::string kNlqCodes = "\x1B\x21\x1B\x21\x1B\x49\x02";

// Reports STATE: +media-empty and never ends, as a printer out of paper.
constexpr const char* kOutOfPaperBackend = R"(#!/bin/sh
if [ $# -eq 0 ]; then exit 0; fi
echo "STATE: +media-empty" >&2
echo "INFO: Out of paper" >&2
exec sleep 3600
)";

RunResult Send(CupsServer& server, ProgramRun& run, const std::string& queue,
               std::vector<std::string> extra = {}) {
  run.environment["CUPS_SERVER"] = server.server();
  std::vector<std::string> words = {"--send", "--quality", "nlq", "--queue", queue};
  words.insert(words.end(), extra.begin(), extra.end());
  return run.Execute(words);
}

TEST(CupsQueue, RawQueueGetsTheBytesExactlyAndTheNameIsNeverShellText) {
  CupsServer server;
  ASSERT_TRUE(server.Running()) << server.failure();
  const std::string queue = "dmp;touch${IFS}pwned&$(touch${IFS}pwned2)|x";
  const std::string capture = server.AddCaptureQueue(queue);
  ASSERT_FALSE(capture.empty()) << server.Log();
  ProgramRun run;
  const RunResult result = Send(server, run, queue);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // The program returns once CUPS says the job is completed: the bytes are there.
  EXPECT_EQ(app_tests::ReadFile(capture), kNlqCodes);
  EXPECT_TRUE(server.UnfinishedJobs(queue).empty());
  EXPECT_FALSE(std::filesystem::exists(run.Path("pwned")));
  EXPECT_FALSE(std::filesystem::exists(run.Path("pwned2")));
}

TEST(CupsQueue, FailuresAreTheirNumberWithWhatCupsSaysAndLeaveNoJob) {
  CupsServer server;
  ASSERT_TRUE(server.Running()) << server.failure();
  ASSERT_FALSE(server.AddCaptureQueue("stopped").empty()) << server.Log();
  ASSERT_TRUE(server.Disable("stopped", "switched off by the test")) << server.Log();
  ASSERT_FALSE(server.AddCaptureQueue("rejecting").empty()) << server.Log();
  ASSERT_TRUE(server.Reject("rejecting", "full up")) << server.Log();
  ASSERT_TRUE(server.AddBackend("nopaper", kOutOfPaperBackend));
  ASSERT_TRUE(server.AddQueue("nopaper", "nopaper:/printer")) << server.Log();
  struct Case {
    std::string queue;
    std::vector<std::string> extra;
    std::string line;  // the whole line
  } cases[] = {
      {"stopped",
       {},
       "dmpsetup: the CUPS queue stopped is stopped (paused, 'switched off by the test'); "
       "nothing was sent (error 24, device timeout; cupsenable stopped starts it)\n"},
      {"rejecting",
       {},
       "dmpsetup: the CUPS queue rejecting rejects jobs ('full up'); nothing was sent (error 24, device "
       "timeout; cupsaccept rejecting lets it take jobs)\n"},
      {"nopaper",
       {"--printer-timeout", "3"},
       "dmpsetup: the CUPS queue nopaper had not printed job 1 (the job is processing, "
       "job-printing, media-empty, 'Out of paper') within 3 s; job 1 was cancelled (error 24, device timeout; "
       "is the printer on line, with paper? --printer-timeout SECONDS waits longer, 0 without end)\n"},
      {"absent",
       {},
       "dmpsetup: cannot send to the CUPS queue absent: the CUPS server at " + server.server() +
           " has no such queue; its queues are nopaper, rejecting, stopped (error 68, device "
           "unavailable; lpstat -v lists them with their devices)\n"},
      // A name CUPS cannot have (blanks, quotes) is no queue either.
      {"dmp 'q' \"x\"",
       {},
       "dmpsetup: cannot send to the CUPS queue 'dmp '\\''q'\\'' \"x\"': the CUPS server at " + server.server() +
           " has no such queue; its queues are nopaper, rejecting, stopped (error 68, device "
           "unavailable; lpstat -v lists them with their devices)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queue);
    ProgramRun run;
    const RunResult result = Send(server, run, c.queue, c.extra);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.line);
    EXPECT_TRUE(server.UnfinishedJobs(c.queue).empty()) << "a job was left in " << c.queue;
  }
}

TEST(CupsQueue, ATerminationSignalDuringTheWaitCancelsTheJob) {
  CupsServer server;
  ASSERT_TRUE(server.Running()) << server.failure();
  // The backend marks that the job has reached it, and stays.
  const std::string started = server.directory() + "/out/started";
  ASSERT_TRUE(server.AddBackend("marking",
                                "#!/bin/sh\n[ $# -eq 0 ] && exit 0\ntouch \"${DEVICE_URI#marking:}\"\n"
                                "exec sleep 3600\n"));
  ASSERT_TRUE(server.AddQueue("marking", "marking:" + started)) << server.Log();
  ProgramRun run;
  // The program runs in the background until the job is at the backend
  // (10 s at most), then gets SIGTERM.
  const std::filesystem::path wrapper = run.Path("wrapper.sh");
  std::ofstream(wrapper) << "#!/bin/sh\n'" << run.program << "' \"$@\" & pid=$!\nn=0\n"
                         << "while [ ! -e '" << started
                         << "' ] && [ $n -lt 500 ]; do sleep 0.02; n=$((n+1)); done\n"
                         << "kill -TERM $pid\nwait $pid\n";
  std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
  run.program = wrapper.string();
  const RunResult result = Send(server, run, "marking", {"--printer-timeout", "0"});
  EXPECT_EQ(result.status, 143) << result.err;
  EXPECT_EQ(
      result.err,
      "dmpsetup: a termination signal ended the wait for the CUPS queue marking; job 1 was cancelled\n");
  EXPECT_TRUE(server.UnfinishedJobs("marking").empty());
}

// The signal at each step of a job that prints at once: before the job,
// the job cancelled, or, once it is done, named; never a run that ends as
// if nothing had come.
TEST(CupsQueue, ASignalAtAnyStepOfAQuickJobEndsTheRun) {
  CupsServer server;
  ASSERT_TRUE(server.Running()) << server.failure();
  const std::string printed = server.AddCaptureQueue("quick");
  ASSERT_FALSE(printed.empty()) << server.Log();
  const std::string line = "dmpsetup: a termination signal ended the wait for the CUPS queue quick; job ";
  for (int send = 1;; ++send) {
    SCOPED_TRACE("SIGTERM at send " + std::to_string(send));
    ProgramRun run;
    run.environment["LD_PRELOAD"] = SIGNAL_AT_CALL_LIBRARY;
    const char* asan = std::getenv("ASAN_OPTIONS");
    run.environment["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
    run.environment["DMPSETUP_SIGNAL_AT_SEND"] = std::to_string(send);
    const RunResult result = Send(server, run, "quick");
    // Past the last request the signal never comes.
    if (result.status == 0) {
      EXPECT_EQ(result.err, "");
      break;
    }
    EXPECT_EQ(result.status, 143) << result.err;
    // No job is left, also where the signal came while the job was being
    // made. A cancelled job leaves the queue once its backend has gone,
    // which on a loaded machine comes a moment after the cancel's answer.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!server.UnfinishedJobs("quick").empty() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(server.UnfinishedJobs("quick").empty()) << result.err;
    if (result.err.empty()) continue;  // before the job was made
    EXPECT_EQ(result.err.rfind(line, 0), 0u) << result.err;
    // A job done before the cancel reached it: CUPS said so, or it was seen done.
    const bool taken =
        result.err.ends_with(" had been printed\n") || result.err.find(" had already ended (") != std::string::npos;
    EXPECT_TRUE(taken || result.err.ends_with(" was cancelled\n")) << result.err;
    ASSERT_LT(send, 50) << "the signal never stopped coming";
  }
}

TEST(CupsQueue, NoServerIsErrorSixtyEightWithAHintAndItsNameOnOneLine) {
  CupsServer server;
  ASSERT_TRUE(server.Running()) << server.failure();
  const std::string socket = server.server();
  server.Stop();
  const struct {
    std::string server;
    std::string shown;
  } cases[] = {
      {socket, socket},
      {"/x\ndmpsetup: FAKE line", "'/x'$'\\n''dmpsetup: FAKE line'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    ProgramRun run;
    run.environment["CUPS_SERVER"] = c.server;
    const RunResult result = run.Execute({"--send", "--queue", "dmp"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "dmpsetup: cannot send to the CUPS queue dmp: no CUPS server answers at " + c.shown +
                              " (error 68, device unavailable; is the CUPS server (cupsd) running? CUPS_SERVER "
                              "names another server)\n");
  }
}

}  // namespace
