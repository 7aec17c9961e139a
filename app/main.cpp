// The dmpsetup executable: reads the command line, builds the machine (a
// window, or the headless display with its script) and runs the program,
// or sends the codes of a choice without the dialog (--send).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "app/CommandLine.h"
#include "app/PrinterChoice.h"
#include "app/HostFiles.h"
#include "app/PrinterIcon.h"
#include "app/Program.h"
#include "app/WindowModules.h"
#include "platform/Modules.h"
#include "platform/Png.h"
#include "platform/QuotedName.h"
#include "platform/Signals.h"
#include "platform/headless/Headless.h"
#include "platform/posix/Posix.h"
#include "platform/printer/CupsLibrary.h"
#include "platform/printer/PrinterTarget.h"

namespace {

constexpr int kStatusError = 1;
constexpr int kStatusUsage = 2;
constexpr int kStatusScriptExhausted = 3;
constexpr int kStatusSignalBase = 128;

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
      throw Refusal{"the program's data directory is missing (looked beside " +
                        platform::Quoted(Executable(argv0).string()) +
                        " for ../share/dmpsetup and ../data); give one with "
                        "--drive C=DIR",
                    kStatusError};
    drives['C'] = data->string();
  }
  return drives;
}

std::vector<platform::headless::Step> ReadScript(const std::string &file) {
  const std::optional<std::string> text = dmpsetup::ReadWholeFile(file);
  if (!text)
    throw Refusal{"cannot read the script " + platform::Quoted(file) + ": " + std::strerror(errno),
                  kStatusUsage};
  try {
    return platform::headless::ParseScript(*text);
  } catch (const platform::headless::ScriptError &error) {
    throw Refusal{platform::Quoted(file) + ":" + std::to_string(error.line) + ": " + error.what(),
                  kStatusUsage};
  }
}

// The printer GO sends to: its CUPS queue, else its target; waiting with
// `waiter` (null: without serving a window).
platform::printer::PrinterTarget Printer(const dmpsetup::CommandLine &command_line,
                                       const dmpsetup::PrinterChoice &choice, int standard_output,
                                       platform::PrinterWaiter *waiter) {
  const platform::printer::PrinterTarget::Settings settings{command_line.printer_timeout_seconds * 1000, waiter,
                                                          standard_output};
  if (!choice.queue.empty()) return platform::printer::PrinterTarget::Queue(choice.queue, settings);
  return platform::printer::PrinterTarget(choice.printer, settings);
}

std::filesystem::path UserSettingFile() {
  return dmpsetup::UserSettingFile(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

// Where the order of the choice looks on this machine. DMPSETUP_DEVICE_ROOT
// stands for "/" where the printer devices are looked for.
dmpsetup::PrinterSources PrinterSourcesHere() {
  dmpsetup::PrinterSources sources;
  sources.environment_value = std::getenv("DMPSETUP_PRINTER");
  sources.saved = [] {
    return dmpsetup::ReadSavedPrinter(
        dmpsetup::SettingFiles(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), std::getenv("XDG_CONFIG_DIRS")),
        std::cerr);
  };
  sources.devices = [] {
    const char *root = std::getenv("DMPSETUP_DEVICE_ROOT");
    return platform::printer::FindPrinterDevices(root && *root ? root : "/");
  };
  sources.queues = [] {
    const std::string problem = platform::printer::CupsLibraryProblem();
    return problem.empty() ? platform::printer::ListCupsQueues() : platform::printer::CupsQueues{{}, problem};
  };
  return sources;
}

int ListPrinters(const dmpsetup::CommandLine &command_line) {
  dmpsetup::PrinterSources sources = PrinterSourcesHere();
  const std::vector<platform::printer::PrinterCandidate> devices = sources.devices();
  const platform::printer::CupsQueues cups = sources.queues();
  sources.devices = [&] { return devices; };
  sources.queues = [&] { return cups; };
  std::cout << dmpsetup::PrinterListing(devices, cups, dmpsetup::ChoosePrinter(command_line, sources));
  return 0;
}

// --save-printer: saves or forgets, then tells where GO now sends.
int SavePrinterSetting(const dmpsetup::CommandLine &command_line) {
  const std::string value = dmpsetup::AsSetting(*command_line.save_printer);
  if (const std::string problem = dmpsetup::SettingValueProblem(value); !value.empty() && !problem.empty())
    throw dmpsetup::UsageError("--save-printer " + platform::Quoted(value) + ": " + problem);
  const std::filesystem::path file = UserSettingFile();
  try {
    dmpsetup::SavePrinter(file, value);
  } catch (const dmpsetup::SettingError &error) {
    throw Refusal{error.what(), kStatusError};
  }
  if (value.empty())
    std::cout << "The saved printer is forgotten: " << platform::Quoted(file.string()) << " is removed.\n";
  else
    std::cout << "Saved printer = " << platform::Quoted(value) << " in " << platform::Quoted(file.string())
              << ".\n";
  const dmpsetup::PrinterChoice now = dmpsetup::ChoosePrinter({}, PrinterSourcesHere());
  std::cout << "GO sends to " << now.Shown() << ": " << now.reason << "\n";
  return 0;
}

// How the window's title names where GO sends.
std::string PrinterShown(const dmpsetup::PrinterChoice &choice) {
  if (!choice.queue.empty()) return "CUPS queue " + choice.queue;
  return choice.printer == "-" ? "standard output" : choice.printer;
}

// Runs the program on a machine and returns its exit status.
int Run(dmpsetup::MachineParts &machine, platform::Printer &printer, const dmpsetup::CommandLine &command_line,
        const std::map<char, std::string> &drives) {
  platform::posix::DosDrives dos_drives(drives, 'C');
  platform::posix::ProcessEnvironment environment;
  platform::posix::HeapMemory memory;
  platform::Platform machine_services{machine.display, machine.pointer, machine.keyboard, machine.clock,
                                      machine.speaker, machine.text,    printer,          dos_drives,
                                      environment,     memory};
  int status = 0;
  {
    vexo::Kernel k(machine_services);
    try {
      status = dmpsetup::RunProgram(k);
    } catch (const vexo::ProgramEnd &end) {
      status = end.status;
    } catch (const platform::PrinterAbandoned &) {
      status = kStatusError;
    } catch (const platform::ScriptExhausted &) {
      std::cerr << "dmpsetup: the script ran out while the program was waiting "
                   "for input\n";
      status = kStatusScriptExhausted;
    }
  }
  if (!command_line.last_frame.empty()) {
    if (const auto frame = machine.last_frame()) {
      platform::WritePalettePng(command_line.last_frame, *frame);
    } else {
      std::cerr << "dmpsetup: no graphics screen was shown; " << platform::Quoted(command_line.last_frame)
                << " not written\n";
    }
  }
  return status;
}

// With the printer on standard output, the program's own standard output
// (the text screen, a command's output) goes to standard error; the
// printer keeps a descriptor of the real one. Returns that descriptor.
int SetStandardOutputAside() {
  const int printer_output = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (printer_output < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
    throw Refusal{std::string("cannot set standard output aside for the printer: ") + std::strerror(errno),
                  kStatusError};
  return printer_output;
}

// Runs the program on a window's machine, which also serves the printer's
// wait, and says why the window did not open where it did not.
int RunShown(dmpsetup::MachineParts &machine, const dmpsetup::CommandLine &command_line,
             const dmpsetup::PrinterChoice &choice, int standard_output, const std::map<char, std::string> &drives) {
  platform::printer::PrinterTarget printer = Printer(command_line, choice, standard_output, machine.waiter);
  const int status = Run(machine, printer, command_line, drives);
  if (const std::string failure = machine.display_failure(); !failure.empty())
    std::cerr << "dmpsetup: cannot open the window: " << failure << '\n';
  return status;
}

bool HasValue(const char *variable) {
  const char *value = std::getenv(variable);
  return value && *value;
}

// Builds the window's machine in its backend's module and runs `run` on it.
int RunInModule(const char *module_name, const dmpsetup::WindowOptions &options, const dmpsetup::WindowRun &run) {
  std::string failure;
  void *module = platform::OpenModule(module_name, failure);
  const auto entry =
      module ? reinterpret_cast<dmpsetup::WindowEntry>(platform::ModuleFunction(module, dmpsetup::kWindowEntry))
             : nullptr;
  if (!entry)
    throw Refusal{"cannot open the window: the program's module " + platform::Quoted(module_name) +
                      (module ? std::string(" has no entry") : " cannot be opened: " + failure),
                  kStatusError};
  return entry(options, run);
}

// Runs the program in a window: a Wayland window of our own where the
// session is Wayland's (or --backend says so), else an X11 window through
// SDL. A Wayland display that cannot serve a window leaves it to X11 where
// there is one and the backend was not asked for.
int RunWindow(const dmpsetup::CommandLine &command_line, const dmpsetup::PrinterChoice &choice,
              int standard_output, const std::map<char, std::string> &drives) {
  using dmpsetup::Backend;
  const Backend backend = dmpsetup::BackendFor(command_line, std::getenv("DMPSETUP_BACKEND"));
  dmpsetup::WindowOptions options;
  options.scale = command_line.scale;
  options.fullscreen = command_line.fullscreen;
  options.title = "Your friend the TANDY DMP 440 - dmpsetup - " + PrinterShown(choice);
  const auto run_shown = [&](dmpsetup::MachineParts &machine) {
    return RunShown(machine, command_line, choice, standard_output, drives);
  };
  if (backend == Backend::kWayland || (backend == Backend::kAutomatic && HasValue("WAYLAND_DISPLAY"))) {
    std::optional<std::string> unserved;
    const int status = RunInModule(dmpsetup::kWaylandModule, options, [&](dmpsetup::MachineParts &machine) {
      if (machine.connect() || backend == Backend::kWayland || !HasValue("DISPLAY")) return run_shown(machine);
      unserved = machine.display_failure();
      return 0;
    });
    if (!unserved) return status;
    std::cerr << "dmpsetup: " << *unserved << "; the window opens on X11\n";
  }
  dmpsetup::IconPixels icon = dmpsetup::PrinterIcon(dmpsetup::kWindowIconSize);
  options.icon_size = icon.size;
  options.icon = std::move(icon.argb);
  return RunInModule(dmpsetup::kX11Module, options, run_shown);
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
  if (command_line.list_printers) return ListPrinters(command_line);
  if (command_line.save_printer) return SavePrinterSetting(command_line);
  const dmpsetup::PrinterChoice choice = dmpsetup::ChoosePrinter(command_line, PrinterSourcesHere());
  int standard_output = STDOUT_FILENO;
  if (choice.queue.empty() && choice.printer == "-") standard_output = SetStandardOutputAside();
  if (command_line.send) {
    platform::printer::PrinterTarget printer = Printer(command_line, choice, standard_output, nullptr);
    return dmpsetup::SendPrinterCodes(printer, command_line.pitch, command_line.quality) == 0 ? 0
                                                                                              : kStatusError;
  }
  const std::map<char, std::string> drives = DriveMap(command_line, argv[0]);

  if (!command_line.headless) return RunWindow(command_line, choice, standard_output, drives);
  platform::headless::Options options;
  options.script =
      command_line.script.empty() ? std::vector<platform::headless::Step>{} : ReadScript(command_line.script);
  std::optional<dmpsetup::OutputFile> sound_log;
  if (!command_line.sound_log.empty()) {
    if (!sound_log.emplace(command_line.sound_log))
      throw Refusal{"cannot write " + platform::Quoted(command_line.sound_log) + ": " + std::strerror(errno),
                    kStatusUsage};
    options.sound_log = &*sound_log;
  }
  platform::headless::Machine machine(std::move(options));
  dmpsetup::MachineParts parts{machine, machine, machine, machine, machine, machine, nullptr,
                               [&] { return machine.LastFrame(); }};
  platform::printer::PrinterTarget printer = Printer(command_line, choice, standard_output, nullptr);
  return Run(parts, printer, command_line, drives);
}

}  // namespace

int main(int argc, char **argv) {
  platform::CatchTerminationSignals();
  try {
    return Main(argc, argv);
  } catch (const platform::Interrupted &interrupted) {
    return kStatusSignalBase + interrupted.number;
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
