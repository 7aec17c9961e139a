// An IPP server of the test's own on the loopback interface, for what a
// real cupsd never does: answer in pieces with pauses between them, trickle
// header lines without end, list any number of queues, say anything in its
// texts. It answers each request on a connection of its own, from a thread.
#pragma once

#include <cups/cups.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testing_support {

class FakeIppServer {
 public:
  enum class Manner {
    kWhole,      // the answer at once
    kTwoPieces,  // the answer in two pieces, `pause` apart
    kTrickle,    // "200 OK", then a header line every `pause`, never ending
  };
  // The answer to a request of `operation`: a new message (the server
  // deletes it), its status code set. The answers to the `prepared`
  // operations are built once, before the server listens, so that a long
  // one is sent at once.
  using Answers = std::function<ipp_t*(ipp_op_t operation)>;

  FakeIppServer(Answers answers, Manner manner = Manner::kWhole,
                std::chrono::milliseconds pause = std::chrono::milliseconds(150),
                std::vector<ipp_op_t> prepared = {});
  ~FakeIppServer();
  FakeIppServer(const FakeIppServer&) = delete;
  FakeIppServer& operator=(const FakeIppServer&) = delete;

  // "127.0.0.1:PORT", for CUPS_SERVER; empty when it could not listen.
  const std::string& server() const { return server_; }
  // How many requests it has read.
  int requests() const { return requests_; }

 private:
  void Serve();
  void Answer(int connection);
  bool SendAll(int fd, std::string_view bytes);

  Answers answers_;
  std::map<ipp_op_t, std::vector<unsigned char>> prepared_;
  Manner manner_;
  std::chrono::milliseconds pause_;
  int listener_ = -1;
  std::string server_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

// A server that takes connections on a domain socket at `path` and never
// answers.
class SilentServer {
 public:
  explicit SilentServer(std::string path);
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  bool listening() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace testing_support
