// What a printer command starts never outlives the run, also what leaves
// the command's process group or session, however the run ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/app/ProgramRun.h"

namespace {

using app_tests::kProgramInCommand;
using app_tests::ProgramRun;
using app_tests::RunResult;

TEST(CommandDescendants, NoneIsLeftHoweverTheRunEnds) {
  // Each way out of the command's group or session starts a process that
  // writes its pid and sleeps.
  const struct {
    const char* name;
    const char* start;  // %s: the sleeper
  } escapes[] = {
      {"setsid", "setsid %s &"},
      {"a job of a shell with job control", "bash -c 'set -m; %s & wait' &"},
      {"a double fork", "(%s &);"},
      {"nohup", "nohup %s >/dev/null 2>&1 &"},
  };
  const struct {
    const char* name;
    const char* then;  // after the escape has started
    std::vector<std::string> options;
    int status;  // -1: killed
  } endings[] = {
      {"the bytes taken", "cat >/dev/null", {}, 0},
      {"the deadline", "exec sleep 100", {"--printer-timeout", "1"}, 1},
      {"a termination signal", "kill -TERM PROGRAM; exec sleep 100", {}, 143},
      {"SIGKILL of the program", "kill -KILL PROGRAM; exec sleep 100", {}, -1},
      {"a crash of the program", "kill -SEGV PROGRAM; exec sleep 100", {}, -1},
  };
  for (const auto& ending : endings) {
    for (const auto& escape : escapes) {
      SCOPED_TRACE(std::string(escape.name) + ", ended by " + ending.name);
      ProgramRun run;
      // A crash is the kernel's to deliver, not the sanitizer's to report.
      const char* asan = std::getenv("ASAN_OPTIONS");
      run.environment["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":handle_segv=0";
      const std::string pids = run.Path("pids").string();
      const std::string sleeper = "sh -c \"echo \\$\\$ >> '" + pids + "'; exec sleep 100\"";
      std::string start = escape.start;
      start.replace(start.find("%s"), 2, sleeper);
      std::string then = ending.then;
      if (const size_t at = then.find("PROGRAM"); at != std::string::npos)
        then.replace(at, 7, kProgramInCommand);
      std::vector<std::string> arguments = {
          "--send", "--printer", "|" + start + " until [ -s '" + pids + "' ]; do sleep 0.01; done; " + then};
      arguments.insert(arguments.end(), ending.options.begin(), ending.options.end());
      const RunResult result = run.Execute(arguments);
      EXPECT_EQ(result.status, ending.status) << result.err;
      const std::vector<int> left = app_tests::StillRunning(pids);
      EXPECT_TRUE(left.empty()) << left.size() << " left, the first " << left.front();
      for (const int pid : left) kill(pid, SIGKILL);
    }
  }
}

}  // namespace
