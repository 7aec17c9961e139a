// The page's keyboard events as PC keystrokes, from the same key table as
// the headless script and the SDL backend. Free of the browser, so it is
// built and tested natively too.
#pragma once

#include <optional>
#include <string_view>

#include "platform/Platform.h"

namespace platform::web {

// Modifier bits of a keyboard event as the page passes them on.
enum DomModifier : unsigned {
  kDomShift = 1,
  kDomCtrl = 2,
  kDomAlt = 4,
  kDomAltGraph = 8,
};

// The keystroke of a keydown event; key and code are the event's fields of
// those names. Keys that stand for themselves (Tab, Enter, Escape, the cursor
// block, F1 to F10) give their keystroke, Alt with a letter gives the
// letter's key (by its place on the keyboard), and a key that types one
// character gives that character in code page 437. Nothing for everything
// else: modifiers alone, dead keys, characters the code page lacks, and
// Ctrl combinations, which the page leaves to the browser.
std::optional<Keystroke> KeystrokeOfDomKey(std::string_view key, std::string_view code, unsigned modifiers);

}  // namespace platform::web
