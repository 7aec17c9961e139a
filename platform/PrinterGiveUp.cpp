#include "platform/PrinterGiveUp.h"

#include "platform/Keys.h"

namespace platform {

bool PrinterGiveUp::Keys(KeystrokeQueue& keys) {
  const Keystroke esc = KeystrokeOf(NamedKey::kEsc);
  bool typed = false;
  for (Keystroke key; keys.Take(key);)
    if (key.character == esc.character && key.scan == esc.scan) typed = true;
  if (typed) end_ = WaitEnd::kEsc;
  return typed;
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
  events.Drop(pointer, [&](int x, int y, int buttons) { clicked = Pointer(x, y, buttons) || clicked; });
  return clicked;
}

bool PrinterGiveUp::Watch(KeystrokeQueue& keys, PointerEvents& events, PointerState& pointer) {
  const bool esc = Keys(keys);
  const bool cancel = Pointer(events, pointer);
  if (esc) end_ = WaitEnd::kEsc;
  return esc || cancel;
}

}  // namespace platform
