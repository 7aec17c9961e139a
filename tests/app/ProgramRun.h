// Runs the real dmpsetup program headless and reads what it leaves behind:
// exit status, standard output and error, the printer file, snapshots.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/platform/PngReading.h"
#include "tests/support/HelperProcess.h"
#include "tests/support/TestKernel.h"

namespace app_tests {

// A palette PNG as the program writes it: one colour index a pixel.
using Snapshot = platform_tests::PalettePng;
// Reads the file; fails the test when it is not a palette PNG.
Snapshot ReadSnapshot(const std::filesystem::path& file);

// The text cells of `text` at (x, y) in a character set of `height` rows:
// every set glyph bit must show `colour`, every other bit must not.
// Returns a description of the first mismatch, empty when all match.
std::string TextMismatch(const Snapshot& shot, int x, int y, std::string_view text, int height, int colour);

// The whole file, empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& file);

// The program's pid in a printer command's shell: the command runs below a
// keeper process of the program's, which is the shell's parent.
inline const std::string kProgramInCommand = "$(cut -d' ' -f4 /proc/$PPID/stat)";

using testing_support::StillRunning;

struct RunResult {
  int status = -1;  // exit status, or -1 when the program did not exit
  int signal = 0;   // the signal that ended it, when one did
  std::string out;
  std::string err;
};

// One run in a directory of its own: the script, the printer file and the
// snapshots live there, and so does drive C when the test gives it one.
class ProgramRun {
 public:
  ProgramRun();

  // Drive C: a copy of the program's data directory that the test may
  // change; mapped with --drive once asked for.
  const std::filesystem::path& OwnDriveC();
  // Writes a file below drive C (the copy).
  void WriteOnDriveC(const std::string& relative, std::string_view bytes);

  // Runs the program with the script lines and `extra` arguments.
  RunResult Run(const std::vector<std::string>& script, std::vector<std::string> extra = {});
  // Runs the program with these arguments alone (no script, no printer).
  RunResult Execute(std::vector<std::string> arguments);
  // The same in two steps: Start returns once it runs (its process id, -1
  // where it could not start), Finish waits for its end (30 s at most). A
  // run not finished is killed with the object.
  pid_t Start(std::vector<std::string> arguments);
  bool Running() const;
  RunResult Finish();
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  std::filesystem::path Path(const std::string& name) const { return dir_.path() / name; }
  std::vector<uint8_t> PrinterBytes() const;
  bool PrinterFileExists() const;
  Snapshot Shot(const std::string& name) const { return ReadSnapshot(Path(name)); }
  std::string SoundLog() const;

  // Added to the test's own environment (in place of a variable of the same
  // name), from which VEXO, QXININI and DMPSETUP_PRINTER are taken out: a
  // run gets those only from here. It starts with the run's own setting
  // directories (config/, xdg/), device tree (root/) and a CUPS server
  // that does not exist.
  std::map<std::string, std::string> environment;
  // Taken out of the run's environment.
  std::set<std::string> unset;
  std::string printer;  // the --printer target; the run's printer file by default
  std::string program = DMPSETUP_PROGRAM;

 private:
  testing_support::TempDir dir_;
  std::filesystem::path drive_c_;
  pid_t pid_ = -1;
};

}  // namespace app_tests
