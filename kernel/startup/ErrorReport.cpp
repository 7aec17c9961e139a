// The mouse start-up check with the unrecoverable-error report, and the
// kernel's error message box that leads into it.
#include "kernel/Kernel.h"

namespace vexo {

namespace {

constexpr int16_t kErrorKind = 4;

std::string ErrorLine(int16_t number) { return "ERROR: " + FormatSigned(number); }

[[noreturn]] void ReportUnrecoverableError(Kernel& k) {
  SelectFont(k, 0);
  std::vector<std::string> lines{"", "Unrecoverable Error!", ErrorLine(k.ErrorNumber)};
  std::vector<int16_t> fonts{0, 0, 0};
  std::string title = "UNRECOVERABLE ERROR!";
  int16_t kind = kErrorKind;
  // Closing the window, or a script that ends at the report, dismisses it
  // like its OK button: the run still ends on the error.
  try {
    MessageBox(k, lines, fonts, title, kind);
  } catch (const platform::QuitRequested&) {
  } catch (const platform::ScriptExhausted&) {
  }
  ScreenSetup(k, 0, -1);
  throw ProgramEnd{1};
}

}  // namespace

int16_t FatalErrorCheck(Kernel& k) {
  int16_t present = 0;
  ResetMouse(k, present);
  SetArrowPointer(k);
  ShowMouse(k);
  if (k.ErrorNumber != 0) ReportUnrecoverableError(k);
  return present;
}

int16_t ErrorMessageBox(Kernel& k, int16_t code, std::string message, std::string position) {
  FatalErrorCheck(k);
  std::vector<std::string> lines{"", ErrorLine(code)};
  if (!TrimText(message).empty()) lines.push_back(std::move(message));
  if (!TrimText(position).empty()) lines.push_back(std::move(position));
  std::vector<int16_t> fonts(lines.size(), 0);
  std::string title = "Error";
  int16_t kind = kErrorKind;
  return MessageBox(k, lines, fonts, title, kind);
}

}  // namespace vexo
