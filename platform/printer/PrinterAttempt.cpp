/*
 * Builds the Attempt that describes a print that failed, ran out of time or was given up, with its
 * wording. TimedOut goes through Failed with the timeout code and a hint, while Abandoned fills an
 * Attempt of its own and leaves its failure code at the default.
 */
#include "platform/printer/PrinterWait.h"

namespace platform::printer {
namespace {

using Failure = Printer::Failure;

std::string_view Meaning(int failure) {
  switch (failure) {
    case Failure::kDeviceTimeout:
      return "device timeout";
    case Failure::kOutOfPaper:
      return "out of paper";
    case Failure::kDeviceIoError:
      return "device I/O error";
    case Failure::kDeviceUnavailable:
      return "device unavailable";
    case Failure::kPermissionDenied:
      return "permission denied";
    default:
      // A code without a case of its own ends here, so it still gets words.
      return "device fault";
  }
}

// "Cancel was pressed", "Esc was pressed", "the window was closed".
std::string_view GivenUpPhrase(WaitEnd how) {
  switch (how) {
    case WaitEnd::kCancel:
      return "Cancel was pressed";
    case WaitEnd::kEsc:
      return "Esc was pressed";
    case WaitEnd::kDisplayLost:
      return "the connection to the display was lost";
    case WaitEnd::kClosed:
      break;
  }
  return "the window was closed";
}

}  // namespace

// With no hint, the message reads "WHAT (error N, out of paper)" and the reason "error N: WHAT"; a
// hint follows the meaning after a semicolon, inside the same parentheses.
Attempt Failed(int failure, const std::string& what, std::string_view hint, PrinterTrouble::Kind kind) {
  std::string line = what + " (error " + std::to_string(failure) + ", " + std::string(Meaning(failure));
  if (!hint.empty()) line += "; " + std::string(hint);
  Attempt attempt;
  attempt.failure = failure;
  attempt.message = line + ")";
  attempt.reason = "error " + std::to_string(failure) + ": " + what;
  attempt.kind = kind;
  return attempt;
}

// 2000 gives "2 s", 1500 gives "1500 ms".
std::string Seconds(int milliseconds) {
  if (milliseconds % 1000 == 0) return std::to_string(milliseconds / 1000) + " s";
  return std::to_string(milliseconds) + " ms";
}

Attempt TimedOut(const std::string& what, bool device) {
  return Failed(Failure::kDeviceTimeout, what,
                std::string(device ? "is the printer on line, with paper? " : "") +
                    "--printer-timeout SECONDS waits longer, 0 without end");
}

// `ended` is joined straight onto "nothing more was sent", so it must bring its own separator.
Attempt Abandoned(const std::string& target, std::string_view ended, WaitEnd how) {
  Attempt attempt;
  attempt.message = "gave up on " + target + ": " + std::string(GivenUpPhrase(how)) +
                    " while the printer waited; nothing more was sent" + std::string(ended);
  attempt.abandoned = true;
  attempt.kind = PrinterTrouble::Kind::kGaveUp;
  attempt.given_up_by = how;
  return attempt;
}


}  // namespace platform::printer
