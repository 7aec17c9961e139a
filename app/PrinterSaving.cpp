// Saving the user's choice of printer, as --save-printer and the chooser
// window do, and what the user is told about it.
#include "app/PrinterChoice.h"

#include <cstdlib>
#include <iostream>

#include "platform/QuotedName.h"
#include "platform/Signals.h"

namespace dmpsetup {

std::vector<std::string> SaveChosenPrinter(const std::filesystem::path& file, const std::string& value,
                                           const PrinterSources& sources) {
  const std::filesystem::path written = SavePrinter(file, value, std::getenv("HOME"));
  const std::string where = platform::Quoted(file.string()) +
                            (written == file ? "" : " (a link to " + platform::Quoted(written.string()) + ")");
  std::vector<std::string> told;
  if (value.empty())
    told.push_back("The saved printer is forgotten in " + where + ".");
  else
    told.push_back("Saved printer = " + platform::Quoted(value) + " in " + where + ".");
  // Asked afresh: DMPSETUP_PRINTER or a setting file may still come first.
  // A signal from here on comes after the save: the run ends with it, but
  // says first that the file was written.
  try {
    const PrinterChoice now = ChoosePrinter({}, sources);
    told.push_back("GO sends to " + now.Shown() + ": " + now.reason);
  } catch (const platform::Interrupted&) {
    std::cout << told.front() << '\n' << std::flush;
    throw;
  }
  return told;
}

}  // namespace dmpsetup
