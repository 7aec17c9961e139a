// What a printer port says of the printer: the status lines the parallel
// port driver (lp) and the USB printer driver (usblp) give through
// LPGETSTATUS, in the parallel port's layout.
#include <linux/lp.h>
#include <sys/ioctl.h>

#include "platform/printer/PrinterWait.h"

namespace platform::printer {

std::string PortStatusProblem(int status) {
  std::string problem;
  const auto add = [&problem](const char* what) {
    problem += (problem.empty() ? "" : ", ") + std::string(what);
  };
  if (status & LP_POUTPA) add("out of paper");
  if (!(status & LP_PSELECD)) add("off line");
  // A printer out of paper or off line raises its error line too; alone it
  // is some other fault.
  if (problem.empty() && !(status & LP_PERRORP)) add("printer error");
  return problem;
}

std::string PortProblem(int fd) {
  int status = 0;
  if (ioctl(fd, LPGETSTATUS, &status) != 0) return {};
  return PortStatusProblem(status);
}

}  // namespace platform::printer
