/*
 * Builds a kernel on the headless platform and the script steps that drive it. The constructor
 * hands the script and output streams to the machine, joins machine, printer, drives, environment
 * and memory into one platform, and builds the kernel on that. Start then brings up screen,
 * settings and mouse in that order. The step helpers fill in just the fields their kind uses, so a
 * test can chain them into TestOptions::script.
 */
#include "tests/support/TestKernel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/Keys.h"

namespace testing_support {

void OpenDialogSizedWindow(vexo::Kernel& k) {
  vexo::WindowRequest& w = k.windows.request;
  w.WinLeft = 64;
  w.WinTop = 80;
  w.WinRight = 584;
  w.WinBottom = 356;
  w.WinTitle = "Store";
  // A fatal check leaves only this function; the calling test runs on unless it looks for the
  // failure itself.
  ASSERT_EQ(vexo::OpenWindow(k), 0);
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vexo-test-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so the pattern has to be a writable string.
  if (!mkdtemp(pattern.data())) std::abort();
  path_ = pattern;
}

TempDir::~TempDir() {
  // Taking the error code keeps remove_all from throwing out of a destructor when something cannot
  // be removed.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::Write(const std::string& relative, std::string_view bytes) const {
  const std::filesystem::path file = path_ / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return file;
}

namespace {
hl::Options HeadlessOptions(const TestOptions& options, std::ostringstream& text, std::ostringstream& sound) {
  hl::Options out;
  out.script = options.script;
  out.mouse_present = options.mouse_present;
  out.display_present = options.display_present;
  out.start_ticks = options.start_ticks;
  out.text_out = &text;
  out.sound_log = &sound;
  out.waiting = options.waiting;
  return out;
}
std::map<char, std::string> DriveMap(const TempDir& drive_c, std::map<char, std::string> more) {
  // Set last, so the temporary directory wins over a C entry in `more`.
  more['C'] = drive_c.path().string();
  return more;
}

}  // namespace

// Members are built in the header's order, not this list's: drive_c and the two streams must stay
// declared before the drives and machine that use them.
TestKernel::TestKernel(TestOptions options)
    : memory(options.memory),
      drives(DriveMap(drive_c, options.more_drives), 'C'),
      machine(HeadlessOptions(options, text_out, sound_log)),
      platform{machine, machine, machine, machine, machine, machine, printer, drives, environment, memory},
      k(platform) {}

void TestKernel::Start() {
  vexo::ScreenSetup(k, 12, -1);
  vexo::ReadConfig(k, "");
  int16_t present = 0;
  vexo::ResetMouse(k, present);
  vexo::SetArrowPointer(k);
  vexo::ShowMouse(k);
}

hl::Step Key(char character, uint8_t scan) {
  hl::Step s;
  s.kind = hl::Step::Kind::kKey;
  // The cast keeps a character above 127 at its byte value where char is signed.
  s.key = {static_cast<uint8_t>(character), scan};
  return s;
}

hl::Step KeyChar(char c) {
  const platform::Keystroke key = platform::CharacterKeystroke(static_cast<uint8_t>(c));
  return Key(static_cast<char>(key.character), key.scan);
}

// Character 0 marks a key that has only a scan code.
hl::Step ExtendedKey(uint8_t scan) { return Key(0, scan); }

hl::Step MoveTo(int x, int y) {
  hl::Step s;
  s.kind = hl::Step::Kind::kMove;
  s.x = x;
  s.y = y;
  return s;
}

hl::Step Down(int button) {
  hl::Step s;
  s.kind = hl::Step::Kind::kDown;
  s.button = button;
  return s;
}

hl::Step Up(int button) {
  hl::Step s;
  s.kind = hl::Step::Kind::kUp;
  s.button = button;
  return s;
}

hl::Step AltDown() {
  hl::Step s;
  s.kind = hl::Step::Kind::kAltDown;
  return s;
}

hl::Step AltUp() {
  hl::Step s;
  s.kind = hl::Step::Kind::kAltUp;
  return s;
}

hl::Step Wait(uint32_t ticks) {
  hl::Step s;
  s.kind = hl::Step::Kind::kWait;
  s.ticks = ticks;
  return s;
}

std::vector<hl::Step> Click(int x, int y) { return {MoveTo(x, y), Down(), Up()}; }

}  // namespace testing_support
