// The program: its entry and shutdown sequence and its one dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "kernel/Kernel.h"
#include "platform/PrinterGiveUp.h"

namespace dmpsetup {

// The entry and shutdown sequence. Returns the exit status: 0 after a normal
// run (GO, Cancel, or the window closed), 1 when the run ended on an error.
// ProgramEnd (the unrecoverable-error report), the headless platform's
// ScriptExhausted, and the platform's Interrupted and PrinterAbandoned pass
// through to the caller.
int RunProgram(vexo::Kernel& k);
// The same sequence with another screen in place of the dialog; the
// screen's own status is the exit status of a run without a run-time error.
int RunProgram(vexo::Kernel& k, const std::function<int(vexo::Kernel&)>& screen);

// The printer setup dialog; returns 0 after GO or Cancel.
int16_t PrinterSetupDialog(vexo::Kernel& k);
// Where the dialog's Cancel stands, as its hot spot (a click strictly
// inside operates it): a click there while the printer waits gives up.
platform::ScreenRect DialogCancelButton();
// While the printer waits, the focus mark of the dialog's buttons, drawn
// as the buttons draw it: on Cancel, or back on GO.
void ShowDialogFocus(vexo::Kernel& k, bool on_cancel);

// Opens a window of the dialog's look at the rectangle: fixed, without a
// close box, a single outline, the client in colour 7, the title centred.
void OpenDialogLookWindow(vexo::Kernel& k, int16_t left, int16_t top, int16_t right, int16_t bottom,
                          std::string_view title);

// The printer's control codes for a pitch (1 "10 cpi", 2 "12 cpi",
// 3 "17 cpi") and for a quality (1 "draft", 2 "NLQ").
std::span<const uint8_t> PitchCodes(int pitch);
std::span<const uint8_t> QualityCodes(int quality);
// The pitch codes and then the quality codes, nothing before, between or
// after them.
std::vector<uint8_t> PrinterCodes(int pitch, int quality);
// Sends them to the printer, as GO does: 0 or the printer's Failure.
int SendPrinterCodes(platform::Printer& printer, int pitch, int quality);

}  // namespace dmpsetup
