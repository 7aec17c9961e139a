/*
 * Splits keyboard input between two calls: KeyDown makes keystrokes of named keys and of letters
 * held with Alt or Ctrl, and Text makes them of typed characters. The two share drop_text_, which
 * KeyDown sets when it has produced a keystroke, so that text from the same press is not entered a
 * second time. KeyDown therefore has to see a press before Text gets its characters.
 */
#include "platform/Keys.h"
#include "platform/sdl/Sdl.h"

namespace platform::sdl {

namespace {

std::optional<NamedKey> NamedKeyOf(SDL_Keycode key, uint16_t modifiers) {
  switch (key) {
    case SDLK_TAB:
      return (modifiers & KMOD_SHIFT) ? NamedKey::kShiftTab : NamedKey::kTab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return NamedKey::kEnter;
    case SDLK_ESCAPE:
      return NamedKey::kEsc;
    case SDLK_BACKSPACE:
      return NamedKey::kBackspace;
    case SDLK_UP:
      return NamedKey::kUp;
    case SDLK_DOWN:
      return NamedKey::kDown;
    case SDLK_LEFT:
      return NamedKey::kLeft;
    case SDLK_RIGHT:
      return NamedKey::kRight;
    case SDLK_HOME:
      return NamedKey::kHome;
    case SDLK_END:
      return NamedKey::kEnd;
    case SDLK_PAGEUP:
      return NamedKey::kPgUp;
    case SDLK_PAGEDOWN:
      return NamedKey::kPgDn;
    case SDLK_INSERT:
      return NamedKey::kIns;
    case SDLK_DELETE:
      return NamedKey::kDel;
  }
  // Relies on NamedKey holding kF1 to kF10 in unbroken order: SDLK_F3 is two past SDLK_F1 and
  // gives kF1 plus 2.
  if (key >= SDLK_F1 && key <= SDLK_F10)
    return static_cast<NamedKey>(static_cast<int>(NamedKey::kF1) + (key - SDLK_F1));
  // Without Num Lock the keypad is the cursor block; with it, it types digits.
  if (modifiers & KMOD_NUM) return std::nullopt;
  switch (key) {
    case SDLK_KP_8:
      return NamedKey::kUp;
    case SDLK_KP_2:
      return NamedKey::kDown;
    case SDLK_KP_4:
      return NamedKey::kLeft;
    case SDLK_KP_6:
      return NamedKey::kRight;
    case SDLK_KP_7:
      return NamedKey::kHome;
    case SDLK_KP_1:
      return NamedKey::kEnd;
    case SDLK_KP_9:
      return NamedKey::kPgUp;
    case SDLK_KP_3:
      return NamedKey::kPgDn;
    case SDLK_KP_0:
      return NamedKey::kIns;
    case SDLK_KP_PERIOD:
      return NamedKey::kDel;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Keystroke> KeyTranslator::KeyDown(SDL_Keycode key, uint16_t modifiers) {
  // Cleared on each press, so that a key that produced a stroke but no text, such as an arrow,
  // does not swallow the next key's characters.
  drop_text_ = false;
  std::optional<Keystroke> stroke;
  if (const auto named = NamedKeyOf(key, modifiers)) {
    stroke = KeystrokeOf(*named);
  } else if (key >= SDLK_a && key <= SDLK_z) {
    // The left Alt key is Alt; the right one types the layout's third
    // characters on many keyboards, so its text is left alone.
    const char letter = static_cast<char>('a' + (key - SDLK_a));
    // With Ctrl and either Alt key held together neither branch applies, so no stroke is made and
    // any text still gets through.
    const bool alt = modifiers & KMOD_LALT, ctrl = modifiers & KMOD_CTRL;
    if (alt && !ctrl)
      stroke = AltLetterKeystroke(letter);
    else if (ctrl && !(modifiers & KMOD_ALT))
      stroke = ControlLetterKeystroke(letter);
  }
  drop_text_ = stroke.has_value();
  return stroke;
}

std::vector<Keystroke> KeyTranslator::Text(std::string_view utf8) {
  // Drops a single call's text and then clears the flag, so later text passes even without another
  // KeyDown.
  if (drop_text_) {
    drop_text_ = false;
    return {};
  }
  return TypedKeystrokes(utf8);
}

}  // namespace platform::sdl
