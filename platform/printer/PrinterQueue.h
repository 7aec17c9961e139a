// A CUPS queue as a printer target, through libcups.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/printer/PrinterWait.h"

namespace platform::printer {

// Sends the bytes as one raw job to the queue of the CUPS server the
// environment names (CUPS_SERVER, else the system's), and follows the job
// until it is completed, the queue stops or the deadline passes. A job
// given up on is cancelled; a termination signal is rethrown after that,
// with a line on standard error that names the job.
Attempt SendToQueue(const std::string& name, std::span<const uint8_t> bytes, PrinterDeadline& deadline);

}  // namespace platform::printer
