// The order that decides where GO sends, and the listing of the printers
// found.
#include <algorithm>

#include "app/PrinterChoice.h"
#include "platform/QuotedName.h"

namespace dmpsetup {
namespace {

using platform::Quoted;
using platform::printer::CupsQueues;
using platform::printer::PrinterCandidate;
using platform::printer::PrinterKind;

constexpr std::string_view kQueuePrefix = "queue:";
constexpr std::string_view kDefaultTarget = "/dev/lp0";
// What CUPS accepts in a queue's name.
constexpr size_t kMaxQueueName = 127;

// A queue GO may send to on its own: the bytes reach a printer of this
// machine unchanged.
bool RawLocalQueue(const PrinterCandidate& queue) { return queue.raw && queue.local_port; }

std::string Counted(size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// The only candidate that passes `test`, if there is exactly one; else how
// many there are (0 or more than one).
template <class Test>
std::pair<const PrinterCandidate*, size_t> Only(const std::vector<PrinterCandidate>& candidates, Test test) {
  const PrinterCandidate* only = nullptr;
  size_t count = 0;
  for (const PrinterCandidate& candidate : candidates)
    if (test(candidate)) {
      only = &candidate;
      ++count;
    }
  return {count == 1 ? only : nullptr, count};
}

// The printer found on this machine, or the default and why nothing was.
PrinterChoice FoundPrinter(const PrinterSources& sources) {
  const std::vector<PrinterCandidate> devices = sources.devices ? sources.devices() : std::vector<PrinterCandidate>{};
  const auto [usb, usb_count] =
      Only(devices, [](const PrinterCandidate& c) { return c.kind == PrinterKind::kUsbDevice; });
  if (usb) return {usb->name, {}, "the only USB printer device"};
  const auto [port, port_count] =
      Only(devices, [](const PrinterCandidate& c) { return c.kind == PrinterKind::kParallelPort; });
  if (port) return {port->name, {}, "the only parallel printer port"};
  const CupsQueues cups = sources.queues ? sources.queues() : CupsQueues{};
  const auto [queue, queue_count] = Only(cups.queues, RawLocalQueue);
  if (queue) return {{}, queue->name, "the only raw CUPS queue to a printer port of this machine"};
  std::string why;
  if (usb_count + port_count + queue_count == 0) {
    why = "no printer was found on this machine";
  } else {
    why = "no single printer was found (" + Counted(usb_count, "USB printer device", "USB printer devices") +
          ", " + Counted(port_count, "parallel printer port", "parallel printer ports") + ", " +
          Counted(queue_count, "raw CUPS queue", "raw CUPS queues") +
          " to a printer port); choose one with --save-printer";
  }
  return {std::string(kDefaultTarget), {}, "the default: " + why};
}

std::string_view KindName(PrinterKind kind) {
  switch (kind) {
    case PrinterKind::kUsbDevice:
      return "USB device";
    case PrinterKind::kParallelPort:
      return "parallel port";
    case PrinterKind::kCupsQueue:
      break;
  }
  return "CUPS queue";
}

std::string DeviceLine(const PrinterCandidate& device) {
  std::string line = std::string(KindName(device.kind)) + " " + Quoted(device.name) + ": ";
  if (device.writable)
    line += "writable";
  else if (!device.group.empty())
    line += "not writable by this user: join the group " + Quoted(device.group);
  else
    line += "not writable by this user, nor by its group";
  if (!device.identification.empty()) line += "; IEEE 1284 ID " + Quoted(device.identification);
  return line;
}

std::string QueueLine(const PrinterCandidate& queue) {
  std::string line = std::string(KindName(queue.kind)) + " " + Quoted(queue.name) + ": ";
  line += queue.accepting ? "accepts jobs" : "rejects jobs";
  if (RawLocalQueue(queue))
    line += ", raw, to a printer port of this machine";
  else if (!queue.raw)
    line += ", through a driver: never chosen on its own";
  else
    line += ", raw, to no printer port of this machine: never chosen on its own";
  line += "; make and model " + (queue.identification.empty() ? "unknown" : Quoted(queue.identification));
  line += "; device " + (queue.device_uri.empty() ? "unknown" : Quoted(queue.device_uri));
  return line;
}

}  // namespace

std::string PrinterChoice::Shown() const {
  return queue.empty() ? Quoted(printer) : "the CUPS queue " + Quoted(queue);
}

PrinterChoice TargetOfSetting(const std::string& value) {
  if (value.starts_with(kQueuePrefix)) return {{}, value.substr(kQueuePrefix.size()), {}};
  return {value, {}, {}};
}

std::string AsSetting(const std::string& value) {
  if (value.empty() || value == "-" || value.starts_with('/') || value.starts_with('|') ||
      value.starts_with(kQueuePrefix))
    return value;
  return std::filesystem::absolute(value).lexically_normal().string();
}

std::string SettingValueProblem(std::string_view value) {
  if (value.empty()) return "the value is empty";
  if (std::any_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
    return "the value holds a control character";
  if (value.front() == ' ' || value.back() == ' ') return "the value begins or ends with a blank";
  if (value.find(" #") != std::string_view::npos) return "a blank before '#' would start a comment";
  if (value.starts_with(kQueuePrefix)) {
    const std::string_view name = value.substr(kQueuePrefix.size());
    if (name.empty()) return "queue: names no queue";
    if (name.size() > kMaxQueueName) return "a CUPS queue's name has at most 127 characters";
    if (name.find_first_of(" /#") != std::string_view::npos)
      return "a CUPS queue's name has no space, '/' or '#'";
    return {};
  }
  if (value.starts_with('|')) return NamesNoCommand(value) ? "| names no command" : "";
  if (value == "-" || value.starts_with('/')) return {};
  return "a path must be absolute (a device such as /dev/usb/lp0, or a file)";
}

PrinterChoice ChoosePrinter(const CommandLine& command_line, const PrinterSources& sources) {
  if (!command_line.queue.empty()) return {{}, command_line.queue, "given with --queue"};
  if (!command_line.printer.empty()) return {command_line.printer, {}, "given with --printer"};
  if (sources.environment_value && *sources.environment_value) {
    CheckPrinterTarget("DMPSETUP_PRINTER", sources.environment_value);
    return {sources.environment_value, {}, "given in DMPSETUP_PRINTER"};
  }
  if (sources.saved) {
    if (const std::optional<SavedPrinter> saved = sources.saved()) {
      PrinterChoice choice = TargetOfSetting(saved->value);
      choice.reason = "saved in " + Quoted(saved->file.string());
      return choice;
    }
  }
  return FoundPrinter(sources);
}

std::string PrinterListing(const std::vector<PrinterCandidate>& devices, const CupsQueues& cups,
                           const PrinterChoice& choice) {
  std::string text;
  for (const PrinterCandidate& device : devices) text += DeviceLine(device) + "\n";
  if (devices.empty()) text += "no USB printer device and no parallel printer port on this machine\n";
  for (const PrinterCandidate& queue : cups.queues) text += QueueLine(queue) + "\n";
  if (!cups.problem.empty())
    text += cups.problem + ": no CUPS queues listed\n";
  else if (cups.queues.empty())
    text += "the CUPS server has no queues\n";
  return text + "GO sends to " + choice.Shown() + ": " + choice.reason + "\n";
}

}  // namespace dmpsetup
