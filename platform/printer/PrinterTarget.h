// The printer of the platform: where the printer bytes go.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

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
// A failure as the user can act on it: which trouble, its run-time error
// number (0 for a wait given up) and what the printer path knows beside.
struct PrinterTrouble {
  enum class Kind {
    kUnsaid,  // judged from the failure number
    kNoDevice,
    kNoPermission,
    kOutOfPaper,
    kOffLine,
    kTimedOut,
    kQueueStopped,
    kQueueRejecting,
    kNoQueue,
    kNoServer,
    kCommandFailed,
    kGaveUp,
    kFault,
  };
  Kind kind = Kind::kFault;
  int failure = 0;
  // What the printer reported ("out of paper", "media-empty"), how a
  // command ended ("ended with status 1"); empty when nothing is known.
  std::string detail;
  WaitEnd given_up_by = WaitEnd::kClosed;  // kGaveUp
  int timeout_ms = 0;                      // the deadline the write had
};

// The application's answer to a failure before it surfaces, as a DOS
// critical-error handler answered Retry or Cancel: true sends the same
// bytes again, with a fresh deadline.
class PrinterTroubleHandler {
 public:
  virtual ~PrinterTroubleHandler() = default;
  virtual bool Retry(const PrinterTrouble& trouble) = 0;
};

struct Attempt;

struct PrinterSettings {
  int timeout_ms = 10000;  // from the start of a Write; 0: no deadline
  PrinterWaiter* waiter = nullptr;
  int standard_output = 1;  // where "-" writes
  // Asked before a failure surfaces, or a wait given up with Cancel or Esc;
  // none: it surfaces at once.
  PrinterTroubleHandler* trouble = nullptr;
};

class PrinterTarget final : public Printer {
 public:
  using Settings = PrinterSettings;
  explicit PrinterTarget(std::string target, Settings settings = {});
  static PrinterTarget Queue(const std::string& name, Settings settings = {});
  // Sends; a failure, or a wait given up with Cancel or Esc, goes to the
  // trouble handler first, which may send again. The line on standard
  // error is the one of the failure that surfaces.
  int Write(std::span<const uint8_t> bytes) override;

 private:
  PrinterTarget(std::string target, std::string queue, Settings settings);
  Attempt Once(std::span<const uint8_t> bytes);
  std::string target_;
  std::string queue_;  // non-empty: the CUPS queue
  Settings settings_;
};

}  // namespace platform::printer
