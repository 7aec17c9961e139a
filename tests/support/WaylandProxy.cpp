/*
 * Relays between Wayland clients and the real compositor on one thread. Run polls the stop pipe,
 * the listening socket and both sockets of each client; Pump cuts what one side sent into whole
 * messages and passes them to the other side after Edit has seen them. Edit learns from the
 * requests which interface each object id has, and by that recognises the events to rewrite, drop
 * or hold. The test's thread steers the running relay through atomics and stops it through the
 * pipe.
 */
#include "tests/support/WaylandProxy.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace testing_support {

namespace {

int Listen(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address starts zeroed and its last byte is never written, so the path stays terminated.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  // A socket file left at this path would make bind fail.
  unlink(path.c_str());
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

int Connect(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

uint32_t Word(const std::vector<uint8_t>& bytes, size_t at) {
  uint32_t word = 0;
  // Copied rather than cast, as `at` need not be aligned in memory; Wayland words are in the
  // host's byte order.
  std::memcpy(&word, bytes.data() + at, 4);
  return word;
}

void SetWord(std::vector<uint8_t>& bytes, size_t at, uint32_t word) {
  std::memcpy(bytes.data() + at, &word, 4);
}

// A string argument at `at`: its text, and where the next argument starts.
std::string Text(const std::vector<uint8_t>& bytes, size_t at, size_t& next) {
  // The length counts the closing NUL, and the text is padded to a multiple of 4. "wl_compositor"
  // has length 14 and takes 16 bytes, so the next argument is at `at` + 20.
  const uint32_t length = Word(bytes, at);
  next = at + 4 + (length + 3) / 4 * 4;
  return length == 0 ? "" : std::string(reinterpret_cast<const char*>(bytes.data() + at + 4), length - 1);
}

}  // namespace

// One client and its connection to the compositor: bytes not yet a whole
// message, descriptors not yet passed on, and what each object id is.
struct WaylandProxy::Client {
  // All the arrays of two are indexed by side; `pending` and `descriptors` belong to the side they
  // were read from.
  int fds[2] = {-1, -1};  // the client's, the compositor's
  std::vector<uint8_t> pending[2];
  std::vector<int> descriptors[2];
  // Object 1 is the display by protocol; other ids are learnt from the client's requests.
  std::map<uint32_t, std::string> interfaces{{1, "wl_display"}};
  std::vector<std::vector<uint8_t>> held;
  ~Client() {
    for (int fd : fds)
      if (fd >= 0) close(fd);
    // Descriptors received but not yet passed on are still owned here.
    for (auto& list : descriptors)
      for (int fd : list) close(fd);
  }
};

WaylandProxy::WaylandProxy(const std::string& runtime, const std::string& upstream, const std::string& socket)
    : socket_(socket), upstream_path_(runtime + "/" + upstream) {
  listener_ = Listen(runtime + "/" + socket);
  // Without a listener or a stop pipe no thread starts, and the destructor then has none to join.
  if (listener_ < 0 || pipe2(stop_, O_CLOEXEC) != 0) return;
  thread_ = std::thread([this] { Run(); });
}

WaylandProxy::~WaylandProxy() {
  if (thread_.joinable()) {
    const char stop = 1;
    // The thread is joined before the descriptors below are closed, so Run never polls a closed
    // one.
    if (write(stop_[1], &stop, 1) == 1) thread_.join();
  }
  for (int fd : {listener_, stop_[0], stop_[1]})
    if (fd >= 0) close(fd);
}

void WaylandProxy::Run() {
  std::vector<std::unique_ptr<Client>> clients;
  for (;;) {
    // Entry 0 is the stop pipe, 1 the listener, and client i's side is at 2 + 2 * i + side: the
    // compositor side of the second client is entry 5.
    std::vector<pollfd> fds{{stop_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
    for (const auto& client : clients)
      for (int fd : client->fds) fds.push_back({fd, POLLIN, 0});
    // A tenth of a second at most: releases let go go out soon.
    if (poll(fds.data(), fds.size(), 100) < 0) continue;
    if (fds[0].revents) return;
    for (size_t i = 0; i < clients.size(); ++i) {
      Client& client = *clients[i];
      bool open = true;
      for (int side = 0; side < 2 && open; ++side)
        if (fds[2 + 2 * i + side].revents) open = Pump(client, side == 0);
      // Looked at on every pass, not only when a client has traffic, so the poll's timeout is
      // enough to send the releases once holding stops.
      if (open && !hold_releases_ && !client.held.empty()) {
        for (const auto& message : client.held)
          send(client.fds[0], message.data(), message.size(), MSG_NOSIGNAL);
        client.held.clear();
      }
      // The descriptors polled no longer match the clients: poll again.
      if (!open) {
        // Destroying the client closes both its sockets, so the side still open sees the
        // connection end.
        clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    }
    // New clients are added after the loop above, because `fds` has no entries for them yet.
    if (fds[1].revents & POLLIN) {
      auto client = std::make_unique<Client>();
      client->fds[0] = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      client->fds[1] = Connect(upstream_path_);
      // If either connection failed, the client is destroyed here and closes the one that
      // succeeded.
      if (client->fds[0] >= 0 && client->fds[1] >= 0) clients.push_back(std::move(client));
    }
  }
}

// Reads what one side sent and passes its whole messages on to the other.
bool WaylandProxy::Pump(Client& client, bool from_client) {
  const int side = from_client ? 0 : 1;
  uint8_t bytes[4096];
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 28)];
  iovec io{bytes, sizeof bytes};
  msghdr message{};
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  const ssize_t got = recvmsg(client.fds[side], &message, MSG_CMSG_CLOEXEC);
  // Zero means the side has closed, a negative result an error; either ends the whole client.
  if (got <= 0) return false;
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
      // cmsg_len includes the control header, so that is taken off first: 12 bytes left are three
      // descriptors.
      const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      const int* received = reinterpret_cast<const int*>(CMSG_DATA(c));
      client.descriptors[side].insert(client.descriptors[side].end(), received, received + count);
    }
  std::vector<uint8_t>& pending = client.pending[side];
  pending.insert(pending.end(), bytes, bytes + got);
  size_t at = 0;
  // A header is 8 bytes: the object id, then a word with the message's size in the upper half and
  // the opcode in the lower. The size includes the header.
  while (pending.size() - at >= 8) {
    const uint32_t size = Word(pending, at + 4) >> 16;
    // An incomplete message stays in `pending` until a later read brings the rest.
    if (size < 8 || pending.size() - at < size) break;
    std::vector<uint8_t> one(pending.begin() + static_cast<std::ptrdiff_t>(at),
                             pending.begin() + static_cast<std::ptrdiff_t>(at + size));
    at += size;
    bool drop = false, hold = false;
    Edit(client, from_client, one, drop, hold);
    // `at` is already past the message, so it leaves `pending` although nothing was sent.
    if (drop) continue;
    if (hold) {
      client.held.push_back(std::move(one));
      continue;
    }
    // Descriptors go with the first message after them: the receiver
    // queues them in order.
    iovec out{one.data(), one.size()};
    msghdr forward{};
    forward.msg_iov = &out;
    forward.msg_iovlen = 1;
    std::vector<int>& descriptors = client.descriptors[side];
    alignas(cmsghdr) char out_control[CMSG_SPACE(sizeof(int) * 28)];
    if (!descriptors.empty()) {
      forward.msg_control = out_control;
      forward.msg_controllen = CMSG_SPACE(sizeof(int) * descriptors.size());
      cmsghdr* c = CMSG_FIRSTHDR(&forward);
      c->cmsg_level = SOL_SOCKET;
      c->cmsg_type = SCM_RIGHTS;
      c->cmsg_len = CMSG_LEN(sizeof(int) * descriptors.size());
      std::memcpy(CMSG_DATA(c), descriptors.data(), sizeof(int) * descriptors.size());
    }
    if (sendmsg(client.fds[1 - side], &forward, MSG_NOSIGNAL) < 0) return false;
    // The socket holds its own references once sendmsg succeeds, so these copies are closed and
    // not sent again with the next message.
    for (int fd : descriptors) close(fd);
    descriptors.clear();
  }
  // Removes everything handled in one go: of 30 bytes with two messages of 12, the last 6 remain.
  pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(at));
  return true;
}

// Follows the objects that matter by their requests, and changes or keeps
// back the events asked for.
void WaylandProxy::Edit(Client& client, bool from_client, std::vector<uint8_t>& message, bool& drop,
                        bool& hold) {
  // A second word of 0x000C0001 means size 12, opcode 1.
  const uint32_t object = Word(message, 0), opcode = Word(message, 4) & 0xFFFF;
  const auto found = client.interfaces.find(object);
  // An id not followed gives an empty name, which matches none of the cases below.
  const std::string interface = found == client.interfaces.end() ? "" : found->second;
  if (from_client) {
    // Records the new id found at `at`; 8 is the first argument, right after the header. An id
    // used again simply takes its new interface.
    const auto create = [&](size_t at, const char* name) {
      if (message.size() >= at + 4) client.interfaces[Word(message, at)] = name;
    };
    if (interface == "wl_display" && opcode == 1) create(8, "wl_registry");
    // A bind names its interface as text: the global's number is at 8, the text at 12, then come
    // the version and the new id.
    if (interface == "wl_registry" && opcode == 0) {
      size_t next = 0;
      const std::string name = Text(message, 12, next);
      if (message.size() >= next + 8) client.interfaces[Word(message, next + 4)] = name;
    }
    if (interface == "xdg_wm_base" && opcode == 2) create(8, "xdg_surface");
    if (interface == "xdg_surface" && opcode == 1) create(8, "xdg_toplevel");
    if (interface == "wl_shm" && opcode == 0) create(8, "wl_shm_pool");
    if (interface == "wl_shm_pool" && opcode == 0) create(8, "wl_buffer");
    // Requests are only watched; they go on unchanged.
    return;
  }
  // The registry's global event has the same number and text, followed by the version. Overwriting
  // a word in place keeps the message's size valid.
  if (interface == "wl_registry" && opcode == 0 && compositor_version_ != 0) {
    size_t next = 0;
    if (Text(message, 12, next) == "wl_compositor" && message.size() >= next + 4)
      SetWord(message, next, compositor_version_);
  }
  // Width and height are the first two arguments; a width of 0 leaves the compositor's size alone.
  if (interface == "xdg_toplevel" && opcode == 0 && configure_width_ != 0 && message.size() >= 16) {
    SetWord(message, 8, static_cast<uint32_t>(configure_width_.load()));
    SetWord(message, 12, static_cast<uint32_t>(configure_height_.load()));
  }
  if (interface == "xdg_surface" && opcode == 0) drop = drop_configures_;
  if (interface == "wl_buffer" && opcode == 0) {
    // Counted on arrival, so a release held back is included.
    ++releases_;
    hold = hold_releases_;
  }
}

}  // namespace testing_support
