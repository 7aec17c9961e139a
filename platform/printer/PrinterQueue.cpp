// A CUPS queue as a printer target, through libcups: one raw job (created,
// one raw document sent, finished), then followed until CUPS says it is
// completed. Every request waits under the write's deadline: while libcups
// waits for the server it calls back every 20 ms, and the callback serves
// the window and ends the wait at the deadline, when the user gives up or
// when a termination signal arrives. A job given up on is cancelled, so
// that nothing prints later by surprise.
#include "platform/printer/PrinterQueue.h"

#include <cups/cups.h>

#include <algorithm>
#include <iostream>
#include <optional>
#include <vector>

#include "platform/QuotedName.h"
#include "platform/Signals.h"

namespace platform::printer {
namespace {

using Failure = Printer::Failure;
using Outcome = PrinterDeadline::Outcome;

// How often the job and the queue are looked at while the job is not done:
// soon at first (a local queue takes a raw job in milliseconds), then less
// often.
constexpr int kFirstFollowMs = 10;
constexpr int kFollowEveryMs = 100;
// How often libcups hands back while it waits for the server.
constexpr double kServeEverySeconds = 0.02;
// A server that does not answer the connection: at most this long, and
// never past the deadline.
constexpr int kConnectMostMs = 5000;
// The cancel of a job given up on is a request of its own.
constexpr int kCancelWithinMs = 2000;

constexpr const char* kServerHint = "is the CUPS server (cupsd) running? CUPS_SERVER names another server";

// Never a prompt on the terminal: a server that asks for a password refuses.
const char* NoPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

// What CUPS accepts as a queue name; anything else is no queue of its, and
// never becomes part of a request's path.
bool IsQueueName(std::string_view name) {
  if (name.empty() || name.size() > 127) return false;
  return std::ranges::none_of(name, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= ' ' || byte == 0x7f || c == '/' || c == '\\' || c == '#' || c == '?' || c == '\'' ||
           c == '"' || c == '%';
  });
}

// The server as CUPS_SERVER names it: a socket's path, else host:port.
std::string ServerName() {
  const std::string server = cupsServer();
  return server.starts_with('/') ? server : server + ":" + std::to_string(ippPort());
}

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : ", ") + word;
  return text;
}

// What a queue says of itself.
struct QueueState {
  bool found = false;
  int state = IPP_PSTATE_IDLE;
  bool accepting = true;
  std::vector<std::string> reasons;  // printer-state-reasons, without "none"
  std::string message;               // printer-state-message
};

// "media-empty, offline-report" for the window, else the message.
std::string Summary(const QueueState& queue) {
  return queue.reasons.empty() ? queue.message : Joined(queue.reasons);
}

// " (media-empty; \"Out of paper\")" for a line, empty when CUPS says
// nothing; `first` (the job's state) leads when given.
std::string Why(const QueueState& queue, std::string_view first = {}) {
  std::string why(first);
  if (!queue.reasons.empty()) why += (why.empty() ? "" : "; ") + Joined(queue.reasons);
  if (!queue.message.empty()) why += (why.empty() ? "\"" : "; \"") + queue.message + "\"";
  return why.empty() ? why : " (" + why + ")";
}

std::vector<std::string> Strings(ipp_t* response, const char* name) {
  std::vector<std::string> values;
  ipp_attribute_t* attribute = ippFindAttribute(response, name, IPP_TAG_ZERO);
  for (int i = 0; attribute && i < ippGetCount(attribute); ++i)
    if (const char* value = ippGetString(attribute, i, nullptr); value && std::string_view(value) != "none")
      values.emplace_back(value);
  return values;
}

// What a job not yet done is doing, as the line says it.
std::string_view JobStateName(int state) {
  switch (state) {
    case IPP_JSTATE_PENDING:
      return "the job is pending";
    case IPP_JSTATE_HELD:
      return "the job is held";
    case IPP_JSTATE_PROCESSING:
      return "the job is processing";
    case IPP_JSTATE_STOPPED:
      return "the job is stopped";
    default:
      return {};
  }
}

// One raw job on one queue, from the connection to the end of the follow.
class QueueJob {
 public:
  QueueJob(const std::string& name, PrinterDeadline& deadline)
      : name_(name), target_("the CUPS queue " + Quoted(name)), deadline_(deadline) {}
  ~QueueJob() {
    if (http_) httpClose(http_);
  }
  QueueJob(const QueueJob&) = delete;
  QueueJob& operator=(const QueueJob&) = delete;

  Attempt Send(std::span<const uint8_t> bytes);
  // Cancels the job when one was created and is not done; what the line
  // of the end adds about it.
  std::string CancelJob();
  // What the line of the end adds about a job that was created and is done.
  std::string Taken() const { return completed_ ? "; job " + std::to_string(job_) + " had been printed" : ""; }
  const std::string& target() const { return target_; }

 private:
  // libcups's callback while it waits: 1 to go on waiting.
  static int KeepWaiting(http_t*, void* data);
  // The attempt when a wait under libcups ended it (deadline, the user);
  // rethrows the termination signal that ended it.
  std::optional<Attempt> WaitEnded(std::string_view doing);
  Attempt GaveUp(Outcome outcome, std::string_view doing);
  bool Connect(Attempt& attempt);
  // Sends a request to the server; the response (null on failure).
  ipp_t* Request(ipp_t* request);
  QueueState Queue();
  // The job's state (0 when the server did not say).
  int JobState();
  std::vector<std::string> QueueNames();
  Attempt Missing();
  Attempt Refused(std::string_view doing);
  Attempt Follow();

  std::string name_;
  std::string target_;
  PrinterDeadline& deadline_;
  http_t* http_ = nullptr;
  int job_ = 0;
  bool done_ = false;  // the job needs no cancel
  bool completed_ = false;
  Outcome waited_ = Outcome::kPaused;
  std::optional<Interrupted> interrupted_;
};

int QueueJob::KeepWaiting(http_t*, void* data) {
  auto& job = *static_cast<QueueJob*>(data);
  // No exception may cross libcups: a signal is kept for after the request.
  try {
    job.waited_ = job.deadline_.Wait({}, 0);
  } catch (const Interrupted& interrupted) {
    job.interrupted_ = interrupted;
    return 0;
  }
  return job.waited_ == Outcome::kPaused ? 1 : 0;
}

std::optional<Attempt> QueueJob::WaitEnded(std::string_view doing) {
  // A signal counts also when the server answered before libcups waited.
  if (interrupted_) throw *interrupted_;
  ThrowIfInterrupted();
  if (waited_ == Outcome::kTimedOut || waited_ == Outcome::kAbandoned) return GaveUp(waited_, doing);
  return std::nullopt;
}

Attempt QueueJob::GaveUp(Outcome outcome, std::string_view doing) {
  const std::string cancelled = CancelJob();
  if (outcome == Outcome::kAbandoned) return Abandoned(target_, cancelled);
  return TimedOut(
      target_ + " " + std::string(doing) + " within " + Seconds(deadline_.TimeoutMs()) + cancelled, true);
}

std::string QueueJob::CancelJob() {
  if (job_ <= 0 || done_) return {};
  done_ = true;
  const std::string job = "job " + std::to_string(job_);
  // A connection of its own: the wait that ended may have left the other
  // one in the middle of a request.
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              kCancelWithinMs, nullptr);
  if (!http) return "; " + job + " could not be cancelled: " + cupsLastErrorString();
  httpSetTimeout(http, kCancelWithinMs / 1000.0, nullptr, nullptr);
  const ipp_status_t status = cupsCancelJob2(http, name_.c_str(), job_, 0);
  httpClose(http);
  // Not possible: the job is done, printed by now.
  if (status == IPP_STATUS_ERROR_NOT_POSSIBLE) return "; " + job + " had been printed";
  if (status != IPP_STATUS_OK) return "; " + job + " could not be cancelled: " + cupsLastErrorString();
  return "; " + job + " was cancelled";
}

bool QueueJob::Connect(Attempt& attempt) {
  const int left = deadline_.LeftMs();
  http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                       left < 0 ? kConnectMostMs : std::min(left, kConnectMostMs), nullptr);
  if (!http_) {
    // libcups's own words for a failed connection are always "Host is down".
    attempt =
        Failed(Failure::kDeviceUnavailable,
               "cannot send to " + target_ + ": no CUPS server answers at " + ServerName(), kServerHint);
    return false;
  }
  httpSetTimeout(http_, kServeEverySeconds, KeepWaiting, this);
  return true;
}

ipp_t* QueueJob::Request(ipp_t* request) {
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  return cupsDoRequest(http_, request, "/");
}

QueueState QueueJob::Queue() {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                   "/printers/%s", name_.c_str());
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  static const char* const kWanted[] = {"printer-state", "printer-state-reasons", "printer-state-message",
                                        "printer-is-accepting-jobs"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", std::size(kWanted),
                nullptr, kWanted);
  QueueState queue;
  ipp_t* response = Request(request);
  if (response && cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE) {
    queue.found = true;
    if (ipp_attribute_t* state = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
      queue.state = ippGetInteger(state, 0);
    if (ipp_attribute_t* accepting = ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
      queue.accepting = ippGetBoolean(accepting, 0) != 0;
    queue.reasons = Strings(response, "printer-state-reasons");
    if (const std::vector<std::string> message = Strings(response, "printer-state-message"); !message.empty())
      queue.message = message.front();
  }
  ippDelete(response);
  return queue;
}

// A job the server no longer knows has left the queue done: a server that
// keeps no job history forgets a job once it is completed.
int QueueJob::JobState() {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/jobs/%d",
                   job_);
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-state");
  ipp_t* response = Request(request);
  int state = cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND ? IPP_JSTATE_COMPLETED : 0;
  if (ipp_attribute_t* found = ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
    state = ippGetInteger(found, 0);
  ippDelete(response);
  return state;
}

std::vector<std::string> QueueJob::QueueNames() {
  ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
  ipp_t* response = Request(request);
  std::vector<std::string> names;
  for (ipp_attribute_t* attribute = ippFirstAttribute(response); attribute;
       attribute = ippNextAttribute(response))
    if (const char* name = ippGetName(attribute); name && std::string_view(name) == "printer-name")
      names.emplace_back(ippGetString(attribute, 0, nullptr));
  ippDelete(response);
  std::ranges::sort(names);
  return names;
}

Attempt QueueJob::Missing() {
  const std::vector<std::string> names = QueueNames();
  if (auto ended = WaitEnded("had not listed its queues")) return *ended;
  return Failed(Failure::kDeviceUnavailable,
                "cannot send to " + target_ + ": the CUPS server at " + cupsServer() +
                    " has no such queue; " +
                    (names.empty() ? "it has no queues" : "its queues are " + Joined(names)),
                "lpstat -v lists them with their devices");
}

// A request the server answered with a refusal.
Attempt QueueJob::Refused(std::string_view doing) {
  const ipp_status_t status = cupsLastError();
  const std::string why = cupsLastErrorString();
  if (auto ended = WaitEnded("had not answered about " + std::string(doing))) return *ended;
  if (status == IPP_STATUS_ERROR_NOT_FOUND) return Missing();
  const std::string cancelled = CancelJob();
  const std::string what = "CUPS refused " + std::string(doing) + " on " + target_ + ": " + why + cancelled;
  if (status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS)
    return Failed(Failure::kDeviceTimeout, what, "cupsaccept " + name_ + " lets it take jobs");
  if (status == IPP_STATUS_ERROR_FORBIDDEN || status == IPP_STATUS_ERROR_NOT_AUTHORIZED ||
      status == IPP_STATUS_ERROR_NOT_AUTHENTICATED)
    return Failed(Failure::kPermissionDenied, what);
  if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL)
    return Failed(Failure::kDeviceUnavailable, what, kServerHint);
  return Failed(Failure::kDeviceFault, what);
}

Attempt QueueJob::Send(std::span<const uint8_t> bytes) {
  cupsSetPasswordCB2(NoPassword, nullptr);
  Attempt attempt;
  if (!Connect(attempt)) return attempt;
  if (!IsQueueName(name_)) return Missing();
  const QueueState queue = Queue();
  if (!queue.found) return Refused("the queue");
  if (!queue.accepting)
    return Failed(Failure::kDeviceTimeout, target_ + " rejects jobs" + Why(queue) + "; nothing was sent",
                  "cupsaccept " + name_ + " lets it take jobs");
  if (queue.state == IPP_PSTATE_STOPPED)
    return Failed(Failure::kDeviceTimeout, target_ + " is stopped" + Why(queue) + "; nothing was sent",
                  "cupsenable " + name_ + " starts it");

  // Nothing is sent once a signal has come.
  ThrowIfInterrupted();
  job_ = cupsCreateJob(http_, name_.c_str(), "dmpsetup", 0, nullptr);
  if (job_ <= 0) return Refused("the job");
  const auto length = bytes.size();
  if (cupsStartDocument(http_, name_.c_str(), job_, "dmpsetup", CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE ||
      cupsWriteRequestData(http_, reinterpret_cast<const char*>(bytes.data()), length) !=
          HTTP_STATUS_CONTINUE) {
    // The document's request is left open: finishing it reads the answer.
    cupsFinishDocument(http_, name_.c_str());
    return Refused("the document");
  }
  if (cupsFinishDocument(http_, name_.c_str()) > IPP_STATUS_OK_EVENTS_COMPLETE)
    return Refused("the document");
  return Follow();
}

Attempt QueueJob::Follow() {
  const std::string job = "job " + std::to_string(job_);
  for (int pause = kFirstFollowMs;; pause = std::min(2 * pause, kFollowEveryMs)) {
    const int state = JobState();
    if (auto ended = WaitEnded("had not printed " + job)) return *ended;
    if (state == IPP_JSTATE_COMPLETED) {
      done_ = completed_ = true;
      return {};
    }
    if (state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_ABORTED) {
      done_ = true;
      return Failed(Failure::kDeviceFault,
                    target_ + ": CUPS " + (state == IPP_JSTATE_CANCELED ? "cancelled " : "aborted ") + job);
    }
    const QueueState queue = Queue();
    if (auto ended = WaitEnded("had not printed " + job)) return *ended;
    deadline_.Report(Summary(queue));
    if (queue.state == IPP_PSTATE_STOPPED) {
      const std::string cancelled = CancelJob();
      return Failed(Failure::kDeviceTimeout,
                    target_ + " stopped before it printed " + job + Why(queue) + cancelled,
                    "cupsenable " + name_ + " starts it");
    }
    const Outcome outcome = deadline_.Wait({}, pause);
    if (outcome == Outcome::kTimedOut || outcome == Outcome::kAbandoned)
      return GaveUp(outcome, "had not printed " + job + Why(queue, JobStateName(state)));
  }
}

}  // namespace

Attempt SendToQueue(const std::string& name, std::span<const uint8_t> bytes, PrinterDeadline& deadline) {
  QueueJob job(name, deadline);
  try {
    Attempt attempt = job.Send(bytes);
    // A signal that no wait met (a job done at once) ends the run too.
    ThrowIfInterrupted();
    return attempt;
  } catch (const Interrupted& interrupted) {
    std::string ended = job.CancelJob();
    if (ended.empty()) ended = job.Taken();
    if (!ended.empty())
      std::cerr << "dmpsetup: a termination signal ended the wait for " << job.target() << ended << '\n'
                << std::flush;
    throw;
  }
}

}  // namespace platform::printer
