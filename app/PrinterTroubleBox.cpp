/*
 * Turns a printer failure into the text of a Retry/Cancel message box and reports which one the
 * user chose. The failure's kind and the printer choice together select one to three sentences,
 * which are then wrapped to the box's width and capped at eight lines. The number of lines decides
 * the character set. Everything but the box call itself works on its arguments alone, so the
 * wording can be checked without a kernel.
 */
#include "app/PrinterTroubleBox.h"

#include <cstdint>

#include "app/WrappedText.h"
#include "platform/QuotedName.h"

namespace dmpsetup {
namespace {

using platform::Quoted;
using Kind = platform::printer::PrinterTrouble::Kind;

constexpr int16_t kRetryCancel = 3;
constexpr int16_t kRetryAnswer = 13;
constexpr size_t kLinesAtFourteenRows = 5;
constexpr size_t kLinesAtEightRows = 8;
// Added without wrapping, so it has to fit kTroubleLineLength by itself; at 42 characters it fills
// the line exactly.
constexpr std::string_view kChooseAnother = "Another printer: dmpsetup --choose-printer";

// Whole seconds are shown as seconds, anything else stays in milliseconds: 3000 gives "3 s", 1500
// gives "1500 ms".
std::string Seconds(int milliseconds) {
  if (milliseconds % 1000 == 0) return std::to_string(milliseconds / 1000) + " s";
  return std::to_string(milliseconds) + " ms";
}

// A named queue takes precedence: with one set, the choice counts as neither device nor command,
// whatever its printer text holds.
bool IsDevice(const PrinterChoice& choice) { return choice.queue.empty() && choice.printer.starts_with("/dev/"); }
bool IsCommand(const PrinterChoice& choice) { return choice.queue.empty() && choice.printer.starts_with('|'); }

// What is GO's printer, as the box's sentences name it.
std::string Target(const PrinterChoice& choice) {
  if (!choice.queue.empty()) return "the CUPS queue " + Quoted(choice.queue);
  // substr(1) drops the leading "|", leaving the command itself.
  if (IsCommand(choice)) return "the printer command " + Quoted(choice.printer.substr(1));
  if (choice.printer == "-") return "standard output";
  return Quoted(choice.printer);
}

std::string WhereItIs(const PrinterChoice& choice) {
  return IsDevice(choice) ? "The printer at " + Target(choice) : "The printer of " + Target(choice);
}

// What happened and what to do, in sentences.
std::vector<std::string> Sentences(const platform::printer::PrinterTrouble& trouble, const PrinterChoice& choice) {
  const std::string target = Target(choice);
  // The bare quoted name, for the cupsenable and cupsaccept commands; target would put "the CUPS
  // queue" in front of it.
  const std::string queue = Quoted(choice.queue);
  switch (trouble.kind) {
    case Kind::kNoDevice:
      if (!IsDevice(choice)) return {target + " cannot be opened: it does not exist."};
      if (choice.nothing_found)
        return {"No printer was found: there is none at " + target + ".",
                "A USB printer is /dev/usb/lp0 once it is plugged in and switched on."};
      if (choice.printer.starts_with("/dev/usb/"))
        return {"There is no printer at " + target + ".", "Is it plugged in and switched on?"};
      return {"There is no printer at " + target + ".",
              "A USB printer is /dev/usb/lp0 once it is plugged in and switched on."};
    case Kind::kNoPermission:
      if (!choice.queue.empty()) return {"The CUPS server refused the job for " + target + "."};
      return {"You may not write to " + target + ".", "Join the group lp: sudo usermod -aG lp $USER",
              "then log out and log in again."};
    case Kind::kOutOfPaper:
      return {WhereItIs(choice) + " is out of paper.", "Put paper in, then press Retry."};
    case Kind::kOffLine:
      return {WhereItIs(choice) + " is off line.", "Switch it on line, then press Retry."};
    case Kind::kTimedOut:
      if (IsCommand(choice)) return {target + " did not end within " + Seconds(trouble.timeout_ms) + "."};
      return {WhereItIs(choice) + " did not take the codes within " + Seconds(trouble.timeout_ms) + ".",
              "Is it switched on and on line, with paper?"};
    case Kind::kQueueStopped:
      return {target + " is paused.", "Start it with: cupsenable " + queue};
    case Kind::kQueueRejecting:
      return {target + " rejects jobs.", "Let it take them with: cupsaccept " + queue};
    case Kind::kNoQueue:
      return {"The CUPS server has no queue " + queue + ".", "lpstat -v lists its queues."};
    case Kind::kNoServer:
      return {"No CUPS server answers for " + target + ".", "Start it with: sudo systemctl start cups"};
    case Kind::kCommandFailed:
      return {target + " failed: it " + trouble.detail + "."};
    case Kind::kGaveUp:
      return {std::string("The wait for the printer was given up (") +
                  (trouble.given_up_by == platform::WaitEnd::kEsc ? "Esc" : "Cancel") + ").",
              "Nothing more was sent."};
    // These kinds have no wording of their own and leave the switch for the general sentence with
    // the error number.
    case Kind::kUnsaid:
    case Kind::kFault:
      break;
  }
  // With failure 5 and no detail this ends "failed (error 5)."; a detail "x" makes it "failed
  // (error 5): x."
  return {WhereItIs(choice) + " failed (error " + std::to_string(trouble.failure) + ")" +
          (trouble.detail.empty() ? "" : ": " + trouble.detail) + "."};
}

}  // namespace

std::vector<std::string> TroubleLines(const platform::printer::PrinterTrouble& trouble,
                                      const PrinterChoice& choice) {
  std::vector<std::string> lines;
  for (std::string sentence : Sentences(trouble, choice)) {
    // "the CUPS queue dmp is paused." begins a sentence.
    if (sentence.starts_with("the ")) sentence[0] = 'T';
    const std::vector<std::string> wrapped = WrappedText(sentence, kTroubleLineLength, SIZE_MAX);
    lines.insert(lines.end(), wrapped.begin(), wrapped.end());
  }
  // The way to another printer while it fits.
  if (lines.size() < kLinesAtEightRows) lines.emplace_back(kChooseAnother);
  // Seven wrapped lines gain the hint and make eight, eight go without it, and nine or more lose
  // their end here.
  if (lines.size() > kLinesAtEightRows) lines.resize(kLinesAtEightRows);
  return lines;
}

int16_t TroubleFont(size_t lines) { return lines <= kLinesAtFourteenRows ? 1 : 4; }

bool PrinterTroubleBox::Retry(const platform::printer::PrinterTrouble& trouble) {
  if (!kernel_) return false;
  std::vector<std::string> lines{""};
  for (std::string& line : TroubleLines(trouble, choice_)) lines.push_back(std::move(line));
  // One font for each line, the blank first one included, though that one isn't counted in
  // choosing it: five lines of text make six entries of font 1.
  std::vector<int16_t> fonts(lines.size(), TroubleFont(lines.size() - 1));
  std::string title = "GO cannot print";
  int16_t kind = kRetryCancel;
  try {
    return vexo::MessageBox(*kernel_, lines, fonts, title, kind) == kRetryAnswer;
  } catch (const platform::QuitRequested&) {
  } catch (const platform::ScriptExhausted&) {
  }
  // Reached only after one of the two caught exceptions, which thus count as Cancel; any other
  // exception passes to the caller.
  return false;
}

}  // namespace dmpsetup
