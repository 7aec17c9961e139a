// The printer devices found in a /dev and /sys tree of the test's own, and
// the printer GO then sends to.
#include <grp.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "app/PrinterChoice.h"
#include "platform/printer/PrinterDiscovery.h"
#include "tests/support/TestKernel.h"
#include "tests/support/Unprivileged.h"

namespace {

using platform::printer::FindPrinterDevices;
using platform::printer::PrinterCandidate;
using platform::printer::PrinterKind;

// The tests write this to the tree with a newline after it and expect it back without one.
constexpr const char* kTandyId = "MFG:TANDY;CMD:EPSON;MDL:DMP 440;CLS:PRINTER;";

// A tree that an unprivileged user may look through.
class DeviceTree {
 public:
  // Another user must be able to search the root, as ADeviceThisUserCannotWrite looks through the
  // tree without privileges.
  DeviceTree() { chmod(dir_.path().c_str(), 0755); }
  std::string Root() const { return dir_.path().string(); }
  std::string Path(const std::string& relative) const { return (dir_.path() / relative).string(); }
  // Gives the file `mode` and each directory between it and the root 0755, set with chmod because
  // the umask does not affect that. `relative` must not be absolute: joining an absolute path
  // discards the root, and the walk upwards might never meet it.
  void Add(const std::string& relative, std::string_view bytes = {}, mode_t mode = 0666) {
    dir_.Write(relative, bytes);
    for (std::filesystem::path p = dir_.path() / relative; p != dir_.path(); p = p.parent_path())
      chmod(p.c_str(), p == dir_.path() / relative ? mode : 0755);
  }
  // Makes a directory with its parents, for entries whose presence alone matters, such as a port
  // under sys/class/printer.
  void AddDirectory(const std::string& relative) {
    std::filesystem::create_directories(dir_.path() / relative);
    for (std::filesystem::path p = dir_.path() / relative; p != dir_.path(); p = p.parent_path())
      chmod(p.c_str(), 0755);
  }

 private:
  testing_support::TempDir dir_;
};

std::string ChoiceIn(const std::vector<PrinterCandidate>& devices) {
  dmpsetup::PrinterSources sources;
  // Only the device source is replaced, so the choice is made from the list passed in. Capturing
  // by reference works because ChoosePrinter is called before `devices` goes away.
  sources.devices = [&] { return devices; };
  const dmpsetup::PrinterChoice choice = dmpsetup::ChoosePrinter({}, sources);
  return choice.printer + ": " + choice.reason;
}

TEST(PrinterDevices, ATableOfTrees) {
  const struct {
    const char* name;
    std::function<void(DeviceTree&)> build;
    std::vector<std::string> found;  // kind letter (u, p) and path below the root
    std::string choice;              // path below the root (or /dev/lp0) and reason
  } cases[] = {
      {"none", [](DeviceTree&) {}, {}, "/dev/lp0: the default: no printer was found on this machine"},
      {"one USB device",
       [](DeviceTree& t) {
         t.Add("dev/usb/lp0");
         t.Add("sys/class/usbmisc/lp0/device/ieee1284_id", std::string(kTandyId) + "\n");
       },
       {"u dev/usb/lp0"},
       "@dev/usb/lp0: the only USB printer device"},
      {"two USB devices",
       [](DeviceTree& t) {
         // Added with 10 before 2, yet expected as lp2, lp10: the order follows the number, where
         // sorting as text would put lp10 first.
         t.Add("dev/usb/lp10");
         t.Add("dev/usb/lp2");
       },
       {"u dev/usb/lp2", "u dev/usb/lp10"},
       "/dev/lp0: the default: no single printer was found (2 USB printer devices, 0 parallel printer ports, 0 "
       "raw CUPS queues to a printer port); choose one with --save-printer"},
      {"a parallel port",
       [](DeviceTree& t) {
         t.Add("dev/lp0");
         // This entry makes dev/lp0 count as a port; the next case has the same device without it
         // and finds nothing. USB devices need no such entry, as the case of two USB devices
         // shows.
         t.AddDirectory("sys/class/printer/lp0");
       },
       {"p dev/lp0"},
       "@dev/lp0: the only parallel printer port"},
      {"parallel devices without their ports",
       [](DeviceTree& t) {
         t.Add("dev/lp0");
         t.Add("dev/lp1");
         t.Add("dev/lpx");
       },
       {},
       "/dev/lp0: the default: no printer was found on this machine"},
      {"a USB device beside a port",
       [](DeviceTree& t) {
         // The USB device is listed first and chosen, so a parallel port beside it does not make
         // the choice ambiguous; two devices of the USB kind do.
         t.Add("dev/usb/lp0");
         t.Add("dev/lp0");
         t.AddDirectory("sys/class/printer/lp0");
       },
       {"u dev/usb/lp0", "p dev/lp0"},
       "@dev/usb/lp0: the only USB printer device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceTree tree;
    c.build(tree);
    const std::vector<PrinterCandidate> devices = FindPrinterDevices(tree.Root());
    std::vector<std::string> found;
    for (const PrinterCandidate& device : devices) {
      // Brings the device's full path back to the table's form, such as "u dev/usb/lp0", since the
      // root differs from run to run.
      found.push_back(std::string(device.kind == PrinterKind::kUsbDevice ? "u " : "p ") +
                      std::filesystem::path(device.name).lexically_relative(tree.Root()).string());
      EXPECT_TRUE(device.writable) << device.name;
    }
    EXPECT_EQ(found, c.found);
    std::string choice = c.choice;
    // '@' marks a path below the tree's root, which is known only now; without it the expected
    // text is the fixed default /dev/lp0.
    if (choice.starts_with('@')) choice = tree.Path(choice.substr(1));
    EXPECT_EQ(ChoiceIn(devices), choice);
  }
}

TEST(PrinterDevices, TheUsbPrintersOwnIdentification) {
  DeviceTree tree;
  tree.Add("dev/usb/lp0");
  tree.Add("sys/class/usbmisc/lp0/device/ieee1284_id", std::string(kTandyId) + "\n");
  // No identification file for this one: it must still be listed, with an empty identification.
  tree.Add("dev/usb/lp1");
  const std::vector<PrinterCandidate> devices = FindPrinterDevices(tree.Root());
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].identification, kTandyId);
  EXPECT_EQ(devices[1].identification, "");
}

// An identification that is no small regular file is one line and left
// out, without holding the start or filling the memory.
TEST(PrinterDevices, AnIdentificationThatIsNoSmallFileIsALineAndLeftOut) {
  const std::string id = "sys/class/usbmisc/lp0/device/ieee1284_id";
  const struct {
    const char* name;
    std::function<void(DeviceTree&)> make;
    std::string line;  // after "dmpsetup: FILE: "
  } cases[] = {
      {"a FIFO", [&](DeviceTree& t) { t.AddDirectory("sys/class/usbmisc/lp0/device"); mkfifo(t.Path(id).c_str(), 0644); },
       "a FIFO, not a regular file"},
      {"/dev/zero",
       [&](DeviceTree& t) {
         // The directory has to exist before a link can be put in it. The expected line names a
         // device, so the file type is judged after following the link, and before reading, as
         // /dev/zero never ends.
         t.AddDirectory("sys/class/usbmisc/lp0/device");
         std::filesystem::create_symlink("/dev/zero", t.Path(id));
       },
       "a device, not a regular file"},
      {"a directory", [&](DeviceTree& t) { t.AddDirectory(id); }, "a directory, not a file"},
      {"2 KB", [&](DeviceTree& t) { t.Add(id, std::string(2048, 'x')); }, "larger than 1 KB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceTree tree;
    tree.Add("dev/usb/lp0");
    c.make(tree);
    // Captures only what the search itself prints, so the comparison below also proves that there
    // is exactly one line.
    testing::internal::CaptureStderr();
    const std::vector<PrinterCandidate> devices = FindPrinterDevices(tree.Root());
    const std::string err = testing::internal::GetCapturedStderr();
    // The printer stays in the list; a bad identification costs only the identification.
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].identification, "");
    EXPECT_EQ(err, "dmpsetup: " + tree.Path(id) + ": " + c.line + "; the identification is left out\n");
  }
}

// The device's owner may only read it; its group may write: an ordinary
// user (as root: "nobody") must join the group, while root itself can
// write, and is told so.
TEST(PrinterDevices, ADeviceThisUserCannotWrite) {
  DeviceTree tree;
  tree.Add("dev/usb/lp0", {}, 0460);
  // No write bit at all, so joining a group would not help, and the expected group is empty.
  tree.Add("dev/lp0", {}, 0440);
  tree.AddDirectory("sys/class/printer/lp0");
  struct stat info {};
  ASSERT_EQ(stat(tree.Path("dev/usb/lp0").c_str(), &info), 0);
  // The new file's group depends on the system, so it is read back from the file. A group id
  // without a name gives null here, and the number stands in for the name.
  const group* owner = getgrgid(info.st_gid);
  const std::string group = owner ? owner->gr_name : std::to_string(info.st_gid);

  const std::string seen = testing_support::AsUnprivilegedUser([&] {
    std::string text;
    for (const PrinterCandidate& device : FindPrinterDevices(tree.Root()))
      text += (device.writable ? "writable" : "not writable, group '" + device.group + "'") + "\n";
    return text;
  });
  // The USB device comes first, then the parallel port, in the order of the search.
  EXPECT_EQ(seen, "not writable, group '" + group + "'\nnot writable, group ''\n");

  // Permission bits do not hold root back, so even the 0440 device counts as writable. Other users
  // skip this part.
  if (testing_support::RunningAsRoot()) {
    const std::vector<PrinterCandidate> as_root = FindPrinterDevices(tree.Root());
    ASSERT_EQ(as_root.size(), 2u);
    EXPECT_TRUE(as_root[0].writable);
    EXPECT_TRUE(as_root[1].writable);
  }
}

TEST(PrinterDevices, NoCupsServerIsALineNotAFailure) {
  testing_support::TempDir dir;
  // Points the CUPS library at a socket that does not exist, so the result does not depend on a
  // server running on the test machine. The variable is removed straight after the call, before
  // the checks, so that later tests in this process do not see it.
  setenv("CUPS_SERVER", (dir.path() / "no-server.sock").c_str(), 1);
  const platform::printer::CupsQueues cups = platform::printer::ListCupsQueues();
  unsetenv("CUPS_SERVER");
  EXPECT_TRUE(cups.queues.empty());
  // The failure comes back as text naming the address tried, beside an empty list of queues.
  EXPECT_EQ(cups.problem, "no CUPS server answers at " + (dir.path() / "no-server.sock").string());
}

}  // namespace
