// The headless machine: when script steps apply, virtual time, snapshots,
// the last frame and the sound log.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/headless/Headless.h"
#include "tests/platform/PngReading.h"
#include "tests/support/TestKernel.h"

namespace {

namespace hl = platform::headless;
using platform_tests::ReadPalettePng;

hl::Machine MachineWith(const std::string& script, std::ostream* sound_log = nullptr) {
  hl::Options options;
  options.script = hl::ParseScript(script);
  options.sound_log = sound_log;
  return hl::Machine(std::move(options));
}

// Keyboard reads until a keystroke arrives; the number of reads it took.
int ReadsUntilKey(hl::Machine& m, platform::Keystroke& key) {
  for (int reads = 1; reads < 1000; ++reads)
    if (m.NextKeystroke(key)) return reads;
  return -1;
}

TEST(HeadlessMachine, AppliesAStepOnlyAfterReadsThatFoundNothingNew) {
  hl::Machine m = MachineWith("key a\nmove 10 20\nkey b\n");
  platform::Keystroke key;
  EXPECT_EQ(ReadsUntilKey(m, key), hl::kIdlePollsBeforeStep);
  EXPECT_EQ(key.character, 'a');

  // Taking the key was news; the move waits for a full idle run again.
  int x, y, buttons, reads = 0;
  do {
    m.Read(x, y, buttons);
    ++reads;
  } while (x != 10 && reads < 1000);
  EXPECT_EQ(reads, hl::kIdlePollsBeforeStep + 1);
  EXPECT_EQ(y, 20);

  // Clock reads never apply a step.
  for (int i = 0; i < 100; ++i) m.Ticks();
  EXPECT_EQ(ReadsUntilKey(m, key), hl::kIdlePollsBeforeStep);
  EXPECT_EQ(key.character, 'b');
}

TEST(HeadlessMachine, EndsTheRunWhenTheScriptIsUsedUp) {
  hl::Machine m = MachineWith("");
  platform::Keystroke key;
  for (int i = 1; i < hl::kIdlePollsBeforeStep; ++i) ASSERT_FALSE(m.NextKeystroke(key));
  EXPECT_THROW(m.NextKeystroke(key), platform::ScriptExhausted);
}

TEST(HeadlessMachine, ButtonsAltAndWaitSteps) {
  hl::Machine m = MachineWith("down right\nalt down\nwait 182\nup right\n");
  int x, y, buttons = 0;
  while (buttons == 0) m.Read(x, y, buttons);
  EXPECT_EQ(buttons, 2);
  while (!m.AltHeld()) {
  }
  const uint32_t before = m.Ticks();
  while (buttons != 0) m.Read(x, y, buttons);
  // The wait step let 182 ticks pass in between (plus the reads' own time).
  EXPECT_GE(m.Ticks() - before, 182u);
  EXPECT_LE(m.Ticks() - before, 183u);
}

// Fills the visible page with colour 6 and shows the arrow-like pointer
// (a white pixel at the hot spot, a black one right of it) at (100, 50).
void PaintScreen(hl::Machine& m) {
  m.SetMode(12);
  for (int plane : {1, 2}) std::fill_n(m.Frame().planes[plane].begin(), 480 * 80, uint8_t{0xFF});
  m.SetPaletteRegister(6, {10, 20, 30});
  platform::PointerShape shape;
  shape.screen_mask.fill(0xFFFF);
  shape.screen_mask[0] = 0x3FFF;   // columns 0 and 1 drawn
  shape.pointer_mask[0] = 0x8000;  // column 0 white, column 1 black
  m.SetShape(shape);
  m.Move(100, 50);
  m.SetVisible(true);
}

TEST(HeadlessMachine, SnapshotShowsThePointerAndFramebufferDoesNot) {
  testing_support::TempDir dir;
  const std::string snap = (dir.path() / "snap.png").string(), page = (dir.path() / "page.png").string();
  hl::Machine m = MachineWith("snapshot " + snap + "\nframebuffer " + page + "\n");
  PaintScreen(m);
  platform::Keystroke key;
  EXPECT_THROW(ReadsUntilKey(m, key), platform::ScriptExhausted);

  const auto s = ReadPalettePng(snap), p = ReadPalettePng(page);
  ASSERT_TRUE(s.ok);
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(s.height, 480);
  EXPECT_EQ(s.At(100, 50), 15);
  EXPECT_EQ(s.At(101, 50), 0);
  EXPECT_EQ(s.At(102, 50), 6);
  EXPECT_EQ(p.At(100, 50), 6);
  EXPECT_EQ(p.At(101, 50), 6);
  EXPECT_EQ(s.palette[6].red, platform::DacTo8(10));
  EXPECT_EQ(s.palette[6].blue, platform::DacTo8(30));
}

TEST(HeadlessMachine, SnapshotThatCannotBeWrittenStopsTheRun) {
  hl::Machine m = MachineWith("snapshot /nonexistent-folder/x.png\n");
  PaintScreen(m);
  platform::Keystroke key;
  EXPECT_THROW(ReadsUntilKey(m, key), std::runtime_error);
}

TEST(HeadlessMachine, LastFrameIsTheScreenBeforeTextMode) {
  hl::Machine m = MachineWith("");
  EXPECT_FALSE(m.LastFrame());
  PaintScreen(m);
  m.SetMode(0);
  // Drawing in text mode does not change the last graphics screen.
  std::fill_n(m.Frame().planes[0].begin(), 480 * 80, uint8_t{0xFF});
  const auto last = m.LastFrame();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->height, 480);
  EXPECT_EQ(last->indices[50 * 640 + 100], 15);
  EXPECT_EQ(last->indices[50 * 640 + 102], 6);
  EXPECT_EQ(last->palette[6], (platform::Rgb6{10, 20, 30}));
}

TEST(HeadlessMachine, LogsTonesAndLetsTheirTimePass) {
  std::ostringstream log;
  hl::Machine m = MachineWith("", &log);
  const uint32_t before = m.Ticks();
  m.Tone(987.77, 110);
  m.Tone(440, 55);
  EXPECT_EQ(log.str(), "tone 988 110\ntone 440 55\n");
  EXPECT_EQ(m.Ticks() - before, 3u);  // 165 ms
}

}  // namespace

// While the printer waits, steps are applied only from a `printing` step
// on, one each time the wait serves the machine; Esc, a click on Cancel, or
// Space or Enter once Tab or Shift+Tab has moved the focus mark to Cancel
// gives up. A snapshot that fails meanwhile fails the next input read, not
// the wait.
TEST(HeadlessMachine, ThePrintersWaitTakesStepsFromAPrintingStepOn) {
  struct Case {
    const char* name;
    const char* script;
    int serves_to_give_up;  // 0: the wait never gives up
    platform::WaitEnd how;
    const char* marks;  // where the focus mark was drawn: C Cancel, G GO
  } const cases[] = {
      {"no printing step", "key Esc\n", 0, platform::WaitEnd::kClosed, ""},
      {"Esc", "printing\nkey Esc\n", 2, platform::WaitEnd::kEsc, ""},
      {"a click on Cancel", "printing\nclick 524 258\n", 4, platform::WaitEnd::kCancel, ""},
      {"a click beside Cancel", "printing\nclick 524 300\n", 0, platform::WaitEnd::kClosed, ""},
      {"a press on Cancel let go beside it", "printing\nmove 524 258\ndown\nmove 524 300\nup\n", 0,
       platform::WaitEnd::kClosed, ""},
      {"Tab, then Space", "printing\nkey Tab\nkey Space\n", 3, platform::WaitEnd::kCancel, "C"},
      {"Shift+Tab, then Enter", "printing\nkey Shift+Tab\nkey Enter\n", 3, platform::WaitEnd::kCancel, "C"},
      {"Space and Enter on GO", "printing\nkey Space\nkey Enter\n", 0, platform::WaitEnd::kClosed, ""},
      {"Tab twice, then Space on GO", "printing\nkey Tab\nkey Tab\nkey Space\n", 0, platform::WaitEnd::kClosed,
       "CG"},
      {"Tab, then Esc", "printing\nkey Tab\nkey Esc\n", 3, platform::WaitEnd::kEsc, "C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hl::Machine m = MachineWith(c.script);
    m.SetMode(12);
    m.SetCancelButton({488, 240, 560, 276});
    std::string marks;
    m.SetFocusMark([&marks](bool on_cancel) { marks += on_cancel ? 'C' : 'G'; });
    int serves = 0;
    bool gave_up = false;
    while (!gave_up && serves < 10) gave_up = !m.ServeWhilePrinting(++serves);
    EXPECT_EQ(gave_up ? serves : 0, c.serves_to_give_up);
    if (gave_up) {
      EXPECT_EQ(m.GivenUpBy(), c.how);
    }
    EXPECT_EQ(marks, c.marks);
    m.PrintingDone();
  }
  hl::Machine m = MachineWith("printing\nsnapshot /nonexistent-dmpsetup/x.png\n");
  m.SetMode(12);
  EXPECT_TRUE(m.ServeWhilePrinting(1));
  EXPECT_TRUE(m.ServeWhilePrinting(2));
  m.PrintingDone();
  platform::Keystroke key;
  EXPECT_THROW(m.NextKeystroke(key), std::runtime_error);
}
