// The status lines of a printer port (LPGETSTATUS) as the user reads them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/lp.h>
#include <unistd.h>

#include "platform/printer/PrinterWait.h"

namespace {

using platform::printer::PortProblem;
using platform::printer::PortStatusProblem;

TEST(PrinterPortStatus, EachLineNamesItsProblem) {
  // The parallel port's lines: paper out and selected are active high, the
  // error line active low; busy and acknowledge say nothing of a problem.
  const int ready = LP_PSELECD | LP_PERRORP;
  const struct {
    int status;
    const char* problem;
  } cases[] = {
      {ready, ""},
      {ready | LP_PBUSY | LP_PACK, ""},
      {ready | LP_POUTPA, "out of paper"},
      {LP_PERRORP, "off line"},
      {0, "off line"},
      {LP_POUTPA, "out of paper, off line"},
      {LP_PSELECD | LP_POUTPA, "out of paper"},
      {LP_PSELECD, "printer error"},
      {LP_PSELECD | LP_PBUSY, "printer error"},
  };
  for (const auto& c : cases) EXPECT_EQ(PortStatusProblem(c.status), c.problem) << "status " << c.status;
}

TEST(PrinterPortStatus, ADeviceThatIsNoPrinterPortReportsNothing) {
  for (const char* device : {"/dev/null", "/dev/zero"}) {
    const int fd = open(device, O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << device;
    EXPECT_EQ(PortProblem(fd), "") << device;
    close(fd);
  }
}

}  // namespace
