// When GO cannot print: the kernel's message box with Retry and Cancel says
// in plain words what happened and what to do, before the failure goes on
// to the dialog's error handler. The printer path asks it (as a DOS
// critical-error handler was asked) and sends again on Retry.
#pragma once

#include <string>
#include <vector>

#include "app/PrinterChoice.h"
#include "kernel/Kernel.h"
#include "platform/printer/PrinterTarget.h"

namespace dmpsetup {

// The box's lines for a trouble at the target GO sends to: what happened,
// what to do, and how to choose another printer, none longer than
// kTroubleLineLength. Wrapped at blanks; a word longer than a line goes on
// in the next. At most eight lines: the way to another printer gives way
// first, and only names of many dozens of characters lose more.
constexpr size_t kTroubleLineLength = 42;
std::vector<std::string> TroubleLines(const platform::printer::PrinterTrouble& trouble,
                                      const PrinterChoice& choice);

// The character set the box draws those lines in: 1 (14 rows) while they
// fit five lines, else 4 (8 rows), which fits eight.
int16_t TroubleFont(size_t lines);

class PrinterTroubleBox final : public platform::printer::PrinterTroubleHandler {
 public:
  explicit PrinterTroubleBox(PrinterChoice choice) : choice_(std::move(choice)) {}
  // The kernel the box is shown in, for as long as it runs; without one
  // every failure surfaces at once.
  void ShowIn(vexo::Kernel* k) { kernel_ = k; }
  // Shows the box; true when the user chose Retry. A window closed or a
  // script used up while the box waits answers Cancel: the report that
  // follows ends the run as it does today.
  bool Retry(const platform::printer::PrinterTrouble& trouble) override;

 private:
  PrinterChoice choice_;
  vexo::Kernel* kernel_ = nullptr;
};

}  // namespace dmpsetup
