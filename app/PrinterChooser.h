// The window that chooses where GO sends: the printers found here, as
// round options, with Save and Cancel.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/PrinterChoice.h"
#include "kernel/Kernel.h"

namespace dmpsetup {

struct ChooserContents {
  // The printers found: the devices, then the CUPS queues.
  std::vector<platform::printer::PrinterCandidate> candidates;
  std::string queues_problem;  // why no CUPS queues were listed; empty when the server answered
  // What was wrong in the setting files, a line each.
  std::vector<std::string> setting_problems;
  PrinterChoice now;  // where GO sends now
  // Saves a value (a device's path, or queue:NAME) as --save-printer does
  // and returns what the user is told, a line each, the last one where GO
  // sends now. Throws SettingError.
  std::function<std::vector<std::string>(const std::string& value)> save;
};

// Runs the window until Save has saved, or Cancel is pressed or the window
// closed. Returns the exit status: 0, or 1 when the last Save had failed.
int PrinterChooser(vexo::Kernel& k, const ChooserContents& contents);

}  // namespace dmpsetup
