#include <optional>

#include "platform/Keys.h"
#include "platform/wayland/Wayland.h"

namespace platform::wayland {

namespace {

// The keypad's keys give their cursor-block keysyms without Num Lock and
// digits with it, so they need no case of their own.
std::optional<NamedKey> NamedKeyOf(xkb_keysym_t keysym, bool shift) {
  switch (keysym) {
    case XKB_KEY_Tab:
      return shift ? NamedKey::kShiftTab : NamedKey::kTab;
    case XKB_KEY_ISO_Left_Tab:
      return NamedKey::kShiftTab;
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter:
      return NamedKey::kEnter;
    case XKB_KEY_Escape:
      return NamedKey::kEsc;
    case XKB_KEY_BackSpace:
      return NamedKey::kBackspace;
    case XKB_KEY_Up:
    case XKB_KEY_KP_Up:
      return NamedKey::kUp;
    case XKB_KEY_Down:
    case XKB_KEY_KP_Down:
      return NamedKey::kDown;
    case XKB_KEY_Left:
    case XKB_KEY_KP_Left:
      return NamedKey::kLeft;
    case XKB_KEY_Right:
    case XKB_KEY_KP_Right:
      return NamedKey::kRight;
    case XKB_KEY_Home:
    case XKB_KEY_KP_Home:
      return NamedKey::kHome;
    case XKB_KEY_End:
    case XKB_KEY_KP_End:
      return NamedKey::kEnd;
    case XKB_KEY_Prior:
    case XKB_KEY_KP_Prior:
      return NamedKey::kPgUp;
    case XKB_KEY_Next:
    case XKB_KEY_KP_Next:
      return NamedKey::kPgDn;
    case XKB_KEY_Insert:
    case XKB_KEY_KP_Insert:
      return NamedKey::kIns;
    case XKB_KEY_Delete:
    case XKB_KEY_KP_Delete:
      return NamedKey::kDel;
  }
  if (keysym >= XKB_KEY_F1 && keysym <= XKB_KEY_F10)
    return static_cast<NamedKey>(static_cast<int>(NamedKey::kF1) + static_cast<int>(keysym - XKB_KEY_F1));
  return std::nullopt;
}

}  // namespace

std::vector<Keystroke> KeystrokesOfKey(xkb_keysym_t keysym, std::string_view text, KeyModifiers modifiers) {
  if (const auto named = NamedKeyOf(keysym, modifiers.shift)) return {KeystrokeOf(*named)};
  // Alt is the left Alt key: the right one is the layout's third level on
  // the keyboards that type characters with it, and xkb keeps it apart.
  const xkb_keysym_t lower = xkb_keysym_to_lower(keysym);
  if (lower >= XKB_KEY_a && lower <= XKB_KEY_z) {
    const char letter = static_cast<char>('a' + (lower - XKB_KEY_a));
    std::optional<Keystroke> stroke;
    if (modifiers.alt && !modifiers.ctrl)
      stroke = AltLetterKeystroke(letter);
    else if (modifiers.ctrl && !modifiers.alt)
      stroke = ControlLetterKeystroke(letter);
    if (stroke) return {*stroke};
  }
  return TypedKeystrokes(text);
}

}  // namespace platform::wayland
