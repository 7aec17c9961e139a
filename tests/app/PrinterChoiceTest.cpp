// Where GO sends: the order of the sources, the rule that picks the printer
// found, and the forms a saved value takes.
#include <gtest/gtest.h>

#include <fstream>

#include "app/PrinterChoice.h"

namespace {

using dmpsetup::ChoosePrinter;
using dmpsetup::CommandLine;
using dmpsetup::PrinterChoice;
using dmpsetup::PrinterSources;
using platform::printer::CupsQueues;
using platform::printer::PrinterCandidate;
using platform::printer::PrinterKind;

// Writable and group stay at their defaults, and the expected reasons below read such a device as
// one that neither this user nor its group can write. A test that needs access wraps it in
// Writable.
PrinterCandidate Usb(const std::string& name) { return {.kind = PrinterKind::kUsbDevice, .name = name}; }
PrinterCandidate Port(const std::string& name) { return {.kind = PrinterKind::kParallelPort, .name = name}; }
PrinterCandidate Queue(const std::string& name, const std::string& model, const std::string& uri) {
  return {.kind = PrinterKind::kCupsQueue,
          .name = name,
          .identification = model,
          .device_uri = uri,
          .accepting = true,
          .raw = model == "Local Raw Printer",
          .local_port = uri.starts_with("usb:") || uri.starts_with("parallel:")};
}

// Takes the candidate by value and returns the changed copy, so it can wrap Usb or Port inside a
// table row.
PrinterCandidate Writable(PrinterCandidate device) {
  device.writable = true;
  return device;
}
// Names the group but leaves writable alone: the reason then ends in "join the group lp" instead
// of "nor by its group".
PrinterCandidate InGroup(PrinterCandidate device, const std::string& group) {
  device.group = group;
  return device;
}

// Sets the one option and leaves the rest of the command line at its defaults, so that nothing but
// --printer can decide.
CommandLine WithPrinter(std::string printer) {
  CommandLine c;
  c.printer = std::move(printer);
  return c;
}
CommandLine WithQueue(std::string queue) {
  CommandLine c;
  c.queue = std::move(queue);
  return c;
}

// Sources that count how often each was asked.
struct CountedSources {
  // The tests fill the members by position, so their order matters: saved, devices, queues,
  // environment. nullopt means that nothing was saved.
  std::optional<dmpsetup::SavedPrinter> saved;
  std::vector<PrinterCandidate> devices;
  std::vector<PrinterCandidate> queues;
  // nullptr stands for an unset variable and "" for one set to nothing; both let the choice pass
  // on to the saved value. It follows the lists so that tests without an environment can leave it
  // out.
  const char* environment = nullptr;
  // Counted by the callbacks below; the environment is a plain value and has no count.
  int saved_asked = 0, devices_asked = 0, queues_asked = 0;

  // The callbacks hold this, not copies of the lists: the object must stay alive and in place
  // while the returned sources are in use. The tests keep it in a local variable for the whole
  // call of ChoosePrinter.
  PrinterSources Sources() {
    PrinterSources sources;
    sources.environment_value = environment;
    sources.saved = [this] {
      ++saved_asked;
      return saved;
    };
    sources.devices = [this] {
      ++devices_asked;
      return devices;
    };
    sources.queues = [this] {
      ++queues_asked;
      // The second member is the problem met when asking the CUPS server; empty, it says that the
      // server answered, even if the list has no queue.
      return CupsQueues{queues, {}};
    };
    return sources;
  }
};

TEST(PrinterChoice, TheOrderOfTheSources) {
  // A saved queue, where the rows above it choose paths or another queue: if the saved value won
  // by mistake, both the target and the reason would differ.
  const dmpsetup::SavedPrinter saved{"queue:saved", "/home/u/.config/dmpsetup/dmpsetup.conf"};
  // The rows keep later sources filled in, so that a result proves precedence and not mere
  // absence. In "environment" the saved queue and a USB device are both there, yet /dev/usb/lp1
  // wins. Each row expects either a printer or a queue and the other one empty.
  const struct {
    const char* name;
    CommandLine command_line;
    const char* environment;
    std::optional<dmpsetup::SavedPrinter> saved;
    std::vector<PrinterCandidate> devices;
    std::string printer, queue, reason;
  } cases[] = {
      {"queue option", WithQueue("dmp"), "/dev/usb/lp1", saved, {Usb("/dev/usb/lp0")}, "", "dmp",
       "given with --queue"},
      {"printer option", WithPrinter("out.bin"), "/dev/usb/lp1", saved, {Usb("/dev/usb/lp0")}, "out.bin", "",
       "given with --printer"},
      {"environment", {}, "/dev/usb/lp1", saved, {Usb("/dev/usb/lp0")}, "/dev/usb/lp1", "",
       "given in DMPSETUP_PRINTER"},
      {"empty environment", {}, "", saved, {}, "", "saved", "saved in /home/u/.config/dmpsetup/dmpsetup.conf"},
      {"saved path", {}, nullptr, dmpsetup::SavedPrinter{"/dev/usb/lp3", "/etc/xdg/dmpsetup/dmpsetup.conf"},
       {Usb("/dev/usb/lp0")}, "/dev/usb/lp3", "", "saved in /etc/xdg/dmpsetup/dmpsetup.conf"},
      {"found", {}, nullptr, std::nullopt, {Usb("/dev/usb/lp0")}, "/dev/usb/lp0", "",
       "the only USB printer device"},
      {"nothing", {}, nullptr, std::nullopt, {}, "/dev/lp0", "",
       "the default: no printer was found on this machine"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // No queues in this test: how devices and queues compete is the matter of TheOnePrinterFound.
    CountedSources sources{c.saved, c.devices, {}, c.environment};
    const PrinterChoice choice = ChoosePrinter(c.command_line, sources.Sources());
    EXPECT_EQ(choice.printer, c.printer);
    EXPECT_EQ(choice.queue, c.queue);
    EXPECT_EQ(choice.reason, c.reason);
  }
}

TEST(PrinterChoice, AsksASourceOnlyWhenTheOnesBeforeChoseNothing) {
  CountedSources given{std::nullopt, {Usb("/dev/usb/lp0")}, {}};
  // The choice itself is dropped; what counts is which callbacks ran.
  ChoosePrinter(WithPrinter("out.bin"), given.Sources());
  // The counts only go up from 0, so a sum of 0 means that none of the three was asked.
  EXPECT_EQ(given.saved_asked + given.devices_asked + given.queues_asked, 0);

  // A USB printer device found that this user can write: the CUPS server
  // is not asked.
  CountedSources usb{std::nullopt, {Writable(Usb("/dev/usb/lp0"))}, {}};
  // Writable matters here: a sole device this user cannot write may give way to a raw queue, and
  // finding that out takes the CUPS server.
  ChoosePrinter({}, usb.Sources());
  EXPECT_EQ(usb.saved_asked, 1);
  EXPECT_EQ(usb.devices_asked, 1);
  EXPECT_EQ(usb.queues_asked, 0);
}

TEST(PrinterChoice, TheOnePrinterFound) {
  // Four queues that differ in the two properties that count. raw_usb and raw_parallel are raw and
  // on a local port, so they can be chosen; laser fails for its driver and raw_network for its
  // network address.
  const PrinterCandidate raw_usb = Queue("dmp", "Local Raw Printer", "usb://TANDY/DMP%20440");
  const PrinterCandidate raw_parallel = Queue("dmp-lpt", "Local Raw Printer", "parallel:/dev/lp0");
  const PrinterCandidate laser = Queue("laser", "HP LaserJet 4 Foomatic/ljet4", "usb://HP/LaserJet%204");
  const PrinterCandidate raw_network = Queue("office", "Local Raw Printer", "socket://10.0.0.5:9100");
  // USB devices come first, then parallel ports, then raw local queues, and a kind decides when it
  // has exactly one member: two USB devices and one port give the port. A sole device that cannot
  // be written yields to a sole raw local queue. With raw_usb and laser, laser does not count, so
  // dmp is chosen; with raw_usb and raw_parallel there are two, so /dev/usb/lp0 stays.
  const struct {
    const char* name;
    std::vector<PrinterCandidate> devices, queues;
    std::string printer, queue, reason;
  } cases[] = {
      {"one USB device", {Writable(Usb("/dev/usb/lp0"))}, {raw_usb}, "/dev/usb/lp0", "",
       "the only USB printer device"},
      {"one USB device this user cannot write, one raw queue", {InGroup(Usb("/dev/usb/lp0"), "lp")},
       {raw_usb, laser}, "", "dmp",
       "the only raw CUPS queue to a printer port of this machine, since the only USB printer device "
       "/dev/usb/lp0 is not writable by this user: join the group lp"},
      {"one port this user cannot write, one raw queue", {Port("/dev/lp0")}, {raw_parallel}, "", "dmp-lpt",
       "the only raw CUPS queue to a printer port of this machine, since the only parallel printer port "
       "/dev/lp0 is not writable by this user, nor by its group"},
      {"one USB device this user cannot write, two raw queues", {InGroup(Usb("/dev/usb/lp0"), "lp")},
       {raw_usb, raw_parallel}, "/dev/usb/lp0", "", "the only USB printer device"},
      {"one USB device this user cannot write, only a raw queue to the network", {Usb("/dev/usb/lp0")},
       {raw_network}, "/dev/usb/lp0", "", "the only USB printer device"},
      {"one USB device beside a port", {Usb("/dev/usb/lp1"), Port("/dev/lp0")}, {}, "/dev/usb/lp1", "",
       "the only USB printer device"},
      {"two USB devices, one port", {Usb("/dev/usb/lp0"), Usb("/dev/usb/lp1"), Port("/dev/lp0")}, {}, "/dev/lp0",
       "", "the only parallel printer port"},
      {"one port", {Writable(Port("/dev/lp1"))}, {raw_usb}, "/dev/lp1", "", "the only parallel printer port"},
      {"one raw queue to a USB printer", {}, {raw_usb, laser, raw_network}, "", "dmp",
       "the only raw CUPS queue to a printer port of this machine"},
      {"one raw queue to a parallel port", {}, {laser, raw_parallel}, "", "dmp-lpt",
       "the only raw CUPS queue to a printer port of this machine"},
      {"a queue through a driver", {}, {laser}, "/dev/lp0", "", "the default: no printer was found on this machine"},
      {"a raw queue to the network", {}, {raw_network}, "/dev/lp0", "",
       "the default: no printer was found on this machine"},
      {"two USB devices",
       {Usb("/dev/usb/lp0"), Usb("/dev/usb/lp1")},
       {},
       "/dev/lp0",
       "",
       "the default: no single printer was found (2 USB printer devices, 0 parallel printer ports, 0 raw CUPS "
       "queues to a printer port); choose one with --save-printer"},
      {"two raw queues",
       {},
       {raw_usb, raw_parallel, laser},
       "/dev/lp0",
       "",
       "the default: no single printer was found (0 USB printer devices, 0 parallel printer ports, 2 raw CUPS "
       "queues to a printer port); choose one with --save-printer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Nothing saved and no environment value, so that the choice rests on the devices and queues
    // of the row.
    CountedSources sources{std::nullopt, c.devices, c.queues};
    const PrinterChoice choice = ChoosePrinter({}, sources.Sources());
    EXPECT_EQ(choice.printer, c.printer);
    EXPECT_EQ(choice.queue, c.queue);
    // The reason is compared whole, counts included, since it is what tells apart a default for
    // want of printers from one for too many.
    EXPECT_EQ(choice.reason, c.reason);
  }
}

TEST(PrinterChoice, TheListingNamesEveryCandidateAndTheChoice) {
  PrinterCandidate usb = Usb("/dev/usb/lp0");
  usb.writable = true;
  usb.identification = "MFG:TANDY;CMD:EPSON;MDL:DMP 440;";
  PrinterCandidate port = Port("/dev/lp0");
  port.group = "lp";
  // Neither writable nor given a group, beside the port above that has one: the two wordings for a
  // device that is closed to this user.
  PrinterCandidate closed = Port("/dev/lp1");
  const CupsQueues cups{{Queue("laser", "HP LaserJet 4", "usb://HP/LaserJet%204")}, {}};
  // The choice is handed in, not worked out from the candidates: the last line repeats its target
  // and reason as given.
  const std::string listing = dmpsetup::PrinterListing(
      {usb, port, closed}, cups, {"/dev/usb/lp0", "", "the only USB printer device"});
  EXPECT_EQ(listing,
            "USB device /dev/usb/lp0: writable; IEEE 1284 ID 'MFG:TANDY;CMD:EPSON;MDL:DMP 440;'\n"
            "parallel port /dev/lp0: not writable by this user: join the group lp\n"
            "parallel port /dev/lp1: not writable by this user, nor by its group\n"
            "CUPS queue laser: accepts jobs, through a driver: never chosen on its own; make and model 'HP "
            "LaserJet 4'; device usb://HP/LaserJet%204\n"
            "GO sends to /dev/usb/lp0: the only USB printer device\n");

  // Names from outside are quoted: a line stays one line.
  PrinterCandidate odd = Queue("dmp\nGO sends to /dev/null", "Local Raw Printer", "usb://X/\x1b[2J");
  // The name is passed as the chosen queue too, so both lines that show it must quote it. The
  // newline comes out as $'\n' and the escape byte 0x1B as octal \033; printed raw, the name would
  // forge a "GO sends to" line of its own.
  EXPECT_EQ(dmpsetup::PrinterListing({}, {{odd}, {}}, {"", odd.name, "the only raw CUPS queue"}),
            "no USB printer device and no parallel printer port on this machine\n"
            "CUPS queue 'dmp'$'\\n''GO sends to /dev/null': accepts jobs, raw, to a printer port of this machine; "
            "make and model 'Local Raw Printer'; device 'usb://X/'$'\\033''[2J'\n"
            "GO sends to the CUPS queue 'dmp'$'\\n''GO sends to /dev/null': the only raw CUPS queue\n");

  // A problem from CUPS takes the place of the queue lines, and the missing devices get a line of
  // their own, so an empty machine still yields a full listing.
  const std::string empty = dmpsetup::PrinterListing(
      {}, {{}, "no CUPS server answers at /run/cups/cups.sock"}, {"/dev/lp0", "", "the default: ..."});
  EXPECT_EQ(empty,
            "no USB printer device and no parallel printer port on this machine\n"
            "no CUPS server answers at /run/cups/cups.sock: no CUPS queues listed\n"
            "GO sends to /dev/lp0: the default: ...\n");
}

TEST(PrinterChoice, TheFormsOfASavedValue) {
  // The row of 128 letters is one past the limit of 127. The last row has a newline followed by
  // what looks like another setting, which the check for control characters refuses although the
  // value starts as an absolute path.
  const struct {
    std::string value;
    std::string problem;  // empty: valid
  } cases[] = {
      {"/dev/usb/lp0", ""},
      {"/home/u/codes.bin", ""},
      {"-", ""},
      {"|lp -d dmp -o raw", ""},
      {"queue:dmp", ""},
      {"queue:dmp;rm|x&$(y)`z`", ""},  // one argument to the library, never to a shell
      {"", "the value is empty"},
      {"codes.bin", "a path must be absolute (a device such as /dev/usb/lp0, or a file)"},
      {"|", "| names no command"},
      {"queue:", "queue: names no queue"},
      {"queue:a b", "a CUPS queue's name has no space, '/' or '#'"},
      {"queue:a/b", "a CUPS queue's name has no space, '/' or '#'"},
      {"queue:" + std::string(128, 'q'), "a CUPS queue's name has at most 127 characters"},
      {"/dev/usb/lp0\nprinter = /etc/passwd", "the value holds a control character"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(dmpsetup::SettingValueProblem(c.value), c.problem);
  }
  // The prefix is cut off and the printer left empty for a queue, while a command keeps its "|" in
  // the printer, which is how it stays distinct from a path.
  EXPECT_EQ(dmpsetup::TargetOfSetting("queue:dmp").queue, "dmp");
  EXPECT_EQ(dmpsetup::TargetOfSetting("queue:dmp").printer, "");
  EXPECT_EQ(dmpsetup::TargetOfSetting("|cat").printer, "|cat");
}

// --save-printer makes a relative path absolute (the program may start
// anywhere), but only one that is plainly a path; a bare name of a CUPS
// queue is the queue.
TEST(PrinterChoice, WhatSavePrinterSavesForAValueGiven) {
  namespace fs = std::filesystem;
  // A bare name with no "./" before it: it is taken as a path because the file exists in the
  // current directory.
  const std::string existing = "existing-printer-file.bin";
  std::ofstream(existing).close();
  // Read at run time, since the absolute paths expected depend on where the test is started.
  const fs::path here = fs::current_path();
  // The ".." is resolved away, not just prefixed with the directory. DMP440 finds its queue in
  // spite of the case, and the saved value takes the queue's own spelling, dmp440. A note is
  // expected just where a bare name was turned into a queue.
  const struct {
    std::string given, saved, note;
  } cases[] = {
      {"./codes.bin", (here / "codes.bin").string(), ""},
      {"../out/codes.bin", (here.parent_path() / "out/codes.bin").string(), ""},
      {existing, (here / existing).string(), ""},
      {"queue:dmp", "queue:dmp", ""},
      {"/dev/usb/lp0", "/dev/usb/lp0", ""},
      {"", "", ""},
      {"dmp440", "queue:dmp440", "dmp440 is the CUPS queue dmp440: saved as queue:dmp440"},
      {"DMP440", "queue:dmp440", "DMP440 is the CUPS queue dmp440: saved as queue:dmp440"},
  };
  int asked = 0;
  // Shared with the refused names further down, so the count has to be checked before those are
  // tried.
  const auto queues = [&] {
    ++asked;
    return CupsQueues{{Queue("dmp440", "Local Raw Printer", "usb://TANDY/DMP%20440")}, {}};
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    const dmpsetup::SettingToSave setting = dmpsetup::AsSetting(c.given, queues);
    EXPECT_EQ(setting.value, c.saved);
    EXPECT_EQ(setting.note, c.note);
  }
  // Only the bare names asked the server.
  EXPECT_EQ(asked, 3);

  // lp0 could be a queue, so its message offers queue:lp0 as well; usb/lp0 has a slash, which a
  // queue's name cannot have, so queues go unmentioned.
  const struct {
    std::string given, message;
  } refused[] = {
      {"lp0",
       "--save-printer lp0: no file or device of that name here, nor a CUPS queue; give queue:lp0 for a CUPS "
       "queue, /dev/lp0 for a device, or ./lp0 for a file here"},
      {"usb/lp0", "--save-printer usb/lp0: no file or device of that name here; give /dev/usb/lp0 for a device, "
                  "or ./usb/lp0 for a file here"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.given);
    try {
      dmpsetup::AsSetting(c.given, queues);
      // Reached when nothing was thrown; without it a name wrongly accepted would pass unnoticed.
      ADD_FAILURE() << "saved";
    } catch (const dmpsetup::UsageError& error) {
      EXPECT_EQ(error.what(), c.message);
    }
  }
  // A server that does not answer is named: the name may be one of its queues.
  try {
    // No queues together with a problem: the problem appears in brackets in the message, so that
    // the user does not take the queue for nonexistent.
    dmpsetup::AsSetting("dmp", [] { return CupsQueues{{}, "no CUPS server answers at /run/cups/cups.sock"}; });
    ADD_FAILURE() << "saved";
  } catch (const dmpsetup::UsageError& error) {
    // Made a std::string because EXPECT_EQ on two C strings would compare their addresses, not
    // their text.
    EXPECT_EQ(std::string(error.what()),
              "--save-printer dmp: no file or device of that name here, nor a CUPS queue (no CUPS server answers "
              "at /run/cups/cups.sock); give queue:dmp for a CUPS queue, /dev/dmp for a device, or ./dmp for a "
              "file here");
  }
  // The checks above do not leave the test when they fail, so the file is removed then too.
  fs::remove(existing);
}

}  // namespace
