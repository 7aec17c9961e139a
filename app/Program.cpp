#include "app/Program.h"

namespace dmpsetup {

int RunProgram(vexo::Kernel& k) { return RunProgram(k, PrinterSetupDialog); }

int RunProgram(vexo::Kernel& k, const std::function<int(vexo::Kernel&)>& screen) {
  int status = 0;
  // The program-wide error trap: a run-time error that escapes start-up
  // abandons it and goes on with the shutdown steps.
  try {
    vexo::ScreenSetup(k, 12, -1);
    vexo::KernelStartup(k);
    status = screen(k);
  } catch (const vexo::RuntimeError& error) {
    k.ErrorNumber = error.number;
  } catch (const platform::QuitRequested&) {
    // The window was closed: a normal end, as Cancel.
  }

  vexo::HideMouse(k);
  vexo::ScreenSetup(k, 0, -1);
  if (k.ErrorNumber == 0) return status;
  k.platform.text.Write("Error " + vexo::FormatSigned(k.ErrorNumber) + " " +
                        " Occured, Program Aborted.\r\n");
  return 1;
}

}  // namespace dmpsetup
