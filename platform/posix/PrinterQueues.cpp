// The CUPS server's queues through libcups, asked with a short deadline so
// that a server that is not running costs no wait.
#include <cups/cups.h>

#include <memory>
#include <string_view>

#include "platform/posix/PrinterDiscovery.h"

namespace platform::posix {
namespace {

constexpr int kConnectMs = 500;
constexpr double kAnswerSeconds = 0.5;

// What cupsd calls a queue without a driver: the bytes go through as sent.
constexpr std::string_view kRawModel = "Local Raw Printer";

struct HttpClose {
  void operator()(http_t* http) const { httpClose(http); }
};
struct IppDelete {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};

// Called when the server has not answered within kAnswerSeconds: give up.
int GiveUp(http_t*, void*) { return 0; }

std::string ServerName() {
  const std::string server = cupsServer();
  return server.starts_with('/') ? server : server + ":" + std::to_string(ippPort());
}

}  // namespace

CupsQueues ListCupsQueues() {
  CupsQueues listing;
  const std::unique_ptr<http_t, HttpClose> http(
      httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectMs, nullptr));
  if (!http) {
    // libcups keeps no reason of its own here (it says "Host is down").
    listing.problem = "no CUPS server answers at " + ServerName();
    return listing;
  }
  httpSetTimeout(http.get(), kAnswerSeconds, GiveUp, nullptr);
  ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  static const char* const kAttributes[] = {"printer-name", "printer-make-and-model", "device-uri",
                                            "printer-is-accepting-jobs"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(std::size(kAttributes)), nullptr, kAttributes);
  const std::unique_ptr<ipp_t, IppDelete> response(cupsDoRequest(http.get(), request, "/"));
  // A server without queues answers "not found".
  if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) return listing;
  if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
    listing.problem = "the CUPS server at " + ServerName() + " did not list its queues (" +
                      cupsLastErrorString() + ")";
    return listing;
  }
  // The printers follow one another, each a group of attributes.
  PrinterCandidate queue{.kind = PrinterKind::kCupsQueue};
  const auto add_queue = [&] {
    queue.writable = queue.accepting;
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

}  // namespace platform::posix
