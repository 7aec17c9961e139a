/*
 * Checks how the kernel turns keystrokes into key codes and strings, how its queue fills and
 * empties, and how PollKey waits while Alt is held. The tests put keystrokes into a keyboard
 * device; the kernel takes them from there into a ring of fifteen. PeekKey and PollKey show the
 * next key and leave it queued, while ReadKeyString removes it. KernelWithKeyboard puts the test's
 * device into an otherwise ordinary test machine, and the last test uses a scripted machine
 * instead.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "tests/support/TestKernel.h"

namespace {

using testing_support::TestKernel;

// A keyboard whose keystrokes and Alt state the test sets.
class TestKeyboard final : public platform::KeyboardDevice {
 public:
  std::deque<platform::Keystroke> typed;
  bool alt = false;
  // Hands out the oldest keystroke once. With nothing typed it returns false and leaves `key` as
  // it was.
  bool NextKeystroke(platform::Keystroke& key) override {
    if (typed.empty()) return false;
    key = typed.front();
    typed.pop_front();
    return true;
  }
  bool AltHeld() override { return alt; }
  void Type(uint8_t character, uint8_t scan) { typed.push_back({character, scan}); }
};

// A kernel on the test machine with the keyboard device given in place of
// the machine's own.
template <typename Device>
struct KernelWithKeyboard {
  // Members are built in the order of their declaration: the platform needs the test kernel's
  // machine and the keyboard, and the kernel needs the platform. Another order would use a member
  // before it is built.
  TestKernel tk;
  Device keyboard;
  platform::Platform machine{tk.machine, tk.machine, keyboard,  tk.machine,     tk.machine,
                             tk.machine, tk.printer, tk.drives, tk.environment, tk.memory};
  vexo::Kernel k{machine};
};

// Google Test builds a new fixture for each test, so no keystroke carries over from one to the
// next.
class Keyboard : public ::testing::Test, protected KernelWithKeyboard<TestKeyboard> {};

TEST_F(Keyboard, KeyCodesOfTheKeysTheControlsActOn) {
  // A key with a character gives the character, and one without gives minus its scan code: (0, 59)
  // becomes -59. 0xE9 must come out as 233, not as a negative number.
  const struct {
    uint8_t character, scan;
    int16_t code;
  } cases[] = {{9, 15, 9},   {0, 15, -15},   {13, 28, 13}, {27, 1, 27},
               {32, 57, 32}, {'a', 30, 'a'}, {0, 59, -59}, {0xE9, 0, 0xE9}};
  for (const auto& c : cases) {
    keyboard.Type(c.character, c.scan);
    EXPECT_EQ(vexo::PeekKey(k), c.code);
    EXPECT_EQ(vexo::PollKey(k), c.code);
    // Still one key after both looks, so it has to be flushed before the next case.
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
  // A key without a character reads as two bytes, zero and the scan code 72 (0x48). The length is
  // given because a C string would end at the zero.
  EXPECT_EQ(vexo::ReadKeyString(k), std::string("\0\x48", 2));
  EXPECT_EQ(vexo::KeysWaiting(k), 0);
}

TEST_F(Keyboard, RingHoldsFifteenAndDropsWhatFindsItFull) {
  // Seventeen keys, 'a' to 'q'. The first fifteen end with 'o', and 'p' and 'q' are lost.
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
  // Twelve waiting keys are still polled normally. The thirteenth makes PollKey empty the queue
  // and return 0.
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
    // Compared before the moment moves on: with key_arrives_at = 10 the first ten looks, at
    // moments 0 to 9, find nothing and the eleventh gets the key.
    const bool arrives = !delivered_ && moment_ >= key_arrives_at;
    // Time passes on a look that finds nothing too; otherwise a wait for the release or the key
    // would never end.
    ++moment_;
    if (!arrives) return false;
    delivered_ = true;
    key = {0, 45};
    return true;
  }
  // Asking about Alt does not move the time, so only looks at the queue bring the release nearer.
  bool AltHeld() override { return moment_ < alt_released_at; }

 private:
  int moment_ = 0;
  bool delivered_ = false;
};

// PollKey while Alt is held: -1 when Alt is let go first, minus the scan
// code of an Alt+key that arrives first, which stays queued. Each pass
// looks at Alt before the queue, so at the same moment the release wins.
TEST(PollKeyAlt, AltReleaseOrAltKeyWhicheverComesFirst) {
  constexpr int kNever = TimedKeyboard::kNever;
  struct Case {
    int alt_released_at, key_arrives_at;
    int16_t polled;
    bool key_queued;
  };
  std::vector<Case> cases = {{10, kNever, -1, false}, {kNever, 10, -45, true}};
  // Ties at several moments, so that the result does not hang on which pass of the wait meets
  // them.
  for (int moment = 3; moment < 12; ++moment) cases.push_back({moment, moment, -1, false});
  for (const Case& c : cases) {
    SCOPED_TRACE("Alt let go at " + std::to_string(c.alt_released_at) + ", the key at " +
                 std::to_string(c.key_arrives_at));
    KernelWithKeyboard<TimedKeyboard> on;
    on.keyboard.alt_released_at = c.alt_released_at;
    on.keyboard.key_arrives_at = c.key_arrives_at;
    EXPECT_EQ(vexo::PollKey(on.k), c.polled);
    if (c.key_queued) {
      EXPECT_EQ(vexo::KeysWaiting(on.k), 1);
      EXPECT_EQ(vexo::ReadKeyString(on.k), std::string("\0\x2d", 2));
    } else if (c.key_arrives_at == kNever) {
      // Only checked when no key was due. In a tie the test leaves open whether the key has
      // reached the queue.
      EXPECT_EQ(vexo::KeysWaiting(on.k), 0);
    }
  }
}

TEST(PollKeyAlt, ScriptedAltPressAndRelease) {
  testing_support::TestOptions options;
  options.script = {testing_support::AltDown(), testing_support::ExtendedKey(45), testing_support::AltUp(),
                    testing_support::AltDown(), testing_support::AltUp()};
  TestKernel tk(options);
  // Waits for the scripted press, because PollKey would not wait for an Alt that is not yet down.
  while (vexo::AltKeyDown(tk.k) == 0) {
  }
  EXPECT_EQ(vexo::PollKey(tk.k), -45);
  EXPECT_EQ(vexo::ReadKeyString(tk.k), std::string("\0\x2d", 2));
  // Waits for the first release and then for the second press. Without the first of these loops
  // the second could end at once on the Alt still held from before.
  while (vexo::AltKeyDown(tk.k) != 0) {
  }
  while (vexo::AltKeyDown(tk.k) == 0) {
  }
  // No key comes with the second press, so its release ends the wait.
  EXPECT_EQ(vexo::PollKey(tk.k), -1);
}

}  // namespace
