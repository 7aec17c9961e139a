// What a real cupsd never does, from a server of the test's own on the
// loopback interface: an answer that comes in two pieces is waited for (the
// job printed), a server that trickles header lines without end holds no
// wait past its limit and no signal back, 100,000 queues are listed within
// the listing's time or cut short with a line, and texts that hold escapes
// and controls that reorder a line are shown quoted, one line each.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/ProgramRun.h"
#include "tests/support/FakeIppServer.h"

namespace {

using app_tests::ProgramRun;
using app_tests::RunResult;
using testing_support::FakeIppServer;
using Clock = std::chrono::steady_clock;

ipp_t* NewAnswer(ipp_status_t status = IPP_STATUS_OK) {
  ipp_t* answer = ippNew();
  ippSetVersion(answer, 2, 0);
  ippSetStatusCode(answer, status);
  ippAddString(answer, IPP_TAG_OPERATION, IPP_TAG_CHARSET, "attributes-charset", nullptr, "utf-8");
  ippAddString(answer, IPP_TAG_OPERATION, IPP_TAG_LANGUAGE, "attributes-natural-language", nullptr, "en");
  return answer;
}

void AddQueue(ipp_t* answer, const std::string& name, const std::string& model, ipp_pstate_t state,
              const std::string& message) {
  ippAddSeparator(answer);
  ippAddString(answer, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, name.c_str());
  ippAddString(answer, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-make-and-model", nullptr, model.c_str());
  ippAddString(answer, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, "usb://TANDY/DMP%20440");
  ippAddBoolean(answer, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
  ippAddInteger(answer, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", state);
  ippAddString(answer, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "printer-state-reasons", nullptr,
               state == IPP_PSTATE_STOPPED ? "paused" : "none");
  ippAddString(answer, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-state-message", nullptr, message.c_str());
}

// A queue "dmp" that takes a job and says it is completed.
ipp_t* PrintingServer(ipp_op_t operation, ipp_pstate_t state = IPP_PSTATE_IDLE,
                      const std::string& message = {}) {
  ipp_t* answer = NewAnswer();
  switch (operation) {
    case IPP_OP_GET_PRINTER_ATTRIBUTES:
      AddQueue(answer, "dmp", "Local Raw Printer", state, message);
      break;
    case IPP_OP_CREATE_JOB:
      ippAddInteger(answer, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", 7);
      break;
    case IPP_OP_GET_JOB_ATTRIBUTES:
      ippAddInteger(answer, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", IPP_JSTATE_COMPLETED);
      break;
    default:
      break;
  }
  return answer;
}

RunResult RunAgainst(const std::string& server, std::vector<std::string> words) {
  ProgramRun run;
  run.environment["CUPS_SERVER"] = server;
  return run.Execute(std::move(words));
}

TEST(CupsFakeServer, AnAnswerInTwoPiecesIsWaitedForAndTheJobPrinted) {
  FakeIppServer server([](ipp_op_t operation) { return PrintingServer(operation); },
                       FakeIppServer::Manner::kTwoPieces);
  ASSERT_FALSE(server.server().empty());
  const RunResult result = RunAgainst(server.server(), {"--send", "--queue", "dmp"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // The queue, the job, its document and one look at the job.
  EXPECT_EQ(server.requests(), 4);
}

// A server that trickles header lines keeps each wait to its limit, and a
// termination signal ends the wait at once.
TEST(CupsFakeServer, HeaderLinesWithoutEndHoldNoWaitPastItsLimit) {
  FakeIppServer server([](ipp_op_t operation) { return PrintingServer(operation); },
                       FakeIppServer::Manner::kTrickle, std::chrono::milliseconds(10));
  ASSERT_FALSE(server.server().empty());
  const std::string at = "the CUPS server at " + server.server();
  ProgramRun signalled;
  // The program, and SIGTERM to it a moment later.
  const std::filesystem::path wrapper = signalled.Path("wrapper.sh");
  std::ofstream(wrapper) << "#!/bin/sh\n'" << signalled.program << "' \"$@\" & pid=$!\nsleep 0.3\n"
                         << "kill -TERM $pid\nwait $pid\n";
  std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
  const struct {
    std::vector<std::string> words;
    bool signal;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {{"--send", "--queue", "dmp", "--printer-timeout", "1"},
       false,
       1,
       "",
       "dmpsetup: " + at +
           " had not answered about the CUPS queue dmp within 1 s (error 24, device timeout; is the "
           "CUPS server (cupsd) running? CUPS_SERVER names another server; --printer-timeout SECONDS "
           "waits longer, 0 without end)\n"},
      {{"--send", "--queue", "dmp", "--printer-timeout", "0"}, true, 143, "", ""},
      {{"--list-printers"},
       false,
       0,
       "no USB printer device and no parallel printer port on this machine\n" + at +
           " did not list its queues within 800 ms: no CUPS queues listed\n"
           "GO sends to /dev/lp0: the default: no printer was found on this machine\n",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words[0] + (c.signal ? " signalled" : ""));
    ProgramRun run;
    run.environment["CUPS_SERVER"] = server.server();
    if (c.signal) run.program = wrapper.string();
    const auto start = Clock::now();
    const RunResult result = run.Execute(c.words);
    // The limits are a second or less; the bound is generous for a loaded
    // machine, far below the run's own limit.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }
}

// Answers about the job that tell nothing sure: a job pending past the
// deadline on a server that will not cancel it (the line names the job, so
// the user can), a server that stays busy (asked five times, then named),
// an answer without the job's state (a fault, and the job may have printed).
TEST(CupsFakeServer, AnswersThatTellNothingSureAreNamedWithTheJob) {
  const auto with_message = [](ipp_status_t status, const char* message) {
    ipp_t* answer = NewAnswer(status);
    ippAddString(answer, IPP_TAG_OPERATION, IPP_TAG_TEXT, "status-message", nullptr, message);
    return answer;
  };
  const struct {
    std::string what;
    std::function<ipp_t*()> job;  // the answer about the job
    int requests;                 // all the server read
    std::string timeout;          // --printer-timeout
    std::string line;
  } cases[] = {
      {"pending, no cancel",
       [] {
         ipp_t* answer = NewAnswer();
         ippAddInteger(answer, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", IPP_JSTATE_PENDING);
         return answer;
       },
       -1,
       "1",
       "dmpsetup: the CUPS queue dmp had not printed job 7 (the job is pending) within 1 s; job 7 "
       "could not be cancelled ('not'$'\\n''yours'): cancel 7 removes it (error 24, device timeout; "
       "is the printer on line, with paper? --printer-timeout SECONDS waits longer, 0 without end)\n"},
      {"busy",
       [&] { return with_message(IPP_STATUS_ERROR_BUSY, "too busy"); },
       // The queue, the job, its document, five questions and the cancel.
       9,
       "4",
       "dmpsetup: CUPS refused the question about job 7 on the CUPS queue dmp: 'too busy'; job 7 "
       "could not be cancelled ('not'$'\\n''yours'): cancel 7 removes it (error 68, device "
       "unavailable; is the CUPS server (cupsd) running? CUPS_SERVER names another server)\n"},
      {"no job-state",
       [] { return NewAnswer(); },
       5,
       "4",
       "dmpsetup: CUPS's answer about job 7 on the CUPS queue dmp held no job-state; it may have "
       "printed; job 7 could not be cancelled ('not'$'\\n''yours'): cancel 7 removes it (error 25, "
       "device fault)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeIppServer server([&](ipp_op_t operation) {
      if (operation == IPP_OP_CANCEL_JOB) return with_message(IPP_STATUS_ERROR_FORBIDDEN, "not\nyours");
      return operation == IPP_OP_GET_JOB_ATTRIBUTES ? c.job() : PrintingServer(operation);
    });
    ASSERT_FALSE(server.server().empty());
    const RunResult result =
        RunAgainst(server.server(), {"--send", "--queue", "dmp", "--printer-timeout", c.timeout});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.line);
    if (c.requests >= 0) {
      EXPECT_EQ(server.requests(), c.requests);
    }
  }
}

TEST(CupsFakeServer, AHundredThousandQueuesAreListedOrCutShortWithALine) {
  constexpr int kQueues = 100000;
  FakeIppServer server(
      [](ipp_op_t) {
        ipp_t* answer = NewAnswer();
        for (int i = 0; i < kQueues; ++i)
          AddQueue(answer, "q" + std::to_string(i), "Local Raw Printer", IPP_PSTATE_IDLE, "");
        return answer;
      },
      FakeIppServer::Manner::kWhole, {}, {IPP_OP_CUPS_GET_PRINTERS});
  ASSERT_FALSE(server.server().empty());
  const auto start = Clock::now();
  const RunResult result = RunAgainst(server.server(), {"--list-printers"});
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(result.status, 0) << result.err;
  std::istringstream lines(result.out);
  int listed = 0;
  std::string problem;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("CUPS queue q")) ++listed;
    if (line.starts_with("the CUPS server at ")) problem = line;
  }
  if (listed < kQueues)
    EXPECT_EQ(problem, "the CUPS server at " + server.server() + " had listed " + std::to_string(listed) +
                           " queues within 800 ms; the rest are not listed");
  else
    EXPECT_EQ(problem, "");
}

TEST(CupsFakeServer, EscapesAndControlsThatReorderALineAreShownQuoted) {
  // A right-to-left override, a line separator, a terminal escape, a C1
  // control byte and a line break.
  const std::string name = "dmp\xE2\x80\xAEtxt";
  const std::string model = "Evil\x1B[31m\xE2\x80\xA8Printer";
  const std::string message =
      "jam\n\x9B"
      "2J\xE2\x81\xA6";
  FakeIppServer server([&](ipp_op_t operation) {
    if (operation == IPP_OP_GET_PRINTER_ATTRIBUTES)
      return PrintingServer(operation, IPP_PSTATE_STOPPED, message);
    ipp_t* answer = NewAnswer();
    AddQueue(answer, name, model, IPP_PSTATE_STOPPED, message);
    return answer;
  });
  ASSERT_FALSE(server.server().empty());
  const RunResult listed = RunAgainst(server.server(), {"--list-printers"});
  EXPECT_EQ(
      listed.out,
      "no USB printer device and no parallel printer port on this machine\n"
      "CUPS queue 'dmp'$'\\342\\200\\256''txt': accepts jobs, stopped "
      "('jam'$'\\n\\233''2J'$'\\342\\201\\246'), "
      "raw, to a printer port of this machine; make and model "
      "'Evil'$'\\033''[31m'$'\\342\\200\\250''Printer'; "
      "device usb://TANDY/DMP%20440; cupsenable 'dmp'$'\\342\\200\\256''txt' starts it\n"
      "GO sends to the CUPS queue 'dmp'$'\\342\\200\\256''txt': the only raw CUPS queue to a printer port "
      "of this machine\n");
  const RunResult sent = RunAgainst(server.server(), {"--send", "--queue", "dmp"});
  EXPECT_EQ(sent.status, 1);
  EXPECT_EQ(
      sent.err,
      "dmpsetup: the CUPS queue dmp is stopped (paused, 'jam'$'\\n\\233''2J'$'\\342\\201\\246'); nothing was "
      "sent (error 24, device timeout; cupsenable dmp starts it)\n");
}

}  // namespace
