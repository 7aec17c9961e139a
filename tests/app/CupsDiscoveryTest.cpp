// The CUPS queues --list-printers finds on a private CUPS server, and the
// one GO would send to: only a raw queue to a printer port of this machine,
// never a queue whose driver serves another printer.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/app/ProgramRun.h"
#include "tests/support/CupsServer.h"
#include "tests/support/FakeIppServer.h"
#include "tests/support/HelperProcess.h"
#include "tests/support/TestKernel.h"
#include "tests/support/Unprivileged.h"

namespace {

using app_tests::ProgramRun;
using app_tests::RunResult;
using testing_support::CupsServer;

// A PPD of a PostScript laser printer: a queue with a driver.
constexpr const char* kLaserPpd = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "LASER.PPD"
*Manufacturer: "Test"
*Product: "(Laser)"
*ModelName: "Test Laser"
*ShortNickName: "Test Laser"
*NickName: "Test Laser PS"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*OpenUI *PageSize: PickOne
*DefaultPageSize: Letter
*PageSize Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*DefaultPageRegion: Letter
*PageRegion Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: Letter
*ImageableArea Letter: "0 0 612 792"
*DefaultPaperDimension: Letter
*PaperDimension Letter: "612 792"
)ppd";

// The printer ports of this machine as backends of the test's: "usb" and
// "parallel" append each job to out/SCHEME.prn in the server's directory.
std::string PortBackend(const std::string& out) {
  return "#!/bin/sh\nif [ $# -eq 0 ]; then exit 0; fi\ncat ${6:+\"$6\"} >> " + out + "/${DEVICE_URI%%:*}.prn\n";
}

// One script serves both schemes because it picks its output file from the URI at run time. The
// tests call this before they add queues with usb or parallel devices.
bool AddPortBackends(CupsServer& server) {
  const std::string script = PortBackend(server.directory() + "/out");
  return server.AddBackend("usb", script) && server.AddBackend("parallel", script);
}

// Adds a queue with the laser's driver, through lpadmin, bounded in time.
bool AddDriverQueue(CupsServer& server, const std::string& name, const std::string& device_uri) {
  const std::string ppd = server.directory() + "/laser.ppd";
  // The temporary stream closes at the end of this statement, so the PPD is complete on disk
  // before lpadmin reads it.
  std::ofstream(ppd) << kLaserPpd;
  testing_support::HelperProcess::Options options;
  options.environment = server.Environment();
  options.log_file = server.directory() + "/log/driver-queue.log";
  // The -E has to follow -p: there it enables the queue and lets it accept jobs, while ahead of -p
  // it would ask for encryption.
  testing_support::HelperProcess lpadmin({"/usr/sbin/lpadmin", "-p", name, "-v", device_uri, "-P", ppd, "-E"},
                                         options);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (lpadmin.Running() && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const int status = lpadmin.Stop();
  // A negative status is turned away before the wait macros read it, and an lpadmin ended by a
  // signal counts as a failure.
  return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

RunResult ListPrinters(const std::string& server) {
  ProgramRun run;
  run.environment["CUPS_SERVER"] = server;
  return run.Execute({"--list-printers"});
}

// Drops the final character, taken to be the newline, and returns what follows the last newline
// left: "a\nb\n" gives "b". With a single line rfind finds nothing, and npos + 1 wraps to 0, so
// the whole line comes back. Empty text gives an empty string.
std::string LastLine(const std::string& text) {
  const std::string body = text.substr(0, text.size() - 1);
  return body.substr(body.rfind('\n') + 1);
}

TEST(CupsDiscovery, TheRawQueueToAUsbPrinterAndNeverTheDriversQueue) {
  CupsServer server;
  ASSERT_TRUE(server.Running()) << server.failure();
  ASSERT_TRUE(AddPortBackends(server));
  ASSERT_TRUE(server.AddQueue("dmp", "usb://TANDY/DMP%20440")) << server.Log();
  ASSERT_TRUE(AddDriverQueue(server, "laser", "usb://Test/Laser")) << server.Log();
  // A raw queue whose device is no printer port: being raw is not enough to be chosen.
  ASSERT_FALSE(server.AddCaptureQueue("file").empty()) << server.Log();
  const RunResult result = ListPrinters(server.server());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const std::string capture = server.directory() + "/out/file.prn";
  // The queues are expected in name order (dmp, file, laser), although laser was added before
  // file.
  EXPECT_EQ(result.out,
            "no USB printer device and no parallel printer port on this machine\n"
            "CUPS queue dmp: accepts jobs, raw, to a printer port of this machine; make and model 'Local Raw "
            "Printer'; device usb://TANDY/DMP%20440\n"
            "CUPS queue file: accepts jobs, raw, to no printer port of this machine: never chosen on its own; make "
            "and model 'Local Raw Printer'; device capture:" + capture + "\n"
            "CUPS queue laser: accepts jobs, through a driver: never chosen on its own; make and model 'Test Laser "
            "PS'; device usb://Test/Laser\n"
            "GO sends to the CUPS queue dmp: the only raw CUPS queue to a printer port of this machine\n");

  // GO sends there, byte for byte.
  ProgramRun run;
  // With no printer named by the run, the target has to come from the discovery.
  run.printer.clear();
  run.environment["CUPS_SERVER"] = server.server();
  const RunResult sent = run.Run({"key Enter"});
  EXPECT_EQ(sent.status, 0) << sent.err << server.Log();
  // These are the codes for 10 cpi and draft, the options selected at the start. The laser queue
  // uses the usb scheme too, so a job sent there would be appended to this same file and break the
  // comparison.
  EXPECT_EQ(app_tests::ReadFile(server.directory() + "/out/usb.prn"), "\x1B\x21\x1B\x21\x1B\x49\x01");
}

// The cases build on one server, so their order matters: no queue, then the driver's queue alone,
// then two raw queues beside it.
TEST(CupsDiscovery, NoQueueADriversQueueAloneOrSeveralRawQueuesKeepTheDefault) {
  CupsServer server;
  ASSERT_TRUE(server.Running()) << server.failure();
  ASSERT_TRUE(AddPortBackends(server));
  EXPECT_EQ(ListPrinters(server.server()).out,
            "no USB printer device and no parallel printer port on this machine\n"
            "the CUPS server has no queues\n"
            "GO sends to /dev/lp0: the default: no printer was found on this machine\n");
  ASSERT_TRUE(AddDriverQueue(server, "laser", "usb://Test/Laser")) << server.Log();
  EXPECT_EQ(LastLine(ListPrinters(server.server()).out),
            "GO sends to /dev/lp0: the default: no printer was found on this machine");

  ASSERT_TRUE(server.AddQueue("dmp", "usb://TANDY/DMP%20440")) << server.Log();
  // The test's own parallel backend takes this URI, and it uses only the scheme, so a job here
  // would not open /dev/lp0.
  ASSERT_TRUE(server.AddQueue("dmp-lpt", "parallel:/dev/lp0")) << server.Log();
  const RunResult result = ListPrinters(server.server());
  EXPECT_EQ(result.status, 0) << result.err;
  // The count is 2 because laser, though on a usb device, has a driver and is left out.
  EXPECT_EQ(LastLine(result.out),
            "GO sends to /dev/lp0: the default: no single printer was found (0 USB printer devices, 0 parallel "
            "printer ports, 2 raw CUPS queues to a printer port); choose one with --save-printer");
}

// A queue paused and rejecting is shown as both, with both commands; one
// that sends to another machine's server is remote, with its host, and the
// raw ones are judged by CUPS's attributes, not by their make and model.
TEST(CupsDiscovery, EveryStateWithItsHintAndARemoteQueueWithItsHost) {
  CupsServer server;
  ASSERT_TRUE(server.Running()) << server.failure();
  ASSERT_TRUE(AddPortBackends(server));
  ASSERT_TRUE(server.AddBackend("ipp", PortBackend(server.directory() + "/out")));
  ASSERT_TRUE(server.AddQueue("both", "usb://TANDY/DMP%20440")) << server.Log();
  ASSERT_TRUE(server.Disable("both", "paper jam")) << server.Log();
  ASSERT_TRUE(server.Reject("both", "paper jam")) << server.Log();
  ASSERT_TRUE(server.AddQueue("paused", "parallel:/dev/lp0")) << server.Log();
  ASSERT_TRUE(server.Disable("paused", "switched off")) << server.Log();
  ASSERT_TRUE(server.AddQueue("remote", "ipp://printhost/printers/dmp440")) << server.Log();
  const RunResult result = ListPrinters(server.server());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "no USB printer device and no parallel printer port on this machine\n"
            "CUPS queue both: rejects jobs, stopped ('paper jam'), raw, to a printer port of this machine; make and "
            "model 'Local Raw Printer'; device usb://TANDY/DMP%20440; cupsenable both starts it; cupsaccept both "
            "lets it take jobs\n"
            "CUPS queue paused: accepts jobs, stopped ('switched off'), raw, to a printer port of this machine; make "
            "and model 'Local Raw Printer'; device parallel:/dev/lp0; cupsenable paused starts it\n"
            "CUPS queue remote: accepts jobs, raw, remote: to the host printhost: never chosen on its own; make and "
            "model 'Remote Printer'; device ipp://printhost/printers/dmp440\n"
            "GO sends to /dev/lp0: the default: no single printer was found (0 USB printer devices, 0 parallel "
            "printer ports, 2 raw CUPS queues to a printer port); choose one with --save-printer\n");
}

// A server that takes the connection and never answers: a line, and no
// wait past the short deadline (the bound here is generous for a loaded
// machine; the program gives up after about a second).
TEST(CupsDiscovery, AServerThatNeverAnswersIsALine) {
  ProgramRun run;
  const testing_support::SilentServer silent(run.Path("silent.sock").string());
  ASSERT_TRUE(silent.listening());
  const std::string& path = silent.path();
  run.environment["CUPS_SERVER"] = path;
  const auto start = std::chrono::steady_clock::now();
  const RunResult result = run.Execute({"--list-printers"});
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("the CUPS server at " + path + " did not list its queues"), std::string::npos)
      << result.out;
  EXPECT_LT(took, std::chrono::seconds(5));
}

// A user who may not write to the one USB device found (its owner may only
// read it, its group may write), beside one raw queue to a USB printer: GO
// sends to the queue, and the listing says why. As root the program runs
// as "nobody", to see what an ordinary user sees.
TEST(CupsDiscovery, TheQueueInPlaceOfTheOneDeviceThisUserCannotWrite) {
  CupsServer server;
  ASSERT_TRUE(server.Running()) << server.failure();
  ASSERT_TRUE(AddPortBackends(server));
  ASSERT_TRUE(server.AddQueue("dmp", "usb://TANDY/DMP%20440")) << server.Log();
  testing_support::TempDir tree;
  const std::filesystem::path device = tree.Write("dev/usb/lp0", "");
  for (const std::filesystem::path& directory : {tree.path(), tree.path() / "dev", tree.path() / "dev/usb"})
    chmod(directory.c_str(), 0755);
  chmod(device.c_str(), 0460);
  struct stat info {};
  ASSERT_EQ(stat(device.c_str(), &info), 0);
  const group* owner = getgrgid(info.st_gid);
  const std::string group = owner ? owner->gr_name : std::to_string(info.st_gid);

  const std::string command = "env -i DMPSETUP_DEVICE_ROOT=" + tree.path().string() +
                              " CUPS_SERVER=" + server.server() + " XDG_CONFIG_HOME=" +
                              (tree.path() / "config").string() + " XDG_CONFIG_DIRS=" +
                              (tree.path() / "xdg").string() + " " + DMPSETUP_PROGRAM + " --list-printers 2>&1";
  const std::string listed = testing_support::AsUnprivilegedUser([&] {
    std::string output;
    if (FILE* program = popen(command.c_str(), "r")) {
      char buffer[4096];
      for (size_t got; (got = fread(buffer, 1, sizeof buffer, program)) > 0;) output.append(buffer, got);
      pclose(program);
    }
    return output;
  });
  const std::string not_writable = "not writable by this user: join the group " + group;
  EXPECT_NE(listed.find("USB device " + device.string() + ": " + not_writable + "\n"), std::string::npos)
      << listed;
  EXPECT_EQ(LastLine(listed),
            "GO sends to the CUPS queue dmp: the only raw CUPS queue to a printer port of this machine, since "
            "the only USB printer device " + device.string() + " is " + not_writable)
      << listed;
}

// Straight after lpadmin -p dmp440, --save-printer dmp440 means the queue,
// and says so; a bare name that is neither a queue nor a file here is
// refused with the forms to give, and nothing is saved.
TEST(CupsDiscovery, SavePrinterTakesABareQueueNameAsTheQueue) {
  CupsServer server;
  ASSERT_TRUE(server.Running()) << server.failure();
  ASSERT_TRUE(AddPortBackends(server));
  ASSERT_TRUE(server.AddQueue("dmp440", "usb://TANDY/DMP%20440")) << server.Log();
  ProgramRun run;
  run.environment["CUPS_SERVER"] = server.server();
  const std::string file = run.Path("config/dmpsetup/dmpsetup.conf").string();
  RunResult result = run.Execute({"--save-printer", "dmp440"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "dmp440 is the CUPS queue dmp440: saved as queue:dmp440.\n"
            "Saved printer = queue:dmp440 in " +
                file +
                ".\n"
                "GO sends to the CUPS queue dmp440: saved in " +
                file + "\n");

  const std::string saved = app_tests::ReadFile(file);
  for (const char* name : {"lp0", "usb/lp0"}) {
    SCOPED_TRACE(name);
    result = run.Execute({"--save-printer", name});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("no file or device of that name here"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("queue:") != std::string::npos, std::string(name) == "lp0") << result.err;
    EXPECT_EQ(app_tests::ReadFile(file), saved);
  }
}

}  // namespace
