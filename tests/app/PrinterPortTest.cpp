// What a printer port says when a write does not go through, through the
// real program: a held terminal stands for the port, and a stand-in gives
// its status lines as the lp and usblp drivers would.
#include <gtest/gtest.h>
#include <linux/lp.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/app/ProgramRun.h"

namespace {

using app_tests::ProgramRun;
using app_tests::RunResult;

TEST(PrinterPort, AWriteThatDoesNotGoThroughNamesWhatThePortReports) {
  // A terminal whose output is stopped holds every write, as a port whose
  // printer is off line does.
  int controller = -1, terminal = -1;
  char name[64] = {};
  ASSERT_EQ(openpty(&controller, &terminal, name, nullptr, nullptr), 0);
  ASSERT_EQ(tcflow(terminal, TCOOFF), 0);
  const std::string port = name;
  const int ready = LP_PSELECD | LP_PERRORP;
  const std::string held = "dmpsetup: " + port + " took 0 of 7 bytes within 1 s";
  const std::string hint =
      " (error 24, device timeout; is the printer on line, with paper? --printer-timeout SECONDS "
      "waits longer, 0 without end)\n";
  const struct {
    std::string status;  // empty: the port gives none
    int exit_status;
    std::string line;
  } cases[] = {
      {"", 1, held + hint},
      {std::to_string(ready), 1, held + hint},
      {std::to_string(LP_PERRORP), 1, held + "; the printer reports: off line" + hint},
      {std::to_string(LP_PSELECD), 1, held + "; the printer reports: printer error" + hint},
      {std::to_string(ready | LP_POUTPA), 1,
       "dmpsetup: the printer at " + port + " reports that it is out of paper (error 27, out of paper)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("status " + c.status);
    ProgramRun run;
    run.environment["LD_PRELOAD"] = PORT_STATUS_STAND_IN;
    // Under the sanitizers the stand-in is loaded after their run-time.
    const char* asan = std::getenv("ASAN_OPTIONS");
    run.environment["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
    run.environment["DMPSETUP_STAND_IN_PORT"] = port;
    if (!c.status.empty()) run.environment["DMPSETUP_STAND_IN_STATUS"] = c.status;
    const RunResult result = run.Execute({"--send", "--printer", port, "--printer-timeout", "1"});
    EXPECT_EQ(result.status, c.exit_status);
    EXPECT_EQ(result.err, c.line);
  }
  close(terminal);
  close(controller);
}

}  // namespace
