/*
 * Runs a private cupsd for a test and drives it with the CUPS tools and libcups. The constructor
 * lays out a temporary directory, writes the configuration and the capture backend, spawns the
 * daemon and polls its socket; a step that fails there leaves its reason in failure_, which
 * Running() takes as not running. Queue changes go through RunTool, which points a tool at the
 * socket by CUPS_SERVER, while UnfinishedJobs connects to the socket itself and CountRequests and
 * Log read the files under log. The daemon has to be stopped before its directory is removed.
 */
#include "tests/support/CupsServer.h"

#include <cups/cups.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace testing_support {
namespace {

using std::chrono::steady_clock;

// Loaded machines start cupsd slowly; a tool against a running server takes
// milliseconds.
constexpr auto kStartWithin = std::chrono::seconds(20);
constexpr auto kToolWithin = std::chrono::seconds(20);
constexpr auto kLookEvery = std::chrono::milliseconds(20);

// The server's programs: the system's filters and helpers, and a backend
// directory of the test's own. The file: device is refused for raw queues
// without a filter, so captured output goes through a backend of ours.
constexpr const char* kSystemServerBin = "/usr/lib/cups";
constexpr const char* kSystemDirectories[] = {"cgi-bin", "daemon", "driver", "filter", "monitor", "notifier"};

// Appends the job (the file in argv[6], else standard input) to the path in
// the device URI "capture:/path".
constexpr const char* kCaptureBackend = R"(#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct capture "Unknown" "Test capture"'; exit 0; fi
path=${DEVICE_URI#capture:}
if [ $# -ge 6 ]; then cat -- "$6" >> "$path"; else cat >> "$path"; fi
)";

// Connects and hangs up without sending a request. A refused connection and a socket file that
// does not exist yet both give false, so the constructor can simply ask again.
bool SocketAnswers(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The zeroed address and the limit of one byte less than the array keep the path terminated.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const bool answered = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return answered;
}

// A file that cannot be opened reads as an empty string, which lets Log and CountRequests work
// before cupsd or a tool has written anything.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

CupsServer::CupsServer() {
  // Short, for the socket's path to fit in sun_path; for root in /tmp,
  // where the user lp that runs the backends can reach it.
  const char* tmp = std::getenv("TMPDIR");
  // A TMPDIR of at most 59 bytes, with 12 for "/cups.XXXXXX" and 10 for "/cups.sock", gives a path
  // of 81, within the 108 of sun_path on Linux.
  const bool own_tmp = geteuid() != 0 && tmp && *tmp && std::strlen(tmp) < 60;
  std::string pattern = std::string(own_tmp ? tmp : "/tmp") + "/cups.XXXXXX";
  // mkdtemp puts the real name into pattern in place. On failure directory_ stays empty, which
  // tells the destructor that there is nothing to remove.
  if (!mkdtemp(pattern.data())) {
    failure_ = std::string("mkdtemp: ") + std::strerror(errno);
    return;
  }
  directory_ = pattern;
  socket_ = directory_ + "/cups.sock";
  namespace fs = std::filesystem;
  // Running as root, cupsd runs the backends as the user lp: they must
  // reach their scripts and write the capture files.
  chmod(directory_.c_str(), 0755);
  // mkdir makes one level at a time, so a parent must come before its children in this list, as
  // "spool" before "spool/tmp".
  for (const char* sub : {"conf", "spool", "spool/tmp", "cache", "state", "log", "bin", "bin/backend"}) {
    mkdir((directory_ + "/" + sub).c_str(), 0755);
  }
  mkdir((directory_ + "/out").c_str(), 0755);
  // A mode given to mkdir is cut by the umask, so the write bits for everyone need a chmod of
  // their own. The sticky bit keeps users from removing each other's files.
  chmod((directory_ + "/out").c_str(), 01777);
  std::error_code ignored;
  // bin/backend is a real directory and not one of these links, so the server finds the test's
  // backends there instead of the system's.
  for (const char* sub : kSystemDirectories)
    fs::create_directory_symlink(std::string(kSystemServerBin) + "/" + sub, directory_ + "/bin/" + sub,
                                 ignored);

  const group* own_group = getgrgid(getgid());
  // For a normal user this is the name of the primary group, or "root" if that group has no name.
  const std::string system_group = geteuid() == 0 || !own_group ? "root" : own_group->gr_name;
  const std::string files_conf = directory_ + "/cups-files.conf";
  const std::string conf = directory_ + "/cupsd.conf";
  WriteFile(files_conf,
            "ServerRoot " + directory_ + "/conf\nRequestRoot " + directory_ + "/spool\nTempDir " +
                directory_ + "/spool/tmp\nCacheDir " + directory_ + "/cache\nStateDir " + directory_ +
                "/state\nServerBin " + directory_ +
                "/bin\nDataDir /usr/share/cups\nDocumentRoot /usr/share/cups/doc-root\nAccessLog " +
                directory_ + "/log/access_log\nErrorLog " + directory_ + "/log/error_log\nPageLog " +
                directory_ + "/log/page_log\nFileDevice Yes\nSystemGroup " + system_group + "\n",
            0644);
  // AccessLogLevel all matters to CountRequests: at cupsd's default level, plain queries such as
  // Get-Job-Attributes are not logged. The private values are set to none so that job details can
  // be read without authentication.
  WriteFile(
      conf,
      "Listen " + socket_ +
          "\nLogLevel info\nAccessLogLevel all\nBrowsing No\nBrowseLocalProtocols none\n"
          "DefaultAuthType None\nWebInterface No\n"
          "MaxJobs 0\n<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
          "<Policy default>\nJobPrivateAccess all\nJobPrivateValues none\n"
          "SubscriptionPrivateAccess all\nSubscriptionPrivateValues none\n"
          "<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n",
      0644);
  AddBackend("capture", kCaptureBackend);

  HelperProcess::Options options;
  options.log_file = directory_ + "/log/cupsd.out";
  // -f keeps cupsd in the foreground. Without it the spawned process would fork and exit,
  // Running() would report an end, and Stop would have no pid for the real daemon.
  cupsd_ = HelperProcess({"/usr/sbin/cupsd", "-f", "-c", conf, "-s", files_conf}, options);
  // Only a failed spawn shows here; a cupsd that starts and then exits, say over its
  // configuration, is caught in the loop below.
  if (cupsd_.pid() < 0) {
    failure_ = "cupsd could not be started (is the cups package installed?)";
    return;
  }
  const auto give_up = steady_clock::now() + kStartWithin;
  while (!SocketAnswers(socket_)) {
    if (!cupsd_.Running()) {
      // The log is read into failure_ here because the destructor deletes the files.
      failure_ = "cupsd ended at start: " + Log();
      cupsd_.Stop();
      return;
    }
    if (steady_clock::now() >= give_up) {
      failure_ = "cupsd did not answer on " + socket_ + ": " + Log();
      cupsd_.Stop();
      return;
    }
    std::this_thread::sleep_for(kLookEvery);
  }
}

CupsServer::~CupsServer() {
  // The member cupsd_ would be stopped only after this body, when the directory is already gone,
  // so it is stopped by hand first.
  Stop();
  if (!directory_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
}

bool CupsServer::Running() const { return failure_.empty() && cupsd_.Running(); }

void CupsServer::Stop() { cupsd_.Stop(); }

std::vector<std::string> CupsServer::Environment() const { return {"CUPS_SERVER=" + socket_}; }

bool CupsServer::WriteFile(const std::string& path, const std::string& text, int mode) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // The flush brings out a write error, such as a full disk, that the stream's destructor would
    // swallow. The block closes the file before its mode is changed.
    if (!out.flush()) return false;
  }
  // Sets the exact mode whatever the umask, and also on a file that existed before.
  return chmod(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

// A scheme used twice replaces the earlier script. The execute bit for others matters: CUPS runs a
// backend without it as root instead of lp.
bool CupsServer::AddBackend(const std::string& scheme, const std::string& script) {
  return WriteFile(directory_ + "/bin/backend/" + scheme, script, 0755);
}

bool CupsServer::RunTool(const std::vector<std::string>& argv) {
  HelperProcess::Options options;
  options.environment = Environment();
  options.log_file = directory_ + "/log/tools.log";
  HelperProcess tool(argv, options);
  const auto give_up = steady_clock::now() + kToolWithin;
  while (tool.Running() && steady_clock::now() < give_up) std::this_thread::sleep_for(kLookEvery);
  // Stop reaps a tool that has ended and returns its own status; one still running at the deadline
  // is signalled. A tool that could not be spawned gives -1.
  const int status = tool.Stop();
  // WEXITSTATUS means something only after WIFEXITED. An exit with 1 arrives as wait status 256
  // and gives false.
  return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool CupsServer::AddQueue(const std::string& name, const std::string& device_uri) {
  // -E has to follow -p: there it enables the queue and makes it accept jobs, while before -p it
  // asks for encryption.
  return RunTool({"/usr/sbin/lpadmin", "-p", name, "-v", device_uri, "-E"});
}

std::string CupsServer::AddCaptureQueue(const std::string& name) {
  // For the queue "q" the URI is "capture:" plus directory_ plus "/out/q.prn"; the backend strips
  // the scheme and appends to the rest.
  const std::string path = directory_ + "/out/" + name + ".prn";
  return AddQueue(name, "capture:" + path) ? path : std::string();
}

bool CupsServer::Disable(const std::string& name, const std::string& reason) {
  return RunTool({"/usr/sbin/cupsdisable", "-r", reason, name});
}

bool CupsServer::Reject(const std::string& name, const std::string& reason) {
  return RunTool({"/usr/sbin/cupsreject", "-r", reason, name});
}

bool CupsServer::Enable(const std::string& name) { return RunTool({"/usr/sbin/cupsenable", name}); }

bool CupsServer::Accept(const std::string& name) { return RunTool({"/usr/sbin/cupsaccept", name}); }

std::vector<int> CupsServer::UnfinishedJobs(const std::string& name) const {
  std::vector<int> ids;
  http_t* http =
      httpConnect2(socket_.c_str(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1, 5000, nullptr);
  if (!http) return ids;
  cups_job_t* jobs = nullptr;
  // The 0 asks for the jobs of all users, not just the caller's. A failed query gives a count of
  // -1, the loop is skipped, and the result is empty as for an idle queue.
  const int count = cupsGetJobs2(http, &jobs, name.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
  for (int i = 0; i < count; ++i) ids.push_back(jobs[i].id);
  cupsFreeJobs(count, jobs);
  httpClose(http);
  return ids;
}

int CupsServer::CountRequests(const std::string& operation) const {
  // The log is read afresh on each call, so a test can compare the counts before and after an
  // action. The spaces around the name in the search keep "Create-Job" from matching
  // "Create-Job-Subscriptions".
  std::istringstream log(ReadWhole(directory_ + "/log/access_log"));
  int count = 0;
  // Each line ends with the operation and its status.
  for (std::string line; std::getline(log, line);)
    if (line.find(" " + operation + " ") != std::string::npos) ++count;
  return count;
}

std::string CupsServer::Log() const {
  return ReadWhole(directory_ + "/log/cupsd.out") + ReadWhole(directory_ + "/log/error_log") +
         ReadWhole(directory_ + "/log/tools.log");
}

}  // namespace testing_support
