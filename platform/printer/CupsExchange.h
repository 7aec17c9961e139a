// One IPP request to the CUPS server and its answer, on a connection of its
// own, made on a helper thread while the calling thread waits: the caller's
// wait (the deadline, the signal pipe, the window) runs in every slice,
// whether the server is silent, trickles or floods, and a wait that ends
// shuts the connection down, which ends whatever libcups was doing.
#pragma once

#include <cups/cups.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>

namespace platform::printer {

// The server the environment names (CUPS_SERVER, else the system's) and who
// asks, read on the calling thread: libcups keeps them per thread.
struct CupsServerAddress {
  std::string host;  // a domain socket's path, or a host name
  int port = 0;
  http_encryption_t encryption = HTTP_ENCRYPTION_IF_REQUESTED;
  std::string user;
  static CupsServerAddress FromEnvironment();
};

// "/run/cups/cups.sock", "printhost:631", quoted for a line.
std::string CupsServerName(const CupsServerAddress& server);

struct IppDelete {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppMessage = std::unique_ptr<ipp_t, IppDelete>;

struct CupsAnswer {
  enum class Kind {
    kAnswered,  // `status` is what the server said
    kLost,      // no connection, or it broke before the whole answer
    kEnded,     // the caller's wait ended it
  };
  Kind kind = Kind::kLost;
  ipp_status_t status = IPP_STATUS_ERROR_INTERNAL;
  std::string said;  // the status message, else the status's name
  std::string why;   // kLost: what broke
  // The answer; after kLost or kEnded what had arrived of it, if anything.
  IppMessage response;
  // Whether any of the request reached the server: a request lost after
  // that may have been carried out.
  bool sent = false;
  // After a whole answer, the connection held open, idle: it becomes
  // readable when the server closes it, as a server that goes away does.
  // Closed with the answer; -1 when there is none.
  class Held {
   public:
    Held() = default;
    explicit Held(int fd) : fd_(fd) {}
    Held(Held&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Held& operator=(Held&& other) noexcept;
    ~Held();
    int fd() const { return fd_; }

   private:
    int fd_ = -1;
  };
  Held connection;
};

// Waits until `done` (a descriptor) is readable; false when the wait is to
// end first, for a reason the caller keeps. It may throw: the request is
// ended and the exception passes on.
using CupsWait = std::function<bool(int done)>;

// Sends `request` (and `document` after it, as its data) and reads the
// answer. A connection that cannot be made is tried again for
// `connect_within_ms`. Kept from the caller's thread: nothing of libcups
// runs there while the request is out.
CupsAnswer ExchangeWithCups(const CupsServerAddress& server, ipp_t* request, const std::string& resource,
                            std::span<const uint8_t> document, int connect_within_ms, const CupsWait& wait);

}  // namespace platform::printer
