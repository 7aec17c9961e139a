#include <gtest/gtest.h>

#include <deque>

#include "tests/support/TestKernel.h"

namespace {

using testing_support::TestKernel;

// A keyboard whose keystrokes and Alt state the test sets.
class TestKeyboard final : public platform::KeyboardDevice {
 public:
  std::deque<platform::Keystroke> typed;
  bool alt = false;
  bool NextKeystroke(platform::Keystroke& key) override {
    if (typed.empty()) return false;
    key = typed.front();
    typed.pop_front();
    return true;
  }
  bool AltHeld() override { return alt; }
  void Type(uint8_t character, uint8_t scan) { typed.push_back({character, scan}); }
};

class Keyboard : public ::testing::Test {
 protected:
  TestKernel tk;
  TestKeyboard keyboard;
  platform::Platform machine{tk.machine, tk.machine, keyboard,  tk.machine,     tk.machine,
                             tk.machine, tk.printer, tk.drives, tk.environment, tk.memory};
  vexo::Kernel k{machine};
};

TEST_F(Keyboard, KeyCodesOfTheKeysTheControlsActOn) {
  const struct {
    uint8_t character, scan;
    int16_t code;
  } cases[] = {{9, 15, 9},   {0, 15, -15},   {13, 28, 13}, {27, 1, 27},
               {32, 57, 32}, {'a', 30, 'a'}, {0, 59, -59}, {0xE9, 0, 0xE9}};
  for (const auto& c : cases) {
    keyboard.Type(c.character, c.scan);
    EXPECT_EQ(vexo::PeekKey(k), c.code);
    EXPECT_EQ(vexo::PollKey(k), c.code);
    EXPECT_EQ(vexo::KeysWaiting(k), 1);
    vexo::FlushKeyboard(k);
  }
}

TEST_F(Keyboard, EmptyQueueWithoutAltGivesZero) {
  EXPECT_EQ(vexo::PollKey(k), 0);
  EXPECT_EQ(vexo::PeekKey(k), 0);
  EXPECT_EQ(vexo::ReadKeyString(k), "");
  EXPECT_EQ(vexo::AltKeyDown(k), 0);
}

TEST_F(Keyboard, ReadKeyStringTakesTheKeystrokePollKeyShowed) {
  keyboard.Type('A', 30);
  keyboard.Type('b', 48);
  EXPECT_EQ(vexo::PollKey(k), 65);
  EXPECT_EQ(vexo::ReadKeyString(k), "A");
  EXPECT_EQ(vexo::KeysWaiting(k), 1);
  keyboard.Type(0, 72);
  EXPECT_EQ(vexo::ReadKeyString(k), "b");
  EXPECT_EQ(vexo::ReadKeyString(k), std::string("\0\x48", 2));
  EXPECT_EQ(vexo::KeysWaiting(k), 0);
}

TEST_F(Keyboard, RingHoldsFifteenAndDropsWhatFindsItFull) {
  for (int i = 0; i < 17; ++i) keyboard.Type(static_cast<uint8_t>('a' + i), 0);
  EXPECT_EQ(vexo::KeysWaiting(k), 15);
  std::string read;
  for (int i = 0; i < 15; ++i) read += vexo::ReadKeyString(k);
  EXPECT_EQ(read, "abcdefghijklmno");
  EXPECT_EQ(vexo::KeysWaiting(k), 0);
  // The ring keeps working across its end.
  for (int round = 0; round < 3; ++round) {
    keyboard.Type('x', 45);
    keyboard.Type('y', 21);
    EXPECT_EQ(vexo::ReadKeyString(k), "x");
    EXPECT_EQ(vexo::ReadKeyString(k), "y");
  }
}

TEST_F(Keyboard, PollKeyFlushesMoreThanTwelveWaiting) {
  for (int i = 0; i < 12; ++i) keyboard.Type('1', 2);
  EXPECT_EQ(vexo::PollKey(k), '1');
  EXPECT_EQ(vexo::KeysWaiting(k), 12);
  keyboard.Type('2', 3);
  EXPECT_EQ(vexo::PollKey(k), 0);
  EXPECT_EQ(vexo::KeysWaiting(k), 0);
}

TEST_F(Keyboard, FlushKeyboardEmptiesTheQueue) {
  keyboard.Type('a', 30);
  keyboard.Type('b', 48);
  vexo::FlushKeyboard(k);
  EXPECT_EQ(vexo::KeysWaiting(k), 0);
  EXPECT_EQ(vexo::PeekKey(k), 0);
}

// Alt let go, or Alt+X arriving, at a moment of the keyboard's own time,
// which moves on after each look at the queue.
class TimedKeyboard final : public platform::KeyboardDevice {
 public:
  static constexpr int kNever = 1 << 30;
  int alt_released_at = kNever;
  int key_arrives_at = kNever;
  bool NextKeystroke(platform::Keystroke& key) override {
    const bool arrives = !delivered_ && moment_ >= key_arrives_at;
    ++moment_;
    if (!arrives) return false;
    delivered_ = true;
    key = {0, 45};
    return true;
  }
  bool AltHeld() override { return moment_ < alt_released_at; }

 private:
  int moment_ = 0;
  bool delivered_ = false;
};

TEST(PollKeyAlt, AltAloneGivesMinusOne) {
  TestKernel tk;
  TimedKeyboard keyboard;
  keyboard.alt_released_at = 10;
  platform::Platform machine{tk.machine, tk.machine, keyboard,  tk.machine,     tk.machine,
                             tk.machine, tk.printer, tk.drives, tk.environment, tk.memory};
  vexo::Kernel k(machine);
  EXPECT_EQ(vexo::PollKey(k), -1);
  EXPECT_EQ(vexo::KeysWaiting(k), 0);
}

TEST(PollKeyAlt, AltWithALetterGivesMinusItsScanCodeAndLeavesItQueued) {
  TestKernel tk;
  TimedKeyboard keyboard;
  keyboard.key_arrives_at = 10;
  platform::Platform machine{tk.machine, tk.machine, keyboard,  tk.machine,     tk.machine,
                             tk.machine, tk.printer, tk.drives, tk.environment, tk.memory};
  vexo::Kernel k(machine);
  EXPECT_EQ(vexo::PollKey(k), -45);
  EXPECT_EQ(vexo::KeysWaiting(k), 1);
  EXPECT_EQ(vexo::ReadKeyString(k), std::string("\0\x2d", 2));
}

TEST(PollKeyAlt, EachPassTestsAltBeforeTheQueue) {
  // Alt let go and a key arriving at the same moment: the release wins.
  for (int moment = 3; moment < 12; ++moment) {
    TestKernel tk;
    TimedKeyboard keyboard;
    keyboard.alt_released_at = moment;
    keyboard.key_arrives_at = moment;
    platform::Platform machine{tk.machine, tk.machine, keyboard,  tk.machine,     tk.machine,
                               tk.machine, tk.printer, tk.drives, tk.environment, tk.memory};
    vexo::Kernel k(machine);
    EXPECT_EQ(vexo::PollKey(k), -1) << "moment " << moment;
  }
}

TEST(PollKeyAlt, ScriptedAltPressAndRelease) {
  testing_support::TestOptions options;
  options.script = {testing_support::AltDown(), testing_support::ExtendedKey(45), testing_support::AltUp(),
                    testing_support::AltDown(), testing_support::AltUp()};
  TestKernel tk(options);
  while (vexo::AltKeyDown(tk.k) == 0) {
  }
  EXPECT_EQ(vexo::PollKey(tk.k), -45);
  EXPECT_EQ(vexo::ReadKeyString(tk.k), std::string("\0\x2d", 2));
  while (vexo::AltKeyDown(tk.k) != 0) {
  }
  while (vexo::AltKeyDown(tk.k) == 0) {
  }
  EXPECT_EQ(vexo::PollKey(tk.k), -1);
}

}  // namespace
