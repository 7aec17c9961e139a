// A CUPS queue as a printer target: one raw job (created, its one raw
// document sent), then followed until CUPS says it is done, the way CUPS's
// own IPP backend follows a job: a job the server no longer knows is done,
// a busy server is asked again, a server gone ends the wait. The first
// checks come soon after the job is sent, then less and less often. Every
// request waits under the write's deadline (CupsExchange.h), and a job
// given up on is cancelled, so that nothing prints later by surprise.
#include "platform/printer/PrinterQueue.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <iostream>
#include <vector>

#include "platform/QuotedName.h"
#include "platform/Signals.h"
#include "platform/printer/CupsExchange.h"

namespace platform::printer {
namespace {

using Failure = Printer::Failure;
using Outcome = PrinterDeadline::Outcome;
using Kind = CupsAnswer::Kind;
using Trouble = PrinterTrouble::Kind;

// The pauses between checks on the job: soon at first (a local queue takes
// a raw job in milliseconds), doubling up to a few seconds.
constexpr int kFirstFollowMs = 10;
constexpr int kFollowMostMs = 3000;
// A server that cannot be reached is tried again this long before it is
// taken as gone.
constexpr int kReconnectWithinMs = 1000;
// A busy server is asked again this often, this many times.
constexpr int kBusyAgainMs = 500;
constexpr int kBusyTries = 5;
// The cancel of a job given up on has a time of its own: the deadline may
// have passed already.
constexpr int kCancelWithinMs = 2000;

constexpr const char* kServerHint = "is the CUPS server (cupsd) running? CUPS_SERVER names another server";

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

// Waits for `done` until `until`; false once that has passed.
bool WaitUntil(int done, std::chrono::steady_clock::time_point until) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
  if (left.count() <= 0) return false;
  pollfd ready{done, POLLIN, 0};
  poll(&ready, 1, static_cast<int>(left.count()));
  return true;
}

// The job-id CUPS gave a new job; 0 when the answer holds none.
int JobIdOf(const CupsAnswer& answer) {
  ipp_attribute_t* id = ippFindAttribute(answer.response.get(), "job-id", IPP_TAG_INTEGER);
  return id ? ippGetInteger(id, 0) : 0;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : ", ") + word;
  return text;
}

// The values of a text or keyword attribute, each quoted, without "none".
std::vector<std::string> Strings(ipp_t* response, const char* name) {
  std::vector<std::string> values;
  ipp_attribute_t* attribute = ippFindAttribute(response, name, IPP_TAG_ZERO);
  for (int i = 0; attribute && i < ippGetCount(attribute); ++i)
    if (const char* value = ippGetString(attribute, i, nullptr);
        value && *value && std::string_view(value) != "none")
      values.push_back(Quoted(value));
  return values;
}

std::string FirstString(ipp_t* response, const char* name) {
  const std::vector<std::string> values = Strings(response, name);
  return values.empty() ? std::string() : values.front();
}

// What a queue or a job says of itself.
struct Said {
  int state = 0;
  bool accepting = true;
  std::vector<std::string> reasons;  // *-state-reasons
  std::string message;               // the state message
};

// " (paused, 'switched off')": what CUPS said, for a line; empty when it
// said nothing.
std::string Why(std::vector<std::string> parts) {
  std::erase(parts, std::string());
  return parts.empty() ? std::string() : " (" + Joined(parts) + ")";
}
std::vector<std::string> Parts(const Said& said) {
  std::vector<std::string> parts = said.reasons;
  if (!said.message.empty()) parts.push_back(said.message);
  return parts;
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

bool Refusal(ipp_status_t status) { return status > IPP_STATUS_OK_EVENTS_COMPLETE; }

// One raw job on one queue, from the queue's check to the end of the follow.
class QueueJob {
 public:
  QueueJob(const std::string& name, PrinterDeadline& deadline)
      : server_(CupsServerAddress::FromEnvironment()),
        name_(name),
        target_("the CUPS queue " + Quoted(name)),
        deadline_(deadline) {}

  Attempt Send(std::span<const uint8_t> bytes);
  // Cancels the job when one was created and is not done; what the line
  // of the end adds about it.
  std::string CancelJob();
  // What the line of the end adds about a job that was created and is done.
  std::string Taken() const { return completed_ ? "; job " + std::to_string(job_) + " had been printed" : ""; }
  const std::string& target() const { return target_; }

 private:
  // The server's answer; a busy server is asked again, and a `repeatable`
  // request whose answer was lost is sent again once. A request that
  // `makes_job` (Create-Job) whose wait ends while it is out (a signal, the
  // deadline, the user) may already have made the job: its answer is
  // waited for within the cancel's time, so that the job is known and can
  // be cancelled, before the end goes on.
  CupsAnswer Ask(ipp_t* request, bool repeatable, std::span<const uint8_t> document = {},
                 bool makes_job = false);
  ipp_t* NewRequest(ipp_op_t operation, const char* path_format, const std::string& path_value) const;
  ipp_t* QueueRequest() const;
  ipp_t* JobRequest(ipp_op_t operation) const;
  Said QueueSaid(ipp_t* response) const;
  // The endings. `subject`: what the server had not answered about, or (`answered`)
  // what the printer had not done (a held job is no printer's fault).
  Attempt GaveUp(std::string_view subject, bool answered, bool printer = true);
  // The server went away; `creating`: while it took a new job, which may
  // then exist.
  Attempt Gone(const CupsAnswer& answer, std::string_view when, bool creating = false);
  Attempt Missing();
  Attempt Refused(const CupsAnswer& answer, std::string_view doing);
  Attempt Unanswered(const CupsAnswer& answer, std::string_view doing, std::string_view subject);
  Attempt Follow();

  CupsServerAddress server_;
  std::string name_;
  std::string target_;
  PrinterDeadline& deadline_;
  Outcome waited_ = Outcome::kReady;
  int job_ = 0;
  bool done_ = false;  // the job needs no cancel
  bool completed_ = false;
};

ipp_t* QueueJob::NewRequest(ipp_op_t operation, const char* path_format,
                            const std::string& path_value) const {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", server_.port,
                   path_format, path_value.c_str());
  ipp_t* request = ippNewRequest(operation);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI,
               std::string_view(path_format).starts_with("/jobs") ? "job-uri" : "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               server_.user.c_str());
  return request;
}

ipp_t* QueueJob::QueueRequest() const {
  ipp_t* request = NewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, "/printers/%s", name_);
  static const char* const kWanted[] = {"printer-state", "printer-state-reasons", "printer-state-message",
                                        "printer-is-accepting-jobs"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", std::size(kWanted),
                nullptr, kWanted);
  return request;
}

ipp_t* QueueJob::JobRequest(ipp_op_t operation) const {
  return NewRequest(operation, "/jobs/%s", std::to_string(job_));
}

Said QueueJob::QueueSaid(ipp_t* response) const {
  Said said;
  said.state = IPP_PSTATE_IDLE;
  if (ipp_attribute_t* state = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
    said.state = ippGetInteger(state, 0);
  if (ipp_attribute_t* accepting = ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
    said.accepting = ippGetBoolean(accepting, 0) != 0;
  said.reasons = Strings(response, "printer-state-reasons");
  said.message = FirstString(response, "printer-state-message");
  return said;
}

CupsAnswer QueueJob::Ask(ipp_t* request, bool repeatable, std::span<const uint8_t> document, bool makes_job) {
  const IppMessage owned(request);
  std::optional<Interrupted> interrupted;
  std::optional<std::chrono::steady_clock::time_point> answer_by;
  const auto wait = [&](int done) {
    if (!answer_by) {
      pollfd ready{done, POLLIN, 0};
      try {
        waited_ = deadline_.Wait(std::span(&ready, 1));
        if (waited_ == Outcome::kReady || !makes_job) return waited_ == Outcome::kReady;
      } catch (const Interrupted& signal) {
        if (!makes_job) throw;
        interrupted = signal;
      }
      answer_by = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCancelWithinMs);
    }
    return WaitUntil(done, *answer_by);
  };
  for (int tries = 1, resent = 0;; ++tries) {
    const int left = deadline_.LeftMs();
    CupsAnswer answer =
        ExchangeWithCups(server_, request, "/", document,
                         left < 0 ? kReconnectWithinMs : std::min(left, kReconnectWithinMs), wait);
    if (answer_by) {
      if (answer.kind == Kind::kAnswered && !Refusal(answer.status)) job_ = JobIdOf(answer);
      if (interrupted) throw *interrupted;
      answer.kind = Kind::kEnded;
      return answer;
    }
    if (answer.kind == Kind::kLost && answer.sent && repeatable && resent++ == 0) continue;
    const bool busy =
        answer.kind == Kind::kAnswered &&
        (answer.status == IPP_STATUS_ERROR_BUSY || answer.status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE);
    if (!busy || tries == kBusyTries) return answer;
    waited_ = deadline_.Wait({}, kBusyAgainMs);
    if (waited_ == Outcome::kTimedOut || waited_ == Outcome::kAbandoned) {
      answer.kind = Kind::kEnded;
      return answer;
    }
  }
}

std::string QueueJob::CancelJob() {
  if (job_ <= 0 || done_) return {};
  done_ = true;
  const std::string job = "job " + std::to_string(job_);
  const IppMessage request(JobRequest(IPP_OP_CANCEL_JOB));
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCancelWithinMs);
  const CupsAnswer answer = ExchangeWithCups(server_, request.get(), "/jobs/", {}, kCancelWithinMs,
                                             [until](int done) { return WaitUntil(done, until); });
  if (answer.kind == Kind::kAnswered && !Refusal(answer.status)) return "; " + job + " was cancelled";
  if (answer.kind == Kind::kAnswered && answer.status == IPP_STATUS_ERROR_NOT_POSSIBLE)
    return "; " + job + " had already ended (" + Quoted(answer.said) + ")";
  const std::string why = answer.kind == Kind::kAnswered ? Quoted(answer.said)
                          : answer.kind == Kind::kLost
                              ? "the server at " + CupsServerName(server_) + ": " + answer.why
                              : "no answer within " + Seconds(kCancelWithinMs);
  return "; " + job + " could not be cancelled (" + why + "): cancel " + std::to_string(job_) + " removes it";
}

Attempt QueueJob::GaveUp(std::string_view subject, bool answered, bool printer) {
  const std::string cancelled = CancelJob();
  if (waited_ == Outcome::kAbandoned) return Abandoned(target_, cancelled, deadline_.GivenUpBy());
  const std::string within = " within " + Seconds(deadline_.TimeoutMs());
  if (answered) return TimedOut(std::string(subject) + within + cancelled, printer);
  return Failed(Failure::kDeviceTimeout,
                "the CUPS server at " + CupsServerName(server_) + " had not answered about " +
                    std::string(subject) + within + cancelled,
                std::string(kServerHint) + "; --printer-timeout SECONDS waits longer, 0 without end",
                Trouble::kNoServer);
}

Attempt QueueJob::Gone(const CupsAnswer& answer, std::string_view when, bool creating) {
  const std::string server = "the CUPS server at " + CupsServerName(server_);
  if (job_ <= 0 && !answer.sent)
    return Failed(Failure::kDeviceUnavailable,
                  "cannot send to " + target_ + ": no CUPS server answers at " + CupsServerName(server_),
                  kServerHint, Trouble::kNoServer);
  const std::string what = server + " went away (" + answer.why + ") " + std::string(when) + " on " + target_;
  if (job_ <= 0)
    return Failed(Failure::kDeviceUnavailable,
                  what + (creating ? "; a job may still print" : "; nothing was sent"), kServerHint,
                  Trouble::kNoServer);
  done_ = true;  // no server to cancel it with
  const std::string id = std::to_string(job_);
  return Failed(Failure::kDeviceUnavailable,
                what + "; job " + id + " may still print when the server is back",
                "lpstat -o shows it, cancel " + id + " removes it", Trouble::kNoServer);
}

Attempt QueueJob::Missing() {
  const CupsAnswer answer = Ask(NewRequest(IPP_OP_CUPS_GET_PRINTERS, "/", {}), true);
  if (answer.kind == Kind::kEnded) return GaveUp("its queues", false);
  std::vector<std::string> names;
  for (ipp_attribute_t* attribute = ippFirstAttribute(answer.response.get()); attribute;
       attribute = ippNextAttribute(answer.response.get()))
    if (const char* name = ippGetName(attribute); name && std::string_view(name) == "printer-name")
      if (const char* value = ippGetString(attribute, 0, nullptr)) names.emplace_back(value);
  std::ranges::sort(names);
  for (std::string& name : names) name = Quoted(name);
  std::string what =
      "cannot send to " + target_ + ": the CUPS server at " + CupsServerName(server_) + " has no such queue";
  if (answer.kind == Kind::kAnswered)
    what += names.empty() ? "; it has no queues" : "; its queues are " + Joined(names);
  return Failed(Failure::kDeviceUnavailable, what, "lpstat -v lists them with their devices", Trouble::kNoQueue);
}

// A request the server answered with a refusal.
Attempt QueueJob::Refused(const CupsAnswer& answer, std::string_view doing) {
  const ipp_status_t status = answer.status;
  if (status == IPP_STATUS_ERROR_NOT_FOUND && job_ <= 0) return Missing();
  const std::string cancelled = CancelJob();
  const std::string what =
      "CUPS refused " + std::string(doing) + " on " + target_ + ": " + Quoted(answer.said) + cancelled;
  if (status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS)
    return Failed(Failure::kDeviceTimeout, what, "cupsaccept " + Quoted(name_) + " lets it take jobs",
                  Trouble::kQueueRejecting);
  if (status == IPP_STATUS_ERROR_FORBIDDEN || status == IPP_STATUS_ERROR_NOT_AUTHORIZED ||
      status == IPP_STATUS_ERROR_NOT_AUTHENTICATED)
    return Failed(Failure::kPermissionDenied, what);
  if (status == IPP_STATUS_ERROR_BUSY || status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE ||
      status == IPP_STATUS_ERROR_INTERNAL)
    return Failed(Failure::kDeviceUnavailable, what, kServerHint, Trouble::kNoServer);
  return Failed(Failure::kDeviceFault, what);
}

// An answer that is not the one wanted: the wait ended, the server went,
// or it refused.
Attempt QueueJob::Unanswered(const CupsAnswer& answer, std::string_view doing, std::string_view subject) {
  if (answer.kind == Kind::kEnded) return GaveUp(subject, false);
  if (answer.kind == Kind::kLost)
    return Gone(answer, "while it took " + std::string(doing), doing == "the job");
  return Refused(answer, doing);
}

Attempt QueueJob::Send(std::span<const uint8_t> bytes) {
  if (!IsQueueName(name_)) return Missing();
  const CupsAnswer queue_answer = Ask(QueueRequest(), true);
  if (queue_answer.kind != Kind::kAnswered || Refusal(queue_answer.status))
    return Unanswered(queue_answer, "the queue", target_);
  const Said queue = QueueSaid(queue_answer.response.get());
  std::string hints;
  if (queue.state == IPP_PSTATE_STOPPED) hints = "cupsenable " + Quoted(name_) + " starts it";
  if (!queue.accepting)
    hints += (hints.empty() ? "" : "; ") + ("cupsaccept " + Quoted(name_) + " lets it take jobs");
  if (!queue.accepting)
    return Failed(Failure::kDeviceTimeout,
                  target_ + " rejects jobs" + Why(Parts(queue)) + "; nothing was sent", hints,
                  Trouble::kQueueRejecting);
  if (queue.state == IPP_PSTATE_STOPPED)
    return Failed(Failure::kDeviceTimeout, target_ + " is stopped" + Why(Parts(queue)) + "; nothing was sent",
                  hints, Trouble::kQueueStopped);

  // Nothing is sent once a signal has come.
  ThrowIfInterrupted();
  ipp_t* create = NewRequest(IPP_OP_CREATE_JOB, "/printers/%s", name_);
  ippAddString(create, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, "dmpsetup");
  const CupsAnswer created = Ask(create, false, {}, true);
  if (created.kind != Kind::kAnswered || Refusal(created.status))
    return Unanswered(created, "the job", "a new job on " + target_);
  job_ = JobIdOf(created);
  if (job_ <= 0)
    return Failed(Failure::kDeviceFault, "CUPS's answer to the job on " + target_ + " held no job-id");

  ipp_t* document = JobRequest(IPP_OP_SEND_DOCUMENT);
  ippAddString(document, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, CUPS_FORMAT_RAW);
  ippAddBoolean(document, IPP_TAG_OPERATION, "last-document", 1);
  const CupsAnswer sent = Ask(document, false, bytes);
  if (sent.kind != Kind::kAnswered || Refusal(sent.status))
    return Unanswered(sent, "the document of job " + std::to_string(job_),
                      "the document of job " + std::to_string(job_) + " on " + target_);
  return Follow();
}

Attempt QueueJob::Follow() {
  const std::string job = "job " + std::to_string(job_);
  const std::string doing = "had not printed " + job;
  static const char* const kJobWanted[] = {"job-state", "job-state-reasons", "job-printer-state-message"};
  bool watching = true;
  bool woke_early = false;
  for (int pause = kFirstFollowMs;; pause = std::min(2 * pause, kFollowMostMs)) {
    ipp_t* request = JobRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", std::size(kJobWanted),
                  nullptr, kJobWanted);
    const CupsAnswer job_answer = Ask(request, true);
    if (job_answer.kind == Kind::kEnded) return GaveUp(job + " on " + target_, false);
    if (job_answer.kind == Kind::kLost) return Gone(job_answer, "before " + job + " was done");
    // A job the server no longer knows has left the queue done: a server
    // that keeps no job history forgets a job once it is completed.
    if (job_answer.status == IPP_STATUS_ERROR_NOT_FOUND ||
        job_answer.status == IPP_STATUS_ERROR_NOT_POSSIBLE) {
      done_ = true;
      return {};
    }
    if (Refusal(job_answer.status)) return Refused(job_answer, "the question about " + job);
    ipp_t* response = job_answer.response.get();
    ipp_attribute_t* state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
    if (!state) {
      const std::string cancelled = CancelJob();
      return Failed(Failure::kDeviceFault, "CUPS's answer about " + job + " on " + target_ +
                                               " held no job-state; it may have printed" + cancelled);
    }
    const Said job_said{ippGetInteger(state, 0), true, Strings(response, "job-state-reasons"),
                        FirstString(response, "job-printer-state-message")};
    if (job_said.state == IPP_JSTATE_COMPLETED) {
      done_ = completed_ = true;
      return {};
    }
    if (job_said.state == IPP_JSTATE_CANCELED || job_said.state == IPP_JSTATE_ABORTED) {
      done_ = true;
      return Failed(Failure::kDeviceFault,
                    "CUPS " + std::string(job_said.state == IPP_JSTATE_CANCELED ? "cancelled " : "aborted ") +
                        job + " on " + target_ + Why(Parts(job_said)));
    }

    const CupsAnswer queue_answer = Ask(QueueRequest(), true);
    if (queue_answer.kind == Kind::kEnded) return GaveUp(target_, false);
    if (queue_answer.kind == Kind::kLost) return Gone(queue_answer, "before " + job + " was done");
    const Said queue = QueueSaid(queue_answer.response.get());
    deadline_.Report(Joined(queue.reasons.empty() ? Parts(queue) : queue.reasons));
    std::vector<std::string> why = {std::string(JobStateName(job_said.state))};
    for (const std::string& reason : job_said.reasons) why.push_back(reason);
    for (const std::string& part : Parts(queue))
      if (std::ranges::find(why, part) == why.end()) why.push_back(part);
    if (!job_said.message.empty() && std::ranges::find(why, job_said.message) == why.end())
      why.push_back(job_said.message);
    if (queue.state == IPP_PSTATE_STOPPED) {
      const std::string cancelled = CancelJob();
      return Failed(Failure::kDeviceTimeout,
                    target_ + " stopped before it printed " + job + Why(Parts(queue)) + cancelled,
                    "cupsenable " + Quoted(name_) + " starts it", Trouble::kQueueStopped);
    }
    // The last answer's connection is held through the pause: a server that
    // goes away closes it, and the next check comes at once. A server that
    // closes every connection after its answer is not watched so.
    pollfd closed{queue_answer.connection.fd(), POLLIN | POLLRDHUP, 0};
    waited_ = deadline_.Wait(std::span(&closed, watching && closed.fd >= 0 ? 1 : 0), pause);
    if (waited_ == Outcome::kTimedOut || waited_ == Outcome::kAbandoned)
      return GaveUp(target_ + " " + doing + Why(why), true, job_said.state != IPP_JSTATE_HELD);
    if (waited_ == Outcome::kReady && woke_early) watching = false;
    woke_early = waited_ == Outcome::kReady;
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
