// The page's keyboard events as PC keystrokes.
#include <gtest/gtest.h>

#include "platform/web/DomKeys.h"

namespace {

using platform::web::kDomAlt;
using platform::web::kDomAltGraph;
using platform::web::kDomCtrl;
using platform::web::kDomShift;

// One key event and the keystroke expected from it. The numbers are int so that -1 fits; `scan` is
// not looked at when `character` is -1. A character of 0 with a scan code is a real keystroke, as
// for the arrows and function keys.
struct KeyCase {
  std::string name;
  std::string key, code;
  unsigned modifiers;
  int character, scan;  // -1: no keystroke
};

// GoogleTest finds this by argument type and prints the case's name in place of the raw bytes of
// the struct.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class DomKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(DomKeys, GiveThePcKeystroke) {
  const KeyCase& c = GetParam();
  const auto stroke = platform::web::KeystrokeOfDomKey(c.key, c.code, c.modifiers);
  if (c.character < 0) {
    // The message is evaluated only when the expectation fails, which is when `stroke` holds a
    // value to dereference.
    EXPECT_FALSE(stroke) << int{stroke->character} << "," << int{stroke->scan};
    return;
  }
  ASSERT_TRUE(stroke);
  EXPECT_EQ(stroke->character, c.character);
  EXPECT_EQ(stroke->scan, c.scan);
}

// The scan code does not always follow `code`. Alt with KeyQ gives 0x10, the key's place, but '@'
// typed with AltGraph on the same key gives 0x03, the place of '@' on a US keyboard. AltGraph also
// lets a character through although Ctrl is set, while Ctrl with "c" alone gives nothing. A code
// page 437 character without a US key has scan code 0. The names become part of the test names, so
// they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Page, DomKeys,
    testing::Values(
        KeyCase{"Tab", "Tab", "Tab", 0, 9, 0x0F}, KeyCase{"ShiftTab", "Tab", "Tab", kDomShift, 0, 0x0F},
        KeyCase{"Enter", "Enter", "Enter", 0, 13, 0x1C},
        KeyCase{"KeypadEnter", "Enter", "NumpadEnter", 0, 13, 0x1C},
        KeyCase{"Escape", "Escape", "Escape", 0, 27, 0x01}, KeyCase{"Space", " ", "Space", 0, 32, 0x39},
        KeyCase{"Backspace", "Backspace", "Backspace", 0, 8, 0x0E},
        KeyCase{"Up", "ArrowUp", "ArrowUp", 0, 0, 0x48},
        KeyCase{"KeypadLeftWithoutNumLock", "ArrowLeft", "Numpad4", 0, 0, 0x4B},
        KeyCase{"PageDown", "PageDown", "PageDown", 0, 0, 0x51},
        KeyCase{"Delete", "Delete", "Delete", 0, 0, 0x53}, KeyCase{"F1", "F1", "F1", 0, 0, 0x3B},
        KeyCase{"F10", "F10", "F10", 0, 0, 0x44}, KeyCase{"Letter", "g", "KeyG", 0, 'g', 0x22},
        KeyCase{"ShiftedLetter", "G", "KeyG", kDomShift, 'G', 0x22},
        KeyCase{"ShiftedDigit", "!", "Digit1", kDomShift, '!', 0x02},
        // Alt with a letter goes by the key's place, whatever the layout types.
        KeyCase{"AltLetter", "x", "KeyX", kDomAlt, 0, 0x2D},
        KeyCase{"AltLetterOnAnotherLayout", "\xC3\xA6", "KeyQ", kDomAlt, 0, 0x10},
        KeyCase{"AltGraphCharacter", "@", "KeyQ", kDomCtrl | kDomAlt | kDomAltGraph, '@', 0x03},
        KeyCase{"CodePage437Character", "\xC3\xA9", "Slash", 0, 0x82, 0},
        KeyCase{"NotInCodePage437", "\xE2\x82\xAC", "KeyE", kDomAltGraph, -1, 0},
        KeyCase{"CtrlIsTheBrowsers", "c", "KeyC", kDomCtrl, -1, 0},
        KeyCase{"ModifierAlone", "Shift", "ShiftLeft", kDomShift, -1, 0},
        KeyCase{"DeadKey", "Dead", "BracketLeft", 0, -1, 0}, KeyCase{"F11", "F11", "F11", 0, -1, 0}),
    [](const testing::TestParamInfo<KeyCase>& param_info) { return param_info.param.name; });

}  // namespace
