// Keystrokes as the PC keyboard gives them: the named keys with their
// character and scan codes, the characters of the main block, Alt and Ctrl
// with a letter, and code page 437 for characters beyond ASCII. The headless
// script and the SDL backend both take their keystrokes from here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"

namespace platform {

// The keys a script names and the SDL backend translates.
enum class NamedKey {
  kTab,
  kShiftTab,
  kEnter,
  kEsc,
  kSpace,
  kBackspace,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kIns,
  kDel,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
};

Keystroke KeystrokeOf(NamedKey key);
// The named key a name stands for ("Tab", "PgUp", "F10"), ignoring case.
std::optional<NamedKey> NamedKeyFromName(std::string_view name);

// Scan code of a character of the main block as the US PC keyboard has it
// (shifted or not); 0 for a character no key gives.
uint8_t ScanCodeOfCharacter(uint8_t character);
// A character typed on its key: the character with its scan code.
Keystroke CharacterKeystroke(uint8_t character);
// Alt with a letter: character 0 and the letter's scan code.
std::optional<Keystroke> AltLetterKeystroke(char letter);
// Ctrl with a letter: the control character and the letter's scan code.
std::optional<Keystroke> ControlLetterKeystroke(char letter);

// The code page 437 byte of a Unicode character, for ASCII and the upper
// half of the code page.
std::optional<uint8_t> Cp437FromUnicode(char32_t code_point);
// Code page 437 text as UTF-8; bytes below 80h stand for themselves.
std::string Utf8FromCp437(std::string_view bytes);

// The keystrokes typed text gives: one a character, in code page 437;
// control characters and characters the code page lacks are dropped.
std::vector<Keystroke> TypedKeystrokes(std::string_view utf8);

// A keystroke a script names: a single character, a named key, or Alt+LETTER.
std::optional<Keystroke> KeystrokeFromName(std::string_view name);

}  // namespace platform
