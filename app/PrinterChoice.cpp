// The order that decides where GO sends, and the listing of the printers
// found.
#include <algorithm>
#include <cctype>

#include "app/PrinterChoice.h"
#include "platform/QuotedName.h"

namespace dmpsetup {
namespace {

using platform::Quoted;
using platform::printer::CupsQueues;
using platform::printer::PrinterCandidate;
using platform::printer::PrinterKind;

// Marks a setting as a queue. AsSetting and SettingOfCandidate write it and TargetOfSetting strips
// it, so a change here also changes how values saved earlier are read.
constexpr std::string_view kQueuePrefix = "queue:";
constexpr std::string_view kDefaultTarget = "/dev/lp0";
// What CUPS accepts in a queue's name.
constexpr size_t kMaxQueueName = 127;

// A queue GO may send to on its own: the bytes reach a printer of this
// machine unchanged.
bool RawLocalQueue(const PrinterCandidate& queue) { return queue.raw && queue.local_port; }

std::string Counted(size_t count, std::string_view one, std::string_view many) {
  // Only 1 takes the singular: a count of 0 gives "0 USB printer devices".
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// The only candidate that passes `test`, if there is exactly one; else how
// many there are (0 or more than one).
template <class Test>
std::pair<const PrinterCandidate*, size_t> Only(const std::vector<PrinterCandidate>& candidates, Test test) {
  // Holds the latest match, and the count decides whether it is returned: two matches give null
  // and 2. The pointer leads into `candidates`, which must outlive the result.
  const PrinterCandidate* only = nullptr;
  size_t count = 0;
  for (const PrinterCandidate& candidate : candidates)
    if (test(candidate)) {
      only = &candidate;
      ++count;
    }
  return {count == 1 ? only : nullptr, count};
}

// Why this user cannot write to a device, and what to do about it.
std::string NotWritable(const PrinterCandidate& device) {
  if (!device.group.empty()) return "not writable by this user: join the group " + Quoted(device.group);
  return "not writable by this user, nor by its group";
}

// The printer found on this machine, or the default and why nothing was.
// The one device found wins, unless this user cannot write to it and a
// single raw CUPS queue can reach the printer in its place.
PrinterChoice FoundPrinter(const PrinterSources& sources) {
  // Kept in a local because `usb` and `port` point into it. An unset callback counts as finding
  // nothing.
  const std::vector<PrinterCandidate> devices = sources.devices ? sources.devices() : std::vector<PrinterCandidate>{};
  const auto [usb, usb_count] =
      Only(devices, [](const PrinterCandidate& c) { return c.kind == PrinterKind::kUsbDevice; });
  const auto [port, port_count] =
      Only(devices, [](const PrinterCandidate& c) { return c.kind == PrinterKind::kParallelPort; });
  // A single USB device goes before a single port. Two USB devices leave `usb` null, so a lone
  // parallel port is then taken.
  const PrinterCandidate* device = usb ? usb : port;
  const std::string_view device_rule = usb ? "the only USB printer device" : "the only parallel printer port";
  // Returns before the queues are asked for, so CUPS is consulted only when no writable device has
  // settled the matter.
  if (device && device->writable) return {device->name, {}, std::string(device_rule)};
  const CupsQueues cups = sources.queues ? sources.queues() : CupsQueues{};
  const auto [queue, queue_count] = Only(cups.queues, RawLocalQueue);
  constexpr std::string_view kQueueRule = "the only raw CUPS queue to a printer port of this machine";
  if (device && queue)
    return {{},
            queue->name,
            std::string(kQueueRule) + ", since " + std::string(device_rule) + " " + Quoted(device->name) +
                " is " + NotWritable(*device)};
  // This device is not writable, but no single queue can stand in for it, so it remains the choice
  // and goes before the default.
  if (device) return {device->name, {}, std::string(device_rule)};
  if (queue) return {{}, queue->name, std::string(kQueueRule)};
  std::string why;
  // Tells "none at all" from "too many to choose": two USB devices sum to 2 and give false. The
  // flag goes out with the choice.
  const bool nothing = usb_count + port_count + queue_count == 0;
  if (nothing) {
    why = "no printer was found on this machine";
  } else {
    // No count is 1 here, as a single match would have returned above, and at least one of them is
    // 2 or more.
    why = "no single printer was found (" + Counted(usb_count, "USB printer device", "USB printer devices") +
          ", " + Counted(port_count, "parallel printer port", "parallel printer ports") + ", " +
          Counted(queue_count, "raw CUPS queue", "raw CUPS queues") +
          " to a printer port); choose one with --save-printer";
  }
  return {std::string(kDefaultTarget), {}, "the default: " + why, nothing};
}

std::string DeviceLine(const PrinterCandidate& device) {
  std::string line = CandidateName(device) + ": ";
  line += device.writable ? "writable" : NotWritable(device);
  if (!device.identification.empty()) line += "; IEEE 1284 ID " + Quoted(device.identification);
  return line;
}

std::string QueueLine(const PrinterCandidate& queue) {
  const std::string name = Quoted(queue.name);
  std::string line = CandidateName(queue) + ": ";
  line += queue.accepting ? "accepts jobs" : "rejects jobs";
  if (queue.stopped)
    line += ", stopped" + (queue.state_message.empty() ? "" : " (" + Quoted(queue.state_message) + ")");
  // The raw local case is tested first, so that the branches after it can name the condition that
  // failed: a driver, then a remote host, then no local port.
  if (RawLocalQueue(queue))
    line += ", raw, to a printer port of this machine";
  else if (!queue.raw)
    line += ", through a driver: never chosen on its own";
  else if (!queue.remote_host.empty())
    line += ", raw, remote: to the host " + Quoted(queue.remote_host) + ": never chosen on its own";
  else
    line += ", raw, to no printer port of this machine: never chosen on its own";
  line += "; make and model " + (queue.identification.empty() ? "unknown" : Quoted(queue.identification));
  line += "; device " + (queue.device_uri.empty() ? "unknown" : Quoted(queue.device_uri));
  // Two separate tests, since a queue can be stopped and reject jobs at once, and then both
  // commands are shown.
  if (queue.stopped) line += "; cupsenable " + name + " starts it";
  if (!queue.accepting) line += "; cupsaccept " + name + " lets it take jobs";
  return line;
}

}  // namespace

std::string_view KindName(PrinterKind kind) {
  switch (kind) {
    case PrinterKind::kUsbDevice:
      return "USB device";
    case PrinterKind::kParallelPort:
      return "parallel port";
    // Leaves the switch for the shared return below, which also covers a value outside the
    // enumeration.
    case PrinterKind::kCupsQueue:
      break;
  }
  return "CUPS queue";
}

std::string CandidateName(const PrinterCandidate& candidate) {
  return std::string(KindName(candidate.kind)) + " " + Quoted(candidate.name);
}

std::string CandidateLine(const PrinterCandidate& candidate) {
  return candidate.kind == PrinterKind::kCupsQueue ? QueueLine(candidate) : DeviceLine(candidate);
}

std::string PrinterChoice::Shown() const {
  // An empty queue means that the choice is a printer target.
  return queue.empty() ? Quoted(printer) : "the CUPS queue " + Quoted(queue);
}

PrinterChoice TargetOfSetting(const std::string& value) {
  // "queue:office" becomes the queue office; other values are printer targets as they stand. The
  // reason stays empty for the caller to fill in.
  if (value.starts_with(kQueuePrefix)) return {{}, value.substr(kQueuePrefix.size()), {}};
  return {value, {}, {}};
}

std::string SettingOfCandidate(const PrinterCandidate& candidate) {
  // The reverse of TargetOfSetting: a queue gets the prefix, so that it is not read back as a
  // path.
  return candidate.kind == PrinterKind::kCupsQueue ? std::string(kQueuePrefix) + candidate.name : candidate.name;
}

SettingToSave AsSetting(const std::string& value, const std::function<CupsQueues()>& queues) {
  // These forms say what they are and are returned as they stand, without a look at whether the
  // target exists. The empty value, which forgets the saved printer, goes through as well.
  if (value.empty() || value == "-" || value.starts_with('/') || value.starts_with('|') ||
      value.starts_with(kQueuePrefix))
    return {value, {}};
  // A queue's name holds no '/', so a value with one is taken for a path and CUPS is not asked.
  const bool bare = value.find('/') == std::string::npos;
  CupsQueues cups;
  if (bare && queues) {
    cups = queues();
    const auto queue = std::find_if(cups.queues.begin(), cups.queues.end(), [&](const PrinterCandidate& q) {
      // Case is ignored in the search, but the setting takes the queue's own spelling: "office"
      // finds Office and becomes queue:Office. If two names differ only in case, the first listed
      // wins.
      return std::equal(q.name.begin(), q.name.end(), value.begin(), value.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
      });
    });
    if (queue != cups.queues.end()) {
      const std::string setting = std::string(kQueuePrefix) + queue->name;
      return {setting,
              Quoted(value) + " is the CUPS queue " + Quoted(queue->name) + ": saved as " + Quoted(setting)};
    }
  }
  std::error_code error;
  // Links are not followed, so a dangling link counts as existing. So does a path whose lookup
  // fails for a reason other than absence.
  const bool exists =
      std::filesystem::symlink_status(value, error).type() != std::filesystem::file_type::not_found;
  // A leading ./ or ../ marks a path beyond doubt, so it may name a file that is not there yet. A
  // bare word that matches nothing is more likely a slip, and is refused with suggestions.
  if (!exists && !value.starts_with("./") && !value.starts_with("../")) {
    std::string why = "no file or device of that name here";
    if (bare) why += ", nor a CUPS queue";
    if (bare && !cups.problem.empty()) why += " (" + cups.problem + ")";
    why += "; give ";
    // Offers the queue form only if it would pass as a setting: for "my printer" the space rules
    // it out.
    if (bare && SettingValueProblem(std::string(kQueuePrefix) + value).empty())
      why += Quoted(std::string(kQueuePrefix) + value) + " for a CUPS queue, ";
    why += Quoted("/dev/" + value) + " for a device, or " + Quoted("./" + value) + " for a file here";
    throw UsageError("--save-printer " + Quoted(value) + ": " + why);
  }
  // "./out" given in /tmp is saved as /tmp/out, so the setting means the same file from any
  // working directory and meets the demand of SettingValueProblem for an absolute path.
  return {std::filesystem::absolute(value).lexically_normal().string(), {}};
}

// Returns an empty text for a usable value. Tests that hold for each kind of value come first,
// then those of the kind its beginning shows.
std::string SettingValueProblem(std::string_view value) {
  if (value.empty()) return "the value is empty";
  // Without the cast, bytes from 0x80 up would be negative where char is signed, and the letters
  // of a UTF-8 name would count as control characters.
  if (std::any_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
    return "the value holds a control character";
  if (value.front() == ' ' || value.back() == ' ') return "the value begins or ends with a blank";
  // Only the blank and '#' together are refused: "/tmp/a #b" fails, "/tmp/a#b" passes.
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
  // The first source that names a target wins, and later ones are not consulted: with --queue or
  // --printer given, neither the variable nor the saved setting is looked at.
  if (!command_line.queue.empty()) return {{}, command_line.queue, "given with --queue"};
  if (!command_line.printer.empty()) return {command_line.printer, {}, "given with --printer"};
  if (sources.environment_value && *sources.environment_value) {
    // Checked here because the parser sees only --printer; the error then names the variable as
    // the source.
    CheckPrinterTarget("DMPSETUP_PRINTER", sources.environment_value);
    return {sources.environment_value, {}, "given in DMPSETUP_PRINTER"};
  }
  if (sources.saved) {
    if (const std::optional<SavedPrinter> saved = sources.saved()) {
      // Unlike the two sources above, a saved value may name a queue, so it is taken apart first
      // and the reason added after.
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
  // A problem may come together with queues: it then gets a line of its own after them. Only
  // without a problem does an empty list mean that the server has no queues.
  if (!cups.problem.empty())
    text += cups.problem + (cups.queues.empty() ? ": no CUPS queues listed\n" : "\n");
  else if (cups.queues.empty())
    text += "the CUPS server has no queues\n";
  return text + "GO sends to " + choice.Shown() + ": " + choice.reason + "\n";
}

}  // namespace dmpsetup
