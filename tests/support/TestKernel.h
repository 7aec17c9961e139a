// A kernel on the headless platform for tests: a fresh drive C (a temporary
// directory), an environment of its own, a recording printer, and script
// steps built in code.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/Kernel.h"
#include "platform/headless/Headless.h"
#include "platform/posix/Posix.h"

namespace testing_support {

namespace hl = platform::headless;

// An environment of the test's own.
class MapEnvironment final : public platform::Environment {
 public:
  std::map<std::string, std::string, std::less<>> values;
  std::string Get(std::string_view name) override {
    auto it = values.find(name);
    return it == values.end() ? "" : it->second;
  }
};

// Keeps the bytes it is sent; `fail_with` makes the next Write fail.
class RecordingPrinter final : public platform::Printer {
 public:
  std::vector<uint8_t> bytes;
  int fail_with = 0;
  int Write(std::span<const uint8_t> data) override {
    if (fail_with) return fail_with;
    bytes.insert(bytes.end(), data.begin(), data.end());
    return 0;
  }
};

// Opens a window the size of the dialog's, (64, 80)-(584, 356), and checks
// that it opened: its saved background is a store entry the dialog's size.
void OpenDialogSizedWindow(vexo::Kernel& k);

// A fresh directory under the system's temporary directory, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Writes a file below the directory (creating folders) and returns its path.
  std::filesystem::path Write(const std::string& relative, std::string_view bytes) const;

 private:
  std::filesystem::path path_;
};

struct TestOptions {
  std::vector<hl::Step> script;
  bool mouse_present = true;
  bool display_present = true;
  uint32_t start_ticks = 0;
  platform::posix::MemorySizes memory;
  std::function<void()> waiting;            // see headless::Options::waiting
  std::map<char, std::string> more_drives;  // beside drive C: letter to host directory
};

class TestKernel {
 public:
  explicit TestKernel(TestOptions options = {});

  // Mode 12, cleared; defaults of the settings read (no configuration
  // file); mouse reset with the arrow shown.
  void Start();
  // Colour index of a pixel of the visible page.
  int Pixel(int x, int y) { return vexo::GetPixel(k, x, y); }

  TempDir drive_c;
  MapEnvironment environment;
  RecordingPrinter printer;
  platform::posix::HeapMemory memory;
  platform::posix::DosDrives drives;
  std::ostringstream text_out;
  std::ostringstream sound_log;
  hl::Machine machine;
  platform::Platform platform;
  vexo::Kernel k;
};

// Script steps.
hl::Step Key(char character, uint8_t scan);
hl::Step KeyChar(char character);  // an ordinary key with its PC scan code
hl::Step ExtendedKey(uint8_t scan);
hl::Step MoveTo(int x, int y);
hl::Step Down(int button = 1);
hl::Step Up(int button = 1);
hl::Step AltDown();
hl::Step AltUp();
hl::Step Wait(uint32_t ticks);
std::vector<hl::Step> Click(int x, int y);

}  // namespace testing_support
