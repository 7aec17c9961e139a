#include "tests/support/TestKernel.h"

#include <cctype>
#include <cstdlib>
#include <fstream>

namespace testing_support {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vexo-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) std::abort();
  path_ = pattern;
}

TempDir::~TempDir() {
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
  more['C'] = drive_c.path().string();
  return more;
}

}  // namespace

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
  s.key = {static_cast<uint8_t>(character), scan};
  return s;
}

hl::Step KeyChar(char c) {
  // PC scan codes of the main block, by character.
  static const std::string kRow1 = "1234567890-=", kRow2 = "qwertyuiop[]", kRow3 = "asdfghjkl;'`",
                           kRow4 = "\\zxcvbnm,./";
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  uint8_t scan = 0;
  if (auto p = kRow1.find(lower); p != std::string::npos) scan = static_cast<uint8_t>(2 + p);
  else if (auto p2 = kRow2.find(lower); p2 != std::string::npos) scan = static_cast<uint8_t>(16 + p2);
  else if (auto p3 = kRow3.find(lower); p3 != std::string::npos) scan = static_cast<uint8_t>(30 + p3);
  else if (auto p4 = kRow4.find(lower); p4 != std::string::npos) scan = static_cast<uint8_t>(43 + p4);
  else if (c == ' ') scan = 57;
  else if (c == '\t') scan = 15;
  else if (c == '\r') scan = 28;
  else if (c == 27) scan = 1;
  else if (c == 8) scan = 14;
  return Key(c, scan);
}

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
