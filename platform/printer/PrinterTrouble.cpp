// What a failed attempt means to the user: which trouble it is, judged from
// where it was made, else from its error number and what the printer
// reported; and the short reason a window's title shows.
#include "platform/QuotedName.h"
#include "platform/printer/PrinterWait.h"

namespace platform::printer {
namespace {

using Kind = PrinterTrouble::Kind;

bool Says(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

// The port's status lines and CUPS's printer-state-reasons name paper and
// line in their own words.
Kind ReportedKind(std::string_view reported) {
  if (Says(reported, "paper") || Says(reported, "media-empty") || Says(reported, "media-needed"))
    return Kind::kOutOfPaper;
  if (Says(reported, "off line") || Says(reported, "offline")) return Kind::kOffLine;
  return Kind::kUnsaid;
}

Kind KindOfFailure(int failure) {
  switch (failure) {
    case Printer::Failure::kDeviceUnavailable:
      return Kind::kNoDevice;
    case Printer::Failure::kPermissionDenied:
      return Kind::kNoPermission;
    case Printer::Failure::kOutOfPaper:
      return Kind::kOutOfPaper;
    case Printer::Failure::kDeviceTimeout:
      return Kind::kTimedOut;
    default:
      return Kind::kFault;
  }
}

}  // namespace

PrinterTrouble TroubleOf(const Attempt& attempt, int timeout_ms) {
  PrinterTrouble trouble;
  trouble.failure = attempt.failure;
  trouble.detail = attempt.detail;
  trouble.given_up_by = attempt.given_up_by;
  trouble.timeout_ms = timeout_ms;
  trouble.kind = attempt.kind == Kind::kUnsaid ? KindOfFailure(attempt.failure) : attempt.kind;
  if (trouble.kind == Kind::kTimedOut || trouble.kind == Kind::kFault)
    if (const Kind reported = ReportedKind(attempt.detail); reported != Kind::kUnsaid) trouble.kind = reported;
  return trouble;
}

std::string ShortReason(const Attempt& attempt, const PrinterTrouble& trouble, const std::string& target) {
  const std::string error = "error " + std::to_string(attempt.failure) + ": ";
  const bool path = !target.empty() && !target.starts_with('|') && target != "-";
  if (path && trouble.kind == Kind::kNoDevice) return error + "no printer at " + Quoted(target);
  if (path && trouble.kind == Kind::kNoPermission) return error + "no permission to write to " + Quoted(target);
  return attempt.reason;
}

}  // namespace platform::printer
