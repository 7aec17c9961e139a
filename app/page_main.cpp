// The page's program: runs the dialog on the browser backend, with drive C
// in the page's in-memory file system, and offers to start it again when it
// has ended.
#include "app/Program.h"
#include "platform/posix/Posix.h"
#include "platform/web/PageCalls.h"
#include "platform/web/Web.h"

namespace {

// Where the page's data (the program's drive C) is preloaded.
constexpr const char* kDriveC = "/C";
// How long the printer may take the bytes before device timeout.
constexpr int kPrinterTimeoutSeconds = 10;

int RunOnce() {
  platform::web::Machine machine;
  platform::web::PagePrinter printer(machine, kPrinterTimeoutSeconds);
  platform::posix::DosDrives drives({{'C', kDriveC}}, 'C');
  platform::posix::ProcessEnvironment environment;
  platform::posix::HeapMemory memory;
  platform::Platform services{machine, machine, machine, machine,     machine,
                              machine, printer, drives,  environment, memory};
  int status = 0;
  {
    vexo::Kernel k(services);
    try {
      status = dmpsetup::RunProgram(k);
    } catch (const vexo::ProgramEnd& end) {
      status = end.status;
    }
  }
  platform::web::page::RunEnded(status, printer.Asked());
  return status;
}

}  // namespace

int main() {
  for (;;) {
    RunOnce();
    platform::web::page::WaitForRestart();
  }
}
