/*
 * Decides from keystrokes and button changes whether the user gives up a wait. Watch empties both
 * queues, passing each change to the single-reading Pointer and keys to Key until one gives up;
 * the reason lands in end_. Focus and button state stay in the object between calls.
 */
#include "platform/PrinterGiveUp.h"

#include "platform/Keys.h"

namespace platform {

namespace {

// The key codes as the kernel's controls read them: the character, or
// minus the scan code for a key without one.
constexpr int kTab = 9, kShiftTab = -0x0F, kEnter = 13, kSpace = 32;

int KeyCode(const Keystroke& key) { return key.character != 0 ? key.character : -key.scan; }

}  // namespace

bool PrinterGiveUp::Key(const Keystroke& key) {
  const Keystroke esc = KeystrokeOf(NamedKey::kEsc);
  if (key.character == esc.character && key.scan == esc.scan) {
    end_ = WaitEnd::kEsc;
    return true;
  }
  if (!cancel_) return false;
  switch (KeyCode(key)) {
    case kTab:
    case kShiftTab:
      // Two buttons: either way the focus goes to the other one.
      on_cancel_ = !on_cancel_;
      if (show_focus_) show_focus_(on_cancel_);
      return false;
    case kSpace:
    case kEnter:
      if (!on_cancel_) return false;
      end_ = WaitEnd::kCancel;
      return true;
    default:
      return false;
  }
}

bool PrinterGiveUp::Keys(KeystrokeQueue& keys) {
  bool gave_up = false;
  // After one key gives up, the short circuit skips Key, so a later Tab no longer moves the focus,
  // but Take still empties the queue.
  for (Keystroke key; keys.Take(key);) gave_up = gave_up || Key(key);
  return gave_up;
}

bool PrinterGiveUp::Pointer(int x, int y, int buttons) {
  const bool went_down = (buttons & 1) && !(buttons_ & 1);
  const bool went_up = !(buttons & 1) && (buttons_ & 1);
  buttons_ = buttons;
  const bool on_cancel = cancel_ && cancel_->StrictlyContains(x, y);
  if (went_down) pressed_ = on_cancel;
  if (!went_up || !pressed_) return false;
  pressed_ = false;
  if (!on_cancel) return false;
  end_ = WaitEnd::kCancel;
  return true;
}

bool PrinterGiveUp::Pointer(PointerEvents& events, PointerState& pointer) {
  bool clicked = false;
  // Pointer stands left of the || so that it runs for every change and buttons_ keeps up even
  // after a click.
  events.Drop(pointer, [&](int x, int y, int buttons) { clicked = Pointer(x, y, buttons) || clicked; });
  return clicked;
}

bool PrinterGiveUp::Watch(KeystrokeQueue& keys, PointerEvents& events, PointerState& pointer) {
  const bool keyed = Keys(keys);
  const WaitEnd by_keys = end_;
  const bool clicked = Pointer(events, pointer);
  // A click in the same pass has overwritten end_, so the keys' reason is put back: Esc wins over
  // a click.
  if (keyed) end_ = by_keys;
  return keyed || clicked;
}

}  // namespace platform
