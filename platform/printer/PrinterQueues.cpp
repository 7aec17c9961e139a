// The CUPS server's queues, asked with a short deadline so that a server
// that is not running, is silent, or lists more than can be read in that
// time costs no longer wait.
#include <poll.h>

#include <chrono>
#include <string_view>

#include "platform/printer/CupsExchange.h"
#include "platform/printer/PrinterDiscovery.h"

namespace platform::printer {
namespace {

using Clock = std::chrono::steady_clock;

// The whole listing, from the connection to the last answer, ends within
// this.
constexpr auto kListingWithin = std::chrono::milliseconds(800);

// One queue's attributes, as they come one after another.
void Take(PrinterCandidate& queue, ipp_attribute_t* attribute, std::string_view field) {
  const char* text = ippGetString(attribute, 0, nullptr);
  if (field == "printer-name" && text) {
    queue.name = text;
  } else if (field == "printer-make-and-model" && text) {
    queue.identification = text;
  } else if (field == "device-uri" && text) {
    queue.device_uri = text;
  } else if (field == "printer-is-accepting-jobs") {
    queue.accepting = ippGetBoolean(attribute, 0);
  } else if (field == "printer-state") {
    queue.stopped = ippGetInteger(attribute, 0) == IPP_PSTATE_STOPPED;
  } else if (field == "printer-state-message" && text) {
    queue.state_message = text;
  } else if (field == "port-monitor") {
    // Only a queue with a driver (a PPD) has a port monitor, "none" or
    // one its driver names; a queue without one passes every job to its
    // backend unfiltered.
    queue.raw = false;
  } else if (field == "printer-type" && (ippGetInteger(attribute, 0) & CUPS_PRINTER_REMOTE)) {
    queue.remote_host = "?";
  }
}

void Finish(PrinterCandidate& queue) {
  queue.local_port = queue.device_uri.starts_with("usb:") || queue.device_uri.starts_with("parallel:");
  if (queue.remote_host.empty()) return;
  char scheme[32], user[256], host[256], resource[1024];
  int port = 0;
  if (httpSeparateURI(HTTP_URI_CODING_ALL, queue.device_uri.c_str(), scheme, sizeof scheme, user, sizeof user,
                      host, sizeof host, &port, resource, sizeof resource) >= HTTP_URI_STATUS_OK &&
      *host)
    queue.remote_host = host;
}

}  // namespace

CupsQueues ListCupsQueues() {
  CupsQueues listing;
  const CupsServerAddress server = CupsServerAddress::FromEnvironment();
  const auto deadline = Clock::now() + kListingWithin;
  const IppMessage request(ippNewRequest(IPP_OP_CUPS_GET_PRINTERS));
  static const char* const kAttributes[] = {
      "printer-name",  "printer-make-and-model", "device-uri",   "printer-is-accepting-jobs",
      "printer-state", "printer-state-message",  "printer-type", "port-monitor"};
  ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(std::size(kAttributes)), nullptr, kAttributes);
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               server.user.c_str());
  const CupsAnswer answer = ExchangeWithCups(
      server, request.get(), "/", {}, static_cast<int>(kListingWithin.count()), [deadline](int done) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd ready{done, POLLIN, 0};
        poll(&ready, 1, static_cast<int>(left));
        return true;
      });
  const std::string at = "the CUPS server at " + CupsServerName(server);
  if (answer.kind == CupsAnswer::Kind::kLost && !answer.sent) {
    listing.problem = "no CUPS server answers at " + CupsServerName(server);
    return listing;
  }
  if (answer.kind == CupsAnswer::Kind::kAnswered) {
    // A server without queues answers "not found".
    if (answer.status == IPP_STATUS_ERROR_NOT_FOUND) return listing;
    if (answer.status > IPP_STATUS_OK_CONFLICTING) {
      listing.problem = at + " did not list its queues (" + ippErrorString(answer.status) + ")";
      return listing;
    }
  }
  // The printers follow one another, each a group of attributes; what had
  // come when the time was up is listed.
  const auto fresh = [] { return PrinterCandidate{.kind = PrinterKind::kCupsQueue, .raw = true}; };
  PrinterCandidate queue = fresh();
  const auto add_queue = [&] {
    Finish(queue);
    if (!queue.name.empty()) listing.queues.push_back(std::move(queue));
    queue = fresh();
  };
  ipp_t* response = answer.response.get();
  for (ipp_attribute_t* attribute = ippFirstAttribute(response); attribute;
       attribute = ippNextAttribute(response)) {
    const char* name = ippGetName(attribute);
    if (!name || ippGetGroupTag(attribute) != IPP_TAG_PRINTER) {
      add_queue();
      continue;
    }
    Take(queue, attribute, name);
  }
  if (answer.kind == CupsAnswer::Kind::kAnswered) {
    add_queue();
    return listing;
  }
  // The queue being read when the listing stopped may be incomplete.
  const std::string count = std::to_string(listing.queues.size());
  if (answer.kind == CupsAnswer::Kind::kLost)
    listing.problem = at + " went away (" + answer.why + ") while it listed its queues, after " + count;
  else if (listing.queues.empty())
    listing.problem =
        at + " did not list its queues within " + std::to_string(kListingWithin.count()) + " ms";
  else
    listing.problem = at + " had listed " + count + " queues within " +
                      std::to_string(kListingWithin.count()) + " ms; the rest are not listed";
  return listing;
}

}  // namespace platform::printer
