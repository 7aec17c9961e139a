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
#include "app/PrinterChooser.h"
#include "app/HostFiles.h"
#include "app/PrinterIcon.h"
#include "app/PrinterTroubleBox.h"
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
// Added to the signal's number, as shells report it: SIGTERM, number 15, gives 143.
constexpr int kStatusSignalBase = 128;

// A reason to stop before the program runs, with the exit status.
struct Refusal {
  // Printed by main after "dmpsetup: ", so it carries no prefix or line end of its own.
  std::string message;
  int status;
};

// The link names the running binary however it was started. Where it cannot be read, argv0 is made
// absolute against the current directory. DriveMap looks for the data directory from this path.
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

// A script is text lines; a file past this is none (a device such as
// /dev/zero would never end).
constexpr size_t kMostScriptBytes = 16 * 1024 * 1024;

std::vector<platform::headless::Step> ReadScript(const std::string &file) {
  const std::optional<std::string> text = dmpsetup::ReadWholeFile(file, kMostScriptBytes);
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
// `waiter` (null: without serving a window), asking `trouble` before a
// failure surfaces (null: it surfaces at once).
platform::printer::PrinterTarget Printer(const dmpsetup::CommandLine &command_line,
                                       const dmpsetup::PrinterChoice &choice, int standard_output,
                                       platform::PrinterWaiter *waiter,
                                       platform::printer::PrinterTroubleHandler *trouble) {
  const platform::printer::PrinterTarget::Settings settings{command_line.printer_timeout_seconds * 1000, waiter,
                                                          standard_output, trouble};
  if (!choice.queue.empty()) return platform::printer::PrinterTarget::Queue(choice.queue, settings);
  return platform::printer::PrinterTarget(choice.printer, settings);
}

std::filesystem::path UserSettingFile() {
  return dmpsetup::UserSettingFile(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

// This user's setting files: the system's, then the user's own.
std::vector<std::filesystem::path> SettingFilesHere() {
  return dmpsetup::SettingFiles(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), std::getenv("XDG_CONFIG_DIRS"));
}

// Where the order of the choice looks on this machine. DMPSETUP_DEVICE_ROOT
// stands for "/" where the printer devices are looked for.
dmpsetup::PrinterSources PrinterSourcesHere() {
  dmpsetup::PrinterSources sources;
  sources.environment_value = std::getenv("DMPSETUP_PRINTER");
  sources.saved = [] { return dmpsetup::ReadSavedPrinter(SettingFilesHere(), std::cerr, std::getenv("HOME")); };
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
  sources.devices = [&devices] { return devices; };
  sources.queues = [&cups] { return cups; };
  const std::string listing = dmpsetup::PrinterListing(devices, cups, dmpsetup::ChoosePrinter(command_line, sources));
  platform::ThrowIfInterrupted();
  std::cout << listing;
  return 0;
}

// --save-printer: saves or forgets, then tells where GO now sends.
int SavePrinterSetting(const dmpsetup::CommandLine &command_line) {
  const dmpsetup::PrinterSources sources = PrinterSourcesHere();
  const dmpsetup::SettingToSave setting = dmpsetup::AsSetting(*command_line.save_printer, sources.queues);
  const std::string &value = setting.value;
  if (const std::string problem = dmpsetup::SettingValueProblem(value); !value.empty() && !problem.empty())
    throw dmpsetup::UsageError("--save-printer " + platform::Quoted(value) + ": " + problem);
  std::vector<std::string> told;
  try {
    told = dmpsetup::SaveChosenPrinter(UserSettingFile(), value, sources);
  } catch (const dmpsetup::SettingError &error) {
    throw Refusal{error.what(), kStatusError};
  }
  if (!setting.note.empty()) std::cout << setting.note << ".\n";
  for (const std::string &line : told) std::cout << line << '\n';
  return 0;
}

// The window's title names where GO sends; where nothing was found it says
// so first, as a failure's title does, so that a short title bar shows it.
std::string WindowTitle(const dmpsetup::PrinterChoice &choice) {
  if (choice.nothing_found) return "no printer found - dmpsetup";
  const std::string own = "Your friend the TANDY DMP 440 - dmpsetup - ";
  if (!choice.queue.empty()) return own + "CUPS queue " + choice.queue;
  return own + (choice.printer == "-" ? "standard output" : choice.printer);
}

// What a run shows: the dialog, or the chooser; and the window's title.
struct Screen {
  std::string title;
  std::function<int(vexo::Kernel &)> run;
};

// Runs the program on a machine, with `box` answering the printer's
// failures in its kernel and the focus moved by keys while the printer
// waits drawn there, and returns its exit status.
int Run(dmpsetup::MachineParts &machine, platform::Printer &printer, dmpsetup::PrinterTroubleBox &box,
        const dmpsetup::CommandLine &command_line, const std::map<char, std::string> &drives, const Screen &screen) {
  platform::posix::DosDrives dos_drives(drives, 'C');
  platform::posix::ProcessEnvironment environment;
  platform::posix::HeapMemory memory;
  platform::Platform machine_services{machine.display, machine.pointer, machine.keyboard, machine.clock,
                                      machine.speaker, machine.text,    printer,          dos_drives,
                                      environment,     memory};
  int status = 0;
  {
    vexo::Kernel k(machine_services);
    box.ShowIn(&k);
    machine.set_focus_mark([&k](bool on_cancel) { dmpsetup::ShowDialogFocus(k, on_cancel); });
    try {
      status = screen.run(k);
    } catch (const vexo::ProgramEnd &end) {
      status = end.status;
    } catch (const platform::PrinterAbandoned &) {
      status = kStatusError;
    } catch (const platform::DisplayLost &) {
      status = kStatusError;
    } catch (const platform::ScriptExhausted &) {
      std::cerr << "dmpsetup: the script ran out while the program was waiting "
                   "for input\n";
      status = kStatusScriptExhausted;
    }
    box.ShowIn(nullptr);
    machine.set_focus_mark({});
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
  // The copy must be made before dup2 replaces descriptor 1, or the real output would be lost.
  // Asking for 3 or higher keeps it clear of the three standard descriptors even if one of them is
  // closed, and close-on-exec keeps it from programs started later.
  const int printer_output = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (printer_output < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
    throw Refusal{std::string("cannot set standard output aside for the printer: ") + std::strerror(errno),
                  kStatusError};
  return printer_output;
}

// Runs the program on a machine that also serves the printer's wait (where
// the dialog's Cancel gives up on it), with the box that offers Retry.
int RunWaiting(dmpsetup::MachineParts &machine, const dmpsetup::CommandLine &command_line,
               const dmpsetup::PrinterChoice &choice, int standard_output, const std::map<char, std::string> &drives,
               const Screen &screen) {
  machine.set_cancel_button(dmpsetup::DialogCancelButton());
  dmpsetup::PrinterTroubleBox box(choice);
  platform::printer::PrinterTarget printer = Printer(command_line, choice, standard_output, machine.waiter, &box);
  return Run(machine, printer, box, command_line, drives, screen);
}

// Runs the program in a window's machine, and says why the window did not
// open where it did not.
int RunShown(dmpsetup::MachineParts &machine, const dmpsetup::CommandLine &command_line,
             const dmpsetup::PrinterChoice &choice, int standard_output, const std::map<char, std::string> &drives,
             const Screen &screen) {
  const int status = RunWaiting(machine, command_line, choice, standard_output, drives, screen);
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
              int standard_output, const std::map<char, std::string> &drives, const Screen &screen) {
  using dmpsetup::Backend;
  const Backend backend = dmpsetup::BackendFor(command_line, std::getenv("DMPSETUP_BACKEND"));
  dmpsetup::WindowOptions options;
  options.scale = command_line.scale;
  options.fullscreen = command_line.fullscreen;
  options.title = screen.title;
  const auto run_shown = [&](dmpsetup::MachineParts &machine) {
    return RunShown(machine, command_line, choice, standard_output, drives, screen);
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

// Runs the program on the headless display, driven by the script.
int RunHeadless(const dmpsetup::CommandLine &command_line, const dmpsetup::PrinterChoice &choice,
                int standard_output, const std::map<char, std::string> &drives, const Screen &screen) {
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
  dmpsetup::MachineParts parts = dmpsetup::WaitingParts(machine);
  // Without steps for it the printer waits in its own poll, waking for nothing.
  if (!machine.HasStepsForThePrinter()) parts.waiter = nullptr;
  return RunWaiting(parts, command_line, choice, standard_output, drives, screen);
}

// --choose-printer: the chooser window over what --list-printers lists;
// Save saves as --save-printer does and tells the same on standard output.
int ChoosePrinterInWindow(const dmpsetup::CommandLine &command_line, const char *argv0) {
  dmpsetup::PrinterSources sources = PrinterSourcesHere();
  const platform::printer::CupsQueues cups = sources.queues();
  dmpsetup::ChooserContents contents;
  // The setting files' problems go to standard error, and into the window.
  sources.saved = [&] {
    dmpsetup::SettingsRead read = dmpsetup::ReadSettings(SettingFilesHere(), std::getenv("HOME"));
    for (const std::string &problem : read.problems) std::cerr << "dmpsetup: " << problem << '\n';
    contents.setting_problems = std::move(read.problems);
    return read.saved;
  };
  const std::vector<platform::printer::PrinterCandidate> devices = sources.devices();
  contents.candidates = devices;
  contents.candidates.insert(contents.candidates.end(), cups.queues.begin(), cups.queues.end());
  contents.queues_problem = cups.problem;
  sources.devices = [&devices] { return devices; };
  sources.queues = [&cups] { return cups; };
  contents.now = dmpsetup::ChoosePrinter(command_line, sources);
  platform::ThrowIfInterrupted();
  contents.save = [&](const std::string &value) {
    try {
      const std::vector<std::string> told =
          dmpsetup::SaveChosenPrinter(UserSettingFile(), value, PrinterSourcesHere());
      for (const std::string &line : told) std::cout << line << '\n';
      return told;
    } catch (const dmpsetup::SettingError &error) {
      std::cerr << "dmpsetup: " << error.what() << '\n';
      throw;
    }
  };
  const Screen chooser{"Choose the Printer - dmpsetup", [&](vexo::Kernel &k) {
                         return dmpsetup::RunProgram(k, [&](vexo::Kernel &kernel) {
                           return dmpsetup::PrinterChooser(kernel, contents);
                         });
                       }};
  const std::map<char, std::string> drives = DriveMap(command_line, argv0);
  if (command_line.headless) return RunHeadless(command_line, contents.now, STDOUT_FILENO, drives, chooser);
  return RunWindow(command_line, contents.now, STDOUT_FILENO, drives, chooser);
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
  if (command_line.choose_printer) return ChoosePrinterInWindow(command_line, argv[0]);
  const dmpsetup::PrinterChoice choice = dmpsetup::ChoosePrinter(command_line, PrinterSourcesHere());
  platform::ThrowIfInterrupted();
  int standard_output = STDOUT_FILENO;
  if (choice.queue.empty() && choice.printer == "-") standard_output = SetStandardOutputAside();
  if (command_line.send) {
    platform::printer::PrinterTarget printer = Printer(command_line, choice, standard_output, nullptr, nullptr);
    return dmpsetup::SendPrinterCodes(printer, command_line.pitch, command_line.quality) == 0 ? 0
                                                                                              : kStatusError;
  }
  const std::map<char, std::string> drives = DriveMap(command_line, argv[0]);
  const Screen dialog{WindowTitle(choice), [](vexo::Kernel &k) { return dmpsetup::RunProgram(k); }};
  if (!command_line.headless) return RunWindow(command_line, choice, standard_output, drives, dialog);
  return RunHeadless(command_line, choice, standard_output, drives, dialog);
}

}  // namespace

int main(int argc, char **argv) {
  // Installed before any work, so that a signal during the printer lookup or a transfer can also
  // surface as Interrupted.
  platform::CatchTerminationSignals();
  try {
    return Main(argc, argv);
  } catch (const platform::Interrupted &interrupted) {
    // A signal of number 2 ends the process with status 130, without a message.
    return kStatusSignalBase + interrupted.number;
  } catch (const dmpsetup::UsageError &error) {
    std::cerr << "dmpsetup: " << error.what() << "\nTry 'dmpsetup --help' for the options.\n";
    // The special cases stand before std::exception, which would otherwise take a UsageError and
    // give it the plain error status. Refusal is not derived from it and needs its own handler.
    return kStatusUsage;
  } catch (const Refusal &refusal) {
    std::cerr << "dmpsetup: " << refusal.message << '\n';
    return refusal.status;
  } catch (const std::exception &error) {
    std::cerr << "dmpsetup: " << error.what() << '\n';
    return kStatusError;
  }
}
