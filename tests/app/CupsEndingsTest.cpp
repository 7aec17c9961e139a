// How a --queue job ends when something happens to it while the program
// follows it, against the tests' private CUPS server: cancelled from
// outside, aborted by CUPS, the queue stopped, a held job, texts that hold
// line breaks and escapes, and a server that goes away or never answers.
// Each ending is one line on standard error, and no job is left behind.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/ProgramRun.h"
#include "tests/support/CupsServer.h"
#include "tests/support/FakeIppServer.h"

namespace {

using app_tests::ProgramRun;
using app_tests::RunResult;
using testing_support::CupsServer;
using Clock = std::chrono::steady_clock;

// Marks that the job has reached it (the file its device URI names), and
// stays, as a printer that takes its time.
constexpr const char* kMarkingBackend =
    "#!/bin/sh\n[ $# -eq 0 ] && exit 0\ntouch \"${DEVICE_URI#*:}\"\nexec sleep 3600\n";
// Fails as a printer that cannot be reached: the failure status.
constexpr const char* kFailingBackend =
    "#!/bin/sh\n[ $# -eq 0 ] && exit 0\necho 'ERROR: no answer from the printer' >&2\nexit 1\n";
// Reports a message that holds a terminal escape, and stays.
constexpr const char* kEscapingBackend =
    "#!/bin/sh\n[ $# -eq 0 ] && exit 0\nprintf 'STATE: +media-empty\\nINFO: Out of \\033[31mpaper\\n' >&2\n"
    "exec sleep 3600\n";

// Waits (bounded) until the backend has marked that the job reached it.
bool Reached(const std::string& mark) {
  const auto give_up = Clock::now() + std::chrono::seconds(10);
  while (!std::filesystem::exists(mark)) {
    if (Clock::now() >= give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Runs --send to the queue while `during` acts once the job is at the
// backend (when it is given).
RunResult SendWhile(const CupsServer& server, const std::string& queue, std::vector<std::string> extra,
                    const std::string& mark, const std::function<void()>& during) {
  ProgramRun run;
  run.environment["CUPS_SERVER"] = server.server();
  std::vector<std::string> words = {"--send", "--queue", queue};
  words.insert(words.end(), extra.begin(), extra.end());
  std::thread actor;
  if (during)
    actor = std::thread([&] {
      if (Reached(mark)) during();
    });
  const RunResult result = run.Execute(words);
  if (actor.joinable()) actor.join();
  return result;
}

TEST(CupsEndings, EachEndingIsOneLineWithWhatCupsSaidAndNoJobIsLeft) {
  CupsServer server;
  ASSERT_TRUE(server.Running()) << server.failure();
  ASSERT_TRUE(server.AddBackend("marking", kMarkingBackend));
  ASSERT_TRUE(server.AddBackend("failing", kFailingBackend));
  ASSERT_TRUE(server.AddBackend("escaping", kEscapingBackend));
  const std::string out = server.directory() + "/out/";
  const std::string reason = "paper jam\n\033[31mdmpsetup: FAKE";
  struct Case {
    std::string queue;
    std::string device;
    std::vector<std::string> setup;  // lpadmin options
    std::string disabled;            // the queue is stopped with this reason before the job
    std::vector<std::string> extra;
    std::function<void()> during;
    std::string line;
    std::string or_line = {};  // where the server's timing decides between two true lines
  } cases[] = {
      {"cancelled",
       "marking:" + out + "cancelled",
       {},
       {},
       {"--printer-timeout", "0"},
       [&] { server.RunTool({"/usr/bin/cancel", "cancelled"}); },
       "dmpsetup: CUPS cancelled job 1 on the CUPS queue cancelled (job-canceled-by-user) (error 25, "
       "device fault)\n"},
      {"aborting",
       "failing:/printer",
       {"-o", "printer-error-policy=abort-job"},
       {},
       {"--printer-timeout", "0"},
       {},
       "dmpsetup: CUPS aborted job 2 on the CUPS queue aborting (processing-to-stop-point, 'no answer "
       "from the printer') (error 25, device fault)\n"},
      {"disabled",
       "marking:" + out + "disabled",
       {},
       {},
       {"--printer-timeout", "0"},
       // CUPS stops the job, and the job's end clears the queue's message:
       // whether the message is read before it is cleared is the server's
       // timing.
       [&] { EXPECT_TRUE(server.Disable("disabled", "switched off")) << server.Log(); },
       "dmpsetup: the CUPS queue disabled stopped before it printed job 3 (paused); job 3 was "
       "cancelled (error 24, device timeout; cupsenable disabled starts it)\n",
       "dmpsetup: the CUPS queue disabled stopped before it printed job 3 (paused, 'switched off'); job 3 "
       "was cancelled (error 24, device timeout; cupsenable disabled starts it)\n"},
      {"paused",
       "marking:" + out + "paused",
       {},
       reason,
       {},
       {},
       "dmpsetup: the CUPS queue paused is stopped (paused, 'paper jam'$'\\n\\033''[31mdmpsetup: "
       "FAKE'); nothing was sent (error 24, device timeout; cupsenable paused starts it)\n"},
      {"held",
       "marking:" + out + "held",
       {"-o", "job-hold-until-default=indefinite"},
       {},
       {"--printer-timeout", "1"},
       {},
       "dmpsetup: the CUPS queue held had not printed job 4 (the job is held, "
       "job-hold-until-specified) within 1 s; job 4 was cancelled (error 24, device timeout; "
       "--printer-timeout SECONDS waits longer, 0 without end)\n"},
      {"escaping",
       "escaping:/printer",
       {},
       {},
       {"--printer-timeout", "1"},
       {},
       "dmpsetup: the CUPS queue escaping had not printed job 5 (the job is processing, job-printing, "
       "media-empty, 'Out of '$'\\033''[31mpaper') within 1 s; job 5 was cancelled (error 24, "
       "device timeout; is the printer on line, with paper? --printer-timeout SECONDS waits longer, 0 "
       "without end)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queue);
    ASSERT_TRUE(server.AddQueue(c.queue, c.device)) << server.Log();
    if (!c.setup.empty()) {
      std::vector<std::string> lpadmin = {"/usr/sbin/lpadmin", "-p", c.queue};
      lpadmin.insert(lpadmin.end(), c.setup.begin(), c.setup.end());
      ASSERT_TRUE(server.RunTool(lpadmin)) << server.Log();
    }
    if (!c.disabled.empty()) {
      ASSERT_TRUE(server.Disable(c.queue, c.disabled)) << server.Log();
    }
    const RunResult result = SendWhile(server, c.queue, c.extra, out + c.queue, c.during);
    EXPECT_EQ(result.status, 1);
    if (c.or_line.empty() || result.err != c.or_line) {
      EXPECT_EQ(result.err, c.line);
    }
    EXPECT_TRUE(server.UnfinishedJobs(c.queue).empty()) << "a job was left in " << c.queue;
  }
}

// The server goes in the middle of a job: error 68 soon after, with or
// without a deadline, naming the job that may still print. A server that
// takes the connection and never answers is named when the deadline passes.
TEST(CupsEndings, AServerThatGoesOrNeverAnswersIsNamed) {
  ProgramRun silent_place;
  const testing_support::SilentServer silent(silent_place.Path("silent.sock").string());
  ASSERT_TRUE(silent.listening());
  const std::string gone =
      "dmpsetup: the CUPS server at SERVER went away (no server answers) before job 1 was done on the "
      "CUPS queue dmp; job 1 may still print when the server is back (error 68, device unavailable; "
      "lpstat -o shows it, cancel 1 removes it)\n";
  const struct {
    std::vector<std::string> extra;
    bool silent;
    std::string line;  // SERVER stands for the server's socket
  } cases[] = {
      {{"--printer-timeout", "0"}, false, gone},
      {{"--printer-timeout", "20"}, false, gone},
      {{"--printer-timeout", "1"},
       true,
       "dmpsetup: the CUPS server at SERVER had not answered about the CUPS queue dmp within 1 s (error 24, "
       "device timeout; is the CUPS server (cupsd) running? CUPS_SERVER names another server; "
       "--printer-timeout "
       "SECONDS waits longer, 0 without end)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra[1] + (c.silent ? " silent" : ""));
    ProgramRun run;
    std::string line = c.line;
    Clock::time_point stopped{};
    RunResult result;
    if (c.silent) {
      line.replace(line.find("SERVER"), 6, silent.path());
      run.environment["CUPS_SERVER"] = silent.path();
      std::vector<std::string> words = {"--send", "--queue", "dmp"};
      words.insert(words.end(), c.extra.begin(), c.extra.end());
      result = run.Execute(words);
    } else {
      CupsServer server;
      ASSERT_TRUE(server.Running()) << server.failure();
      ASSERT_TRUE(server.AddBackend("marking", kMarkingBackend));
      const std::string mark = server.directory() + "/out/dmp";
      ASSERT_TRUE(server.AddQueue("dmp", "marking:" + mark)) << server.Log();
      line.replace(line.find("SERVER"), 6, server.server());
      result = SendWhile(server, "dmp", c.extra, mark, [&] {
        server.Stop();
        stopped = Clock::now();
      });
      // Noticed within the reconnect's grace of a second and the pause
      // between checks; the bound is generous for a loaded machine.
      EXPECT_LT(Clock::now() - stopped, std::chrono::seconds(6));
    }
    EXPECT_EQ(result.status, 1);
    // How the loss showed (the connection broken, or no server to
    // reconnect to) is the moment's: the words in its parentheses may differ.
    const std::string went = "went away (";
    const auto masked = [&went](std::string text) {
      if (const size_t at = text.find(went); at != std::string::npos)
        text.erase(at + went.size(), text.find(')', at) - at - went.size());
      return text;
    };
    EXPECT_EQ(masked(result.err), masked(line)) << result.err;
  }
}

// The follow backs off: over ten seconds of a job that waits, the job is
// asked about a dozen times, not a hundred.
TEST(CupsEndings, TheFollowAsksLessAndLessOften) {
  CupsServer server;
  ASSERT_TRUE(server.Running()) << server.failure();
  ASSERT_TRUE(server.AddBackend("marking", kMarkingBackend));
  ASSERT_TRUE(server.AddQueue("dmp", "marking:" + server.directory() + "/out/dmp")) << server.Log();
  const RunResult result = SendWhile(server, "dmp", {"--printer-timeout", "10"}, {}, {});
  EXPECT_EQ(result.status, 1) << result.err;
  const int asked = server.CountRequests("Get-Job-Attributes");
  EXPECT_GE(asked, 5) << server.Log();
  EXPECT_LE(asked, 20);
  EXPECT_TRUE(server.UnfinishedJobs("dmp").empty());
}

}  // namespace
