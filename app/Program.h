// The program: its entry and shutdown sequence and its one dialog.
#pragma once

#include <cstdint>

#include "kernel/Kernel.h"

namespace dmpsetup {

// The entry and shutdown sequence. Returns the exit status: 0 after a normal
// run (GO, Cancel, or the window closed), 1 when the run ended on an error.
// ProgramEnd (the unrecoverable-error report) and the headless platform's
// ScriptExhausted pass through to the caller.
int RunProgram(vexo::Kernel& k);

// The printer setup dialog; returns 0 after GO or Cancel.
int16_t PrinterSetupDialog(vexo::Kernel& k);

}  // namespace dmpsetup
