// The printers this machine has: the USB printer devices and parallel
// printer ports in /dev and /sys, and the queues of the CUPS server.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform::printer {

enum class PrinterKind { kUsbDevice, kParallelPort, kCupsQueue };

struct PrinterCandidate {
  PrinterKind kind = PrinterKind::kUsbDevice;
  std::string name{};  // the device's path, or the queue's name
  // A device: whether this user may write to it; when not, the group whose
  // members may (empty when its group may not either).
  bool writable = false;
  std::string group{};
  // The printer's own identification: the IEEE 1284 device ID of a USB
  // printer, a queue's printer-make-and-model; empty when there is none.
  std::string identification{};
  // A queue: its device-uri, whether it takes jobs, and whether it sends
  // the bytes unchanged (no driver) to a printer port of this machine.
  std::string device_uri{};
  bool accepting = false;
  bool raw = false;
  bool local_port = false;
  // A queue: whether it is stopped (paused), its state message, and the
  // host of a queue that sends to another machine (empty for this one).
  bool stopped = false;
  std::string state_message{};
  std::string remote_host{};
};

// The USB printer devices (/dev/usb/lp*) and the parallel printer devices
// (/dev/lp*) whose port the lp driver has (/sys/class/printer/lpN), in
// name order, with `root` standing for "/".
std::vector<PrinterCandidate> FindPrinterDevices(const std::filesystem::path& root);

// The CUPS server's queues. A server that is not running, or does not
// answer within about a second, gives no queues and a problem that says so;
// one that is still listing at that time gives the queues read so far and
// a problem that says the listing was cut short.
struct CupsQueues {
  std::vector<PrinterCandidate> queues;
  std::string problem;  // empty when the server answered
};
CupsQueues ListCupsQueues();

}  // namespace platform::printer
