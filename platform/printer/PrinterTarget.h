// The printer of the platform: where the printer bytes go.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/Platform.h"

namespace platform::printer {

// Where the printer bytes go: a device or file path (appended to), "-" (a
// descriptor, standard output by default), "|COMMAND" run through
// /bin/sh -c, or a CUPS queue (a raw job through libcups, followed until it
// is completed, and cancelled when it is given up on).
// Opened for each Write, which never waits past its deadline: devices and
// FIFOs are opened and written without blocking, a command gets its bytes
// through a pipe written the same way and is waited for with the same
// deadline, and a command still running at the end is ended, its whole
// process group. Each failure is told on standard error, one line naming
// the target, the host's reason and the error number.
struct PrinterSettings {
  int timeout_ms = 10000;  // from the start of a Write; 0: no deadline
  PrinterWaiter* waiter = nullptr;
  int standard_output = 1;  // where "-" writes
};

class PrinterTarget final : public Printer {
 public:
  using Settings = PrinterSettings;
  explicit PrinterTarget(std::string target, Settings settings = {});
  static PrinterTarget Queue(const std::string& name, Settings settings = {});
  int Write(std::span<const uint8_t> bytes) override;

 private:
  PrinterTarget(std::string target, std::string queue, Settings settings);
  std::string target_;
  std::string queue_;  // non-empty: the CUPS queue
  Settings settings_;
};

}  // namespace platform::printer
