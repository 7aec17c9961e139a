// The dmpsetup executable: reads the command line, builds the machine (a
// window, or the headless display with its script) and runs the program.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/CommandLine.h"
#include "app/PrinterIcon.h"
#include "app/Program.h"
#include "platform/Png.h"
#include "platform/headless/Headless.h"
#include "platform/posix/Posix.h"
#include "platform/sdl/Sdl.h"

namespace {

constexpr int kStatusError = 1;
constexpr int kStatusUsage = 2;
constexpr int kStatusScriptExhausted = 3;

// A reason to stop before the program runs, with the exit status.
struct Refusal {
  std::string message;
  int status;
};

std::filesystem::path Executable(const char *argv0) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::absolute(argv0) : self;
}

std::map<char, std::string> DriveMap(const dmpsetup::CommandLine &command_line, const char *argv0) {
  std::map<char, std::string> drives;
  for (const auto &[letter, directory] : command_line.drives) drives[letter] = directory.string();
  if (!drives.contains('C')) {
    const auto data = dmpsetup::DefaultDataDirectory(Executable(argv0));
    if (!data)
      throw Refusal{"the program's data directory is missing (looked beside " + Executable(argv0).string() +
                        " for ../share/dmpsetup and ../data); give one with "
                        "--drive C=DIR",
                    kStatusError};
    drives['C'] = data->string();
  }
  return drives;
}

std::vector<platform::headless::Step> ReadScript(const std::string &file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw Refusal{"cannot read the script " + file + ": " + std::strerror(errno), kStatusUsage};
  std::ostringstream text;
  text << in.rdbuf();
  try {
    return platform::headless::ParseScript(text.str());
  } catch (const platform::headless::ScriptError &error) {
    throw Refusal{file + ":" + std::to_string(error.line) + ": " + error.what(), kStatusUsage};
  }
}

// Runs the program on a machine and returns its exit status.
template <class Machine>
int Run(Machine &machine, const dmpsetup::CommandLine &command_line,
        const std::map<char, std::string> &drives) {
  platform::posix::DosDrives dos_drives(drives, 'C');
  platform::posix::ProcessEnvironment environment;
  platform::posix::PrinterTarget printer(
      dmpsetup::PrinterTargetFor(command_line, std::getenv("DMPSETUP_PRINTER")));
  platform::posix::HeapMemory memory;
  platform::Platform machine_services{machine, machine, machine,    machine,     machine,
                                      machine, printer, dos_drives, environment, memory};
  int status = 0;
  {
    vexo::Kernel k(machine_services);
    try {
      status = dmpsetup::RunProgram(k);
    } catch (const vexo::ProgramEnd &end) {
      status = end.status;
    } catch (const platform::ScriptExhausted &) {
      std::cerr << "dmpsetup: the script ran out while the program was waiting "
                   "for input\n";
      status = kStatusScriptExhausted;
    }
  }
  if (!command_line.last_frame.empty()) {
    if (const auto frame = machine.LastFrame()) {
      platform::WritePalettePng(command_line.last_frame, *frame);
    } else {
      std::cerr << "dmpsetup: no graphics screen was shown; " << command_line.last_frame << " not written\n";
    }
  }
  return status;
}

int Main(int argc, char **argv) {
  const dmpsetup::CommandLine command_line = dmpsetup::ParseCommandLine({argv + 1, argv + argc});
  if (command_line.help) {
    std::cout << dmpsetup::UsageText();
    return 0;
  }
  if (command_line.version) {
    std::cout << dmpsetup::VersionText(DMPSETUP_VERSION);
    return 0;
  }
  const std::map<char, std::string> drives = DriveMap(command_line, argv[0]);

  if (!command_line.headless) {
    platform::sdl::Options options;
    options.scale = command_line.scale;
    options.fullscreen = command_line.fullscreen;
    options.title = "Your friend the TANDY DMP 440 - dmpsetup";
    dmpsetup::IconPixels icon = dmpsetup::PrinterIcon(dmpsetup::kWindowIconSize);
    options.icon_size = icon.size;
    options.icon = std::move(icon.argb);
    platform::sdl::Machine machine(std::move(options));
    return Run(machine, command_line, drives);
  }
  platform::headless::Options options;
  options.script =
      command_line.script.empty() ? std::vector<platform::headless::Step>{} : ReadScript(command_line.script);
  std::ofstream sound_log;
  if (!command_line.sound_log.empty()) {
    sound_log.open(command_line.sound_log, std::ios::trunc);
    if (!sound_log)
      throw Refusal{"cannot write " + command_line.sound_log + ": " + std::strerror(errno), kStatusUsage};
    options.sound_log = &sound_log;
  }
  platform::headless::Machine machine(std::move(options));
  return Run(machine, command_line, drives);
}

}  // namespace

int main(int argc, char **argv) {
  try {
    return Main(argc, argv);
  } catch (const dmpsetup::UsageError &error) {
    std::cerr << "dmpsetup: " << error.what() << "\nTry 'dmpsetup --help' for the options.\n";
    return kStatusUsage;
  } catch (const Refusal &refusal) {
    std::cerr << "dmpsetup: " << refusal.message << '\n';
    return refusal.status;
  } catch (const std::exception &error) {
    std::cerr << "dmpsetup: " << error.what() << '\n';
    return kStatusError;
  }
}
