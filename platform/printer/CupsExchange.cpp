#include "platform/printer/CupsExchange.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/QuotedName.h"

namespace platform::printer {
namespace {

using Clock = std::chrono::steady_clock;

// libcups's own limit on a silent server, which also fails the read of an
// answer that pauses (it does not call back there): far past any wait, as
// the waiting thread ends the request by shutting the connection down.
constexpr double kSilenceMostSeconds = 24 * 3600;
// A refused connection is tried again this often.
constexpr auto kConnectAgain = std::chrono::milliseconds(100);

// Never a prompt on the terminal: a server that asks for a password refuses.
const char* NoPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

// What an HTTP refusal means as an IPP status.
ipp_status_t StatusOfHttp(http_status_t status) {
  switch (status) {
    case HTTP_STATUS_UNAUTHORIZED:
      return IPP_STATUS_ERROR_NOT_AUTHENTICATED;
    case HTTP_STATUS_FORBIDDEN:
      return IPP_STATUS_ERROR_FORBIDDEN;
    case HTTP_STATUS_SERVICE_UNAVAILABLE:
      return IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
    default:
      return IPP_STATUS_ERROR_INTERNAL;
  }
}

bool Readable(int fd) {
  pollfd wait{fd, POLLIN, 0};
  return poll(&wait, 1, 0) == 1;
}

class Exchange {
 public:
  Exchange(const CupsServerAddress& server, ipp_t* request, const std::string& resource,
           std::span<const uint8_t> document, int connect_within_ms)
      : server_(server),
        request_(request),
        resource_(resource),
        document_(document),
        connect_within_(connect_within_ms) {}

  // On the helper thread: the whole request, from the connection to the
  // last byte of the answer.
  void Run();
  // From the waiting thread: ends the request, whatever libcups is doing.
  void End();
  CupsAnswer answer;

 private:
  http_t* Connect();
  void Close(http_t* http);
  http_status_t Post(http_t* http, const std::string& authorization);
  void Read(http_t* http);
  void Lost(std::string why) {
    answer.kind = CupsAnswer::Kind::kLost;
    answer.why = std::move(why);
  }
  static int KeepWaiting(http_t*, void* data) { return !static_cast<Exchange*>(data)->ending_.load(); }

  const CupsServerAddress& server_;
  ipp_t* request_;
  const std::string& resource_;
  std::span<const uint8_t> document_;
  std::chrono::milliseconds connect_within_;
  std::atomic<bool> ending_{false};
  // The connection's socket while it is open, under the lock: End shuts it
  // down, never a descriptor already closed and reused.
  std::mutex lock_;
  int fd_ = -1;
  int cancel_ = 0;
};

void Exchange::End() {
  const std::lock_guard held(lock_);
  ending_ = true;
  cancel_ = 1;
  if (fd_ >= 0) shutdown(fd_, SHUT_RDWR);
}

http_t* Exchange::Connect() {
  const auto give_up = Clock::now() + connect_within_;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - Clock::now()).count();
    http_t* http = httpConnect2(server_.host.c_str(), server_.port, nullptr, AF_UNSPEC, server_.encryption, 1,
                                static_cast<int>(std::max<long long>(left, 1)), &cancel_);
    if (http) {
      const std::lock_guard held(lock_);
      if (!ending_) {
        fd_ = httpGetFd(http);
        return http;
      }
      httpClose(http);
      return nullptr;
    }
    if (ending_ || Clock::now() + kConnectAgain >= give_up) return nullptr;
    std::this_thread::sleep_for(kConnectAgain);
  }
}

void Exchange::Close(http_t* http) {
  const std::lock_guard held(lock_);
  fd_ = -1;
  httpClose(http);
}

http_status_t Exchange::Post(http_t* http, const std::string& authorization) {
  httpSetTimeout(http, kSilenceMostSeconds, KeepWaiting, this);
  httpClearFields(http);
  httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
  if (!authorization.empty()) httpSetField(http, HTTP_FIELD_AUTHORIZATION, authorization.c_str());
  httpSetLength(http, ippLength(request_) + document_.size());
  if (httpPost(http, resource_.c_str()) != 0) return HTTP_STATUS_ERROR;
  answer.sent = true;
  ippSetState(request_, IPP_STATE_IDLE);
  for (ipp_state_t state; (state = ippWrite(http, request_)) != IPP_STATE_DATA;)
    if (state == IPP_STATE_ERROR) return HTTP_STATUS_ERROR;
  if (!document_.empty() && httpWrite2(http, reinterpret_cast<const char*>(document_.data()),
                                       document_.size()) != static_cast<ssize_t>(document_.size()))
    return HTTP_STATUS_ERROR;
  http_status_t status;
  // "100 Continue" lines come before the answer's own status.
  while ((status = httpUpdate(http)) == HTTP_STATUS_CONTINUE)
    if (ending_ || httpGetState(http) == HTTP_STATE_WAITING) return HTTP_STATUS_ERROR;
  return status;
}

void Exchange::Read(http_t* http) {
  answer.response.reset(ippNew());
  for (ipp_state_t state; (state = ippRead(http, answer.response.get())) != IPP_STATE_DATA;) {
    if (state == IPP_STATE_ERROR) {
      Lost("the answer broke off");
      return;
    }
  }
  answer.kind = CupsAnswer::Kind::kAnswered;
  answer.status = ippGetStatusCode(answer.response.get());
  ipp_attribute_t* message = ippFindAttribute(answer.response.get(), "status-message", IPP_TAG_TEXT);
  const char* text = message ? ippGetString(message, 0, nullptr) : nullptr;
  answer.said = text && *text ? text : ippErrorString(answer.status);
}

void Exchange::Run() {
  // The termination signals are the waiting thread's to take.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  cupsSetPasswordCB2(NoPassword, nullptr);
  std::string authorization;
  for (bool first = true;; first = false) {
    http_t* http = Connect();
    if (!http) {
      Lost("no server answers");
      return;
    }
    const http_status_t status = Post(http, authorization);
    // A local server asks who the user is once (the peer's credentials).
    if (status == HTTP_STATUS_UNAUTHORIZED && first && !ending_ &&
        cupsDoAuthentication(http, "POST", resource_.c_str()) == 0) {
      const char* granted = httpGetAuthString(http);
      authorization = granted ? granted : "";
      Close(http);
      continue;
    }
    if (status == HTTP_STATUS_OK) {
      Read(http);
      if (answer.kind == CupsAnswer::Kind::kAnswered)
        answer.connection = CupsAnswer::Held(dup(httpGetFd(http)));
    } else if (status == HTTP_STATUS_ERROR) {
      const int error = httpError(http);
      Lost(error ? std::strerror(error) : "the connection broke");
    } else {
      answer.kind = CupsAnswer::Kind::kAnswered;
      answer.status = StatusOfHttp(status);
      answer.said = "HTTP " + std::to_string(status) + " " + httpStatus(status);
    }
    Close(http);
    return;
  }
}

// Ends the request and waits for the helper thread, however the wait ended.
class Helper {
 public:
  Helper(Exchange& exchange, int done)
      : exchange_(exchange), thread_([&exchange, done] {
          exchange.Run();
          const uint64_t one = 1;
          [[maybe_unused]] const ssize_t told = write(done, &one, sizeof one);
        }) {}
  ~Helper() {
    exchange_.End();
    thread_.join();
  }
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;

 private:
  Exchange& exchange_;
  std::thread thread_;
};

}  // namespace

CupsAnswer::Held& CupsAnswer::Held::operator=(Held&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

CupsAnswer::Held::~Held() {
  if (fd_ >= 0) close(fd_);
}

CupsServerAddress CupsServerAddress::FromEnvironment() {
  return {cupsServer(), ippPort(), cupsEncryption(), cupsUser()};
}

std::string CupsServerName(const CupsServerAddress& server) {
  return Quoted(server.host.starts_with('/') ? server.host : server.host + ":" + std::to_string(server.port));
}

CupsAnswer ExchangeWithCups(const CupsServerAddress& server, ipp_t* request, const std::string& resource,
                            std::span<const uint8_t> document, int connect_within_ms, const CupsWait& wait) {
  Exchange exchange(server, request, resource, document, connect_within_ms);
  const int done = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (done < 0) {
    exchange.answer.why = std::strerror(errno);
    return std::move(exchange.answer);
  }
  bool ended = false;
  try {
    const Helper helper(exchange, done);
    while (!Readable(done))
      if (!wait(done)) {
        ended = true;
        break;
      }
  } catch (const std::system_error& error) {
    // No thread could be started.
    exchange.answer.why = error.what();
  } catch (...) {
    close(done);
    throw;
  }
  close(done);
  if (ended) exchange.answer.kind = CupsAnswer::Kind::kEnded;
  return std::move(exchange.answer);
}

}  // namespace platform::printer
