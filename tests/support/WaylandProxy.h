// A Wayland proxy of the test's own in front of a real compositor: it
// passes every message and descriptor through, and can change what no
// real compositor will be made to do: the wl_compositor version it
// offers, the size of every toplevel configure, configures not sent at
// all, and buffer releases held back until let go.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class WaylandProxy {
 public:
  // Listens on `runtime`/`socket` for clients of the compositor at
  // `runtime`/`upstream`.
  WaylandProxy(const std::string& runtime, const std::string& upstream, const std::string& socket);
  ~WaylandProxy();
  WaylandProxy(const WaylandProxy&) = delete;
  WaylandProxy& operator=(const WaylandProxy&) = delete;

  bool Listening() const { return listener_ >= 0; }
  const std::string& Socket() const { return socket_; }

  // 0: as the compositor says.
  void OfferCompositorVersion(uint32_t version) { compositor_version_ = version; }
  void ConfigureSize(int width, int height) {
    configure_width_ = width;
    configure_height_ = height;
  }
  void DropSurfaceConfigures(bool drop) { drop_configures_ = drop; }
  // Held releases are sent when holding stops.
  void HoldReleases(bool hold) { hold_releases_ = hold; }
  // Buffer releases the compositor has sent.
  int Releases() const { return releases_; }

 private:
  struct Client;
  void Run();
  bool Pump(Client& client, bool from_client);
  void Edit(Client& client, bool from_client, std::vector<uint8_t>& message, bool& drop, bool& hold);

  std::string socket_, upstream_path_;
  int listener_ = -1;
  int stop_[2] = {-1, -1};
  std::atomic<uint32_t> compositor_version_{0};
  std::atomic<int> configure_width_{0}, configure_height_{0};
  std::atomic<bool> drop_configures_{false}, hold_releases_{false};
  std::atomic<int> releases_{0};
  std::thread thread_;
};

}  // namespace testing_support
