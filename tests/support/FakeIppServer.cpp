/*
 * Plays an IPP server over HTTP whose answers come from a callback. The constructor encodes the
 * prepared answers, takes a free loopback port and starts one thread; Serve accepts a connection,
 * and Answer reads one request, finds its operation and sends the reply in the chosen manner. The
 * socket waits are short polls that look at stopping_ in between, so the destructor can join the
 * thread. SilentServer needs no thread: it listens and does not accept.
 */
#include "tests/support/FakeIppServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace testing_support {
namespace {

// How often a waiting server looks whether it is to stop.
constexpr int kLookEveryMs = 20;

// The bytes of one IPP message as libcups reads or writes them through the callbacks below; read
// is the offset of the next unread byte and stays at or below the size.
struct Buffer {
  std::vector<unsigned char> bytes;
  size_t read = 0;
};

ssize_t ReadFromBuffer(void* data, ipp_uchar_t* into, size_t size) {
  auto& buffer = *static_cast<Buffer*>(data);
  // At the end of the bytes this is 0, which tells ippReadIO that no more data comes.
  const size_t n = std::min(size, buffer.bytes.size() - buffer.read);
  std::memcpy(into, buffer.bytes.data() + buffer.read, n);
  buffer.read += n;
  return static_cast<ssize_t>(n);
}

ssize_t WriteToBuffer(void* data, ipp_uchar_t* from, size_t size) {
  auto& buffer = *static_cast<Buffer*>(data);
  buffer.bytes.insert(buffer.bytes.end(), from, from + size);
  return static_cast<ssize_t>(size);
}

// Takes over the answer and deletes it once encoded, so the callback must return a new message
// each time.
std::vector<unsigned char> Encoded(ipp_t* answer) {
  Buffer out;
  ippWriteIO(&out, WriteToBuffer, 1, nullptr, answer);
  ippDelete(answer);
  return out.bytes;
}

}  // namespace

FakeIppServer::FakeIppServer(Answers answers, Manner manner, std::chrono::milliseconds pause,
                             std::vector<ipp_op_t> prepared)
    : answers_(std::move(answers)), manner_(manner), pause_(pause) {
  // Filled before the thread starts and only read afterwards, so the map needs no lock.
  for (const ipp_op_t operation : prepared) prepared_[operation] = Encoded(answers_(operation));
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 16) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return;
  // The zeroed address asked for port 0, so the kernel chose one and getsockname reported it.
  // After a failure above, server_ stays empty and no thread runs.
  server_ = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  thread_ = std::thread([this] { Serve(); });
}

FakeIppServer::~FakeIppServer() {
  // The order matters: the flag ends the loops, the join waits for the thread, and only then is
  // the listener closed, as Serve polls it until the end.
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) close(listener_);
}

// A client that has gone may leave no one to read: every wait to send also
// looks whether the server is to stop.
bool FakeIppServer::SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty() && !stopping_) {
    pollfd wait{fd, POLLOUT, 0};
    if (poll(&wait, 1, kLookEveryMs) != 1) continue;
    // MSG_NOSIGNAL turns a vanished client into an error instead of a SIGPIPE that would end the
    // test. MSG_DONTWAIT keeps a full socket buffer from blocking past a stop.
    const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return bytes.empty();
}

void FakeIppServer::Serve() {
  while (!stopping_) {
    pollfd wait{listener_, POLLIN, 0};
    if (poll(&wait, 1, kLookEveryMs) != 1) continue;
    const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    // One connection is served at a time; during a pause or a trickle, further clients wait in the
    // listen backlog.
    Answer(connection);
    close(connection);
  }
}

void FakeIppServer::Answer(int connection) {
  // The request: the header, then as many bytes as its Content-Length says.
  std::string request;
  size_t body = std::string::npos;
  size_t length = 0;
  char chunk[65536];
  while (!stopping_ && (body == std::string::npos || request.size() < body + length)) {
    pollfd wait{connection, POLLIN, 0};
    if (poll(&wait, 1, kLookEveryMs) != 1) continue;
    const ssize_t got = recv(connection, chunk, sizeof chunk, 0);
    if (got <= 0) return;
    request.append(chunk, static_cast<size_t>(got));
    if (body == std::string::npos && (body = request.find("\r\n\r\n")) != std::string::npos) {
      // For "POST / HTTP/1.1", "Content-Length: 5" and an empty line, the search finds 34, body
      // becomes 38, and the loop reads on until it holds 43 bytes.
      body += 4;
      const size_t field = request.find("Content-Length: ");
      // find gives npos, the largest size_t, when the field is absent, so this one comparison also
      // covers that case and the length is 0.
      length = field < body ? std::strtoul(request.c_str() + field + 16, nullptr, 10) : 0;
    }
  }
  if (stopping_) return;
  ++requests_;
  Buffer in{{request.begin() + static_cast<std::ptrdiff_t>(body), request.end()}};
  ipp_t* asked = ippNew();
  ippReadIO(&in, ReadFromBuffer, 1, nullptr, asked);
  const ipp_op_t operation = ippGetOperation(asked);
  const int id = ippGetRequestId(asked);
  ippDelete(asked);

  if (manner_ == Manner::kTrickle) {
    if (!SendAll(connection, "HTTP/1.1 200 OK\r\n")) return;
    // The empty line that would end the header is not sent, so the client keeps reading until it
    // gives up or the server stops.
    for (int line = 0; !stopping_; ++line) {
      if (!SendAll(connection, "X-Line-" + std::to_string(line) + ": more\r\n")) return;
      std::this_thread::sleep_for(pause_);
    }
    return;
  }
  const auto prepared = prepared_.find(operation);
  std::vector<unsigned char> bytes =
      prepared != prepared_.end() ? prepared->second : Encoded(answers_(operation));
  // The request id: bytes 4 to 7 of the message, most significant first.
  for (int i = 0; i < 4 && bytes.size() >= 8; ++i)
    bytes[4 + i] = static_cast<unsigned char>(id >> (24 - 8 * i));
  const std::string payload(bytes.begin(), bytes.end());
  const std::string whole = "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
                            std::to_string(payload.size()) + "\r\nConnection: close\r\n\r\n" + payload;
  if (manner_ == Manner::kWhole) {
    SendAll(connection, whole);
    return;
  }
  // The cut takes header and payload together: 301 bytes go out as 150 and 151.
  const size_t half = whole.size() / 2;
  if (!SendAll(connection, std::string_view(whole).substr(0, half))) return;
  std::this_thread::sleep_for(pause_);
  SendAll(connection, std::string_view(whole).substr(half));
}

SilentServer::SilentServer(std::string path) : path_(std::move(path)) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path that fills the whole array would leave no room for the terminating zero, so it is
  // refused and listening() stays false.
  if (path_.size() >= sizeof address.sun_path) return;
  path_.copy(address.sun_path, path_.size());
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ >= 0 &&
      (bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd_, 8) != 0)) {
    close(fd_);
    fd_ = -1;
  }
}

SilentServer::~SilentServer() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace testing_support
