// A private CUPS print server for one test: the system's own cupsd with a
// configuration, spool, cache, state and log of its own in a temporary
// directory, listening only on a domain socket there. It needs no
// authentication, so it works for root and for a normal user alike; the
// program reaches it through CUPS_SERVER (Environment()). Queues are raw
// (no driver): the bytes reach the backend exactly as sent.
#pragma once

#include <string>
#include <vector>

#include "tests/support/HelperProcess.h"

namespace testing_support {

// A backend (AddBackend) that reports the paper out and never takes the
// job, as a printer out of paper.
inline constexpr const char* kOutOfPaperBackend = R"(#!/bin/sh
if [ $# -eq 0 ]; then exit 0; fi
echo "STATE: +media-empty" >&2
exec sleep 3600
)";

class CupsServer {
 public:
  // Starts cupsd and waits (bounded) until its socket answers.
  CupsServer();
  // Stops cupsd (repeated SIGTERM, then SIGKILL) and removes the directory.
  ~CupsServer();
  CupsServer(const CupsServer&) = delete;
  CupsServer& operator=(const CupsServer&) = delete;

  // False, with failure() telling why, when cupsd did not come up.
  bool Running() const;
  const std::string& failure() const { return failure_; }

  // What CUPS_SERVER is set to: the path of the domain socket.
  const std::string& server() const { return socket_; }
  // "CUPS_SERVER=..." for a HelperProcess or a program run.
  std::vector<std::string> Environment() const;
  // The server's temporary directory.
  const std::string& directory() const { return directory_; }

  // A raw queue whose backend appends each job's bytes to a file of its
  // own; returns that file's path (empty on failure). The file is absent
  // until a job has reached the backend.
  std::string AddCaptureQueue(const std::string& name);
  // Installs `script` (a whole shell script; it is run as a CUPS backend
  // with the usual arguments, and standard error carries its STATE:,
  // INFO: lines) as the backend `scheme`.
  bool AddBackend(const std::string& scheme, const std::string& script);
  // A raw, enabled queue that accepts jobs, on `device_uri`
  // ("scheme:/anything" for a backend of AddBackend).
  bool AddQueue(const std::string& name, const std::string& device_uri);
  // Stops the queue (cupsdisable), with `reason` as its state message.
  bool Disable(const std::string& name, const std::string& reason);
  // Makes the queue reject jobs (cupsreject), with `reason`.
  bool Reject(const std::string& name, const std::string& reason);
  // Starts the queue again (cupsenable), and lets it take jobs (cupsaccept).
  bool Enable(const std::string& name);
  bool Accept(const std::string& name);

  // Runs a CUPS tool (lpadmin, cancel...) against this server, bounded in
  // time; true on status 0.
  bool RunTool(const std::vector<std::string>& argv);
  // How many requests of `operation` ("Get-Job-Attributes") the access log
  // holds.
  int CountRequests(const std::string& operation) const;

  // The ids of the queue's jobs that are not completed, canceled or aborted.
  std::vector<int> UnfinishedJobs(const std::string& name) const;
  // cupsd's error log and the tools' output, for a failure's message.
  std::string Log() const;

  // Stops cupsd now; Running() is false afterwards.
  void Stop();

 private:
  bool WriteFile(const std::string& path, const std::string& text, int mode);

  std::string directory_;
  std::string socket_;
  std::string failure_;
  HelperProcess cupsd_;
};

}  // namespace testing_support
