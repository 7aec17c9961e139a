#include "kernel/Kernel.h"

namespace vexo {

namespace {

constexpr int kRingSlots = 16;
// More waiting keystrokes than this and the user has typed far ahead.
constexpr int kTypedTooFarAhead = 12;

int Waiting(const KeyboardState& q) { return (q.tail - q.head + kRingSlots) % kRingSlots; }

// Takes what the keyboard has typed into the ring. A keystroke that finds
// the ring full is lost, as on the PC.
void FillRing(Kernel& k) {
  KeyboardState& q = k.keyboard;
  platform::Keystroke key;
  while (k.platform.keyboard.NextKeystroke(key)) {
    if (Waiting(q) == kRingSlots - 1) continue;
    q.ring[q.tail] = key;
    q.tail = (q.tail + 1) % kRingSlots;
  }
}

}  // namespace

int16_t KeysWaiting(Kernel& k) {
  FillRing(k);
  return static_cast<int16_t>(Waiting(k.keyboard));
}

int16_t PeekKey(Kernel& k) {
  FillRing(k);
  const KeyboardState& q = k.keyboard;
  if (Waiting(q) == 0) return 0;
  const platform::Keystroke& key = q.ring[q.head];
  return key.character != 0 ? key.character : static_cast<int16_t>(-key.scan);
}

void FlushKeyboard(Kernel& k) {
  FillRing(k);
  k.keyboard.head = k.keyboard.tail = 0;
}

int16_t AltKeyDown(Kernel& k) { return k.platform.keyboard.AltHeld() ? -1 : 0; }

std::string ReadKeyString(Kernel& k) {
  FillRing(k);
  KeyboardState& q = k.keyboard;
  if (Waiting(q) == 0) return {};
  const platform::Keystroke key = q.ring[q.head];
  q.head = (q.head + 1) % kRingSlots;
  if (key.character != 0) return std::string(1, static_cast<char>(key.character));
  return std::string{'\0', static_cast<char>(key.scan)};
}

int16_t PollKey(Kernel& k) {
  if (KeysWaiting(k) > kTypedTooFarAhead) FlushKeyboard(k);
  if (KeysWaiting(k) > 0) return PeekKey(k);
  if (AltKeyDown(k) == 0) return 0;
  // Alt held alone: wait for it to be let go or for a key to come with it.
  for (;;) {
    if (AltKeyDown(k) == 0) return -1;
    if (KeysWaiting(k) > 0) return PeekKey(k);
  }
}

}  // namespace vexo
