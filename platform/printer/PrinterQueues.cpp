// The CUPS server's queues through libcups, asked with a short deadline so
// that a server that is not running costs no wait.
#include <cups/cups.h>

#include <chrono>
#include <memory>
#include <string_view>

#include "platform/QuotedName.h"
#include "platform/printer/PrinterDiscovery.h"

namespace platform::printer {
namespace {

// The whole listing, from the connection to the last answer, ends within
// this; libcups asks whether to go on waiting every kLookSeconds.
constexpr auto kListingWithin = std::chrono::milliseconds(800);
constexpr double kLookSeconds = 0.05;

// What cupsd calls a queue without a driver: the bytes go through as sent.
constexpr std::string_view kRawModel = "Local Raw Printer";

struct HttpClose {
  void operator()(http_t* http) const { httpClose(http); }
};
struct IppDelete {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};

using Clock = std::chrono::steady_clock;

// Goes on waiting for the server's answer until the deadline.
int BeforeDeadline(http_t*, void* deadline) { return Clock::now() < *static_cast<Clock::time_point*>(deadline); }

// The server's answer to the request, or null. cupsDoRequest would first
// wait a whole second for a "100 Continue" that a silent server never
// sends; the request is posted here and its answer waited for until the
// deadline.
ipp_t* Ask(http_t* http, ipp_t* request, Clock::time_point deadline) {
  httpClearFields(http);
  httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
  httpSetLength(http, ippLength(request));
  if (httpPost(http, "/") != 0) return nullptr;
  for (ipp_state_t state; (state = ippWrite(http, request)) != IPP_STATE_DATA;)
    if (state == IPP_STATE_ERROR) return nullptr;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0 || !httpWait(http, static_cast<int>(left))) return nullptr;
  return cupsGetResponse(http, "/");
}

std::string ServerName() {
  const std::string server = cupsServer();
  return platform::Quoted(server.starts_with('/') ? server : server + ":" + std::to_string(ippPort()));
}

}  // namespace

CupsQueues ListCupsQueues() {
  CupsQueues listing;
  Clock::time_point deadline = Clock::now() + kListingWithin;
  const int connect_ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(kListingWithin).count());
  const std::unique_ptr<http_t, HttpClose> http(
      httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, connect_ms, nullptr));
  if (!http) {
    // libcups keeps no reason of its own here (it says "Host is down").
    listing.problem = "no CUPS server answers at " + ServerName();
    return listing;
  }
  httpSetTimeout(http.get(), kLookSeconds, BeforeDeadline, &deadline);
  const std::unique_ptr<ipp_t, IppDelete> request(ippNewRequest(IPP_OP_CUPS_GET_PRINTERS));
  static const char* const kAttributes[] = {"printer-name", "printer-make-and-model", "device-uri",
                                            "printer-is-accepting-jobs"};
  ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(std::size(kAttributes)), nullptr, kAttributes);
  const std::unique_ptr<ipp_t, IppDelete> response(Ask(http.get(), request.get(), deadline));
  if (!response) {
    listing.problem = "the CUPS server at " + ServerName() + " did not list its queues within " +
                      std::to_string(kListingWithin.count()) + " ms";
    return listing;
  }
  const ipp_status_t status = ippGetStatusCode(response.get());
  // A server without queues answers "not found".
  if (status == IPP_STATUS_ERROR_NOT_FOUND) return listing;
  if (status > IPP_STATUS_OK_CONFLICTING) {
    listing.problem = "the CUPS server at " + ServerName() + " did not list its queues (" +
                      ippErrorString(status) + ")";
    return listing;
  }
  // The printers follow one another, each a group of attributes.
  PrinterCandidate queue{.kind = PrinterKind::kCupsQueue};
  const auto add_queue = [&] {
    queue.raw = queue.identification == kRawModel;
    queue.local_port = queue.device_uri.starts_with("usb:") || queue.device_uri.starts_with("parallel:");
    if (!queue.name.empty()) listing.queues.push_back(std::move(queue));
    queue = PrinterCandidate{.kind = PrinterKind::kCupsQueue};
  };
  for (ipp_attribute_t* attribute = ippFirstAttribute(response.get()); attribute;
       attribute = ippNextAttribute(response.get())) {
    const char* name = ippGetName(attribute);
    if (!name || ippGetGroupTag(attribute) != IPP_TAG_PRINTER) {
      add_queue();
      continue;
    }
    const std::string_view field = name;
    const char* text = ippGetString(attribute, 0, nullptr);
    if (field == "printer-name" && text)
      queue.name = text;
    else if (field == "printer-make-and-model" && text)
      queue.identification = text;
    else if (field == "device-uri" && text)
      queue.device_uri = text;
    else if (field == "printer-is-accepting-jobs")
      queue.accepting = ippGetBoolean(attribute, 0);
  }
  add_queue();
  return listing;
}

}  // namespace platform::printer
