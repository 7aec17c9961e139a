/*
 * Translates between three ways of naming a key: names or text in UTF-8, code page 437 characters,
 * and the pairs of character and scan code that the program reads as keystrokes. Constant tables
 * hold all the data, and the functions keep no state. KeystrokeFromName handles one key given by
 * name, while TypedKeystrokes turns a run of text into a sequence; both rest on the same character
 * and scan code lookups.
 */
#include "platform/Keys.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/Utf8.h"

namespace platform {

namespace {

struct NamedKeyEntry {
  std::string_view name;
  NamedKey key;
  Keystroke stroke;
};

// Character and scan code of each named key; the cursor block and the
// function keys are extended keys (character 0).
constexpr std::array<NamedKeyEntry, 26> kNamedKeys{{
    {"Tab", NamedKey::kTab, {9, 0x0F}},      {"Shift+Tab", NamedKey::kShiftTab, {0, 0x0F}},
    {"Enter", NamedKey::kEnter, {13, 0x1C}}, {"Esc", NamedKey::kEsc, {27, 0x01}},
    {"Space", NamedKey::kSpace, {32, 0x39}}, {"Backspace", NamedKey::kBackspace, {8, 0x0E}},
    {"Up", NamedKey::kUp, {0, 0x48}},        {"Down", NamedKey::kDown, {0, 0x50}},
    {"Left", NamedKey::kLeft, {0, 0x4B}},    {"Right", NamedKey::kRight, {0, 0x4D}},
    {"Home", NamedKey::kHome, {0, 0x47}},    {"End", NamedKey::kEnd, {0, 0x4F}},
    {"PgUp", NamedKey::kPgUp, {0, 0x49}},    {"PgDn", NamedKey::kPgDn, {0, 0x51}},
    {"Ins", NamedKey::kIns, {0, 0x52}},      {"Del", NamedKey::kDel, {0, 0x53}},
    {"F1", NamedKey::kF1, {0, 0x3B}},        {"F2", NamedKey::kF2, {0, 0x3C}},
    {"F3", NamedKey::kF3, {0, 0x3D}},        {"F4", NamedKey::kF4, {0, 0x3E}},
    {"F5", NamedKey::kF5, {0, 0x3F}},        {"F6", NamedKey::kF6, {0, 0x40}},
    {"F7", NamedKey::kF7, {0, 0x41}},        {"F8", NamedKey::kF8, {0, 0x42}},
    {"F9", NamedKey::kF9, {0, 0x43}},        {"F10", NamedKey::kF10, {0, 0x44}},
}};

// The main block of the US PC keyboard: each row's characters unshifted and
// shifted, and the scan code of the row's first key.
struct KeyRow {
  std::string_view plain, shifted;
  uint8_t first_scan;
};
// A key's position in its row is added to first_scan, so the characters must stay in scan code
// order. The backslash has a row of its own because 0x2A, the code after the backtick's 0x29,
// belongs to the left Shift key.
constexpr std::array<KeyRow, 5> kKeyRows{{
    {"1234567890-=", "!@#$%^&*()_+", 0x02},
    {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
    {"\\", "|", 0x2B},
    {"zxcvbnm,./", "ZXCVBNM<>?", 0x2C},
}};

// Code points of code page 437's bytes 80h to FFh.
constexpr std::array<char32_t, 128> kCp437Upper{
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// The sizes are compared first because std::equal reads as many characters of b as a has. The
// casts keep bytes above 7Fh from reaching tolower as negative values, which is undefined.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

// The search result is dereferenced unchecked, so every NamedKey passed here needs an entry in
// kNamedKeys; extend both together.
Keystroke KeystrokeOf(NamedKey key) {
  return std::find_if(kNamedKeys.begin(), kNamedKeys.end(), [key](const auto& e) { return e.key == key; })
      ->stroke;
}

std::optional<NamedKey> NamedKeyFromName(std::string_view name) {
  for (const auto& entry : kNamedKeys)
    if (EqualIgnoringCase(entry.name, name)) return entry.key;
  return std::nullopt;
}

// Gives the scan code of the key that types the character, shifted or not: '1' and '!' both give
// 0x02. A character on none of these keys gives 0.
uint8_t ScanCodeOfCharacter(uint8_t character) {
  switch (character) {
    case ' ':
      return 0x39;
    case '\t':
      return 0x0F;
    case '\r':
      return 0x1C;
    case 27:
      return 0x01;
    case 8:
      return 0x0E;
  }
  for (const auto& row : kKeyRows) {
    for (const std::string_view keys : {row.plain, row.shifted}) {
      // For example, 'e' is at position 2 of the row starting at 0x10, which gives 0x12.
      if (const auto p = keys.find(static_cast<char>(character)); p != std::string_view::npos)
        return static_cast<uint8_t>(row.first_scan + p);
    }
  }
  return 0;
}

Keystroke CharacterKeystroke(uint8_t character) { return {character, ScanCodeOfCharacter(character)}; }

// Character 0 marks an extended key, so the letter's case is lost: 'a' and 'A' both give {0,
// 0x1E}.
std::optional<Keystroke> AltLetterKeystroke(char letter) {
  if (!IsAsciiLetter(letter)) return std::nullopt;
  return Keystroke{0, ScanCodeOfCharacter(static_cast<uint8_t>(letter))};
}

std::optional<Keystroke> ControlLetterKeystroke(char letter) {
  if (!IsAsciiLetter(letter)) return std::nullopt;
  // Control codes count from A = 1, so 'c' gives 3, paired with scan code 0x2E. The letter check
  // above keeps the result within 1 to 26.
  const uint8_t code = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(letter)) - 'A' + 1);
  return Keystroke{code, ScanCodeOfCharacter(static_cast<uint8_t>(letter))};
}

// ASCII, control characters included, maps to itself. Above that, the position in the table gives
// the byte: U+00E9 is at index 2 and becomes 82h.
std::optional<uint8_t> Cp437FromUnicode(char32_t code_point) {
  if (code_point < 0x80) return static_cast<uint8_t>(code_point);
  const auto it = std::find(kCp437Upper.begin(), kCp437Upper.end(), code_point);
  if (it == kCp437Upper.end()) return std::nullopt;
  return static_cast<uint8_t>(0x80 + (it - kCp437Upper.begin()));
}

std::string Utf8FromCp437(std::string_view bytes) {
  std::string text;
  for (const char byte : bytes) {
    const auto b = static_cast<uint8_t>(byte);
    if (b < 0x80) {
      text += byte;
      continue;
    }
    // The upper half of the code page lies below U+10000: two or three bytes.
    const char32_t c = kCp437Upper[b - 0x80];
    // Byte 82h is U+00E9 and becomes C3 A9; byte DBh is U+2588 and takes three bytes, E2 96 88.
    // Both forms share the final continuation byte.
    if (c < 0x800) {
      text += static_cast<char>(0xC0 | (c >> 6));
    } else {
      text += static_cast<char>(0xE0 | (c >> 12));
      text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
  return text;
}

// Tries a single character first, then a key name, then Alt with a letter. Names ignore case, but
// a single letter keeps its own: "a" and "A" give different characters.
std::optional<Keystroke> KeystrokeFromName(std::string_view name) {
  std::string_view rest = name;
  // Works on a copy, so the whole name is still there for the later lookups. An empty rest proves
  // that the name was exactly one character, however many bytes it took.
  if (const auto c = TakeUtf8Character(rest); c && rest.empty()) {
    if (*c < 0x80) {
      if (*c <= ' ' || *c == 0x7F) return std::nullopt;  // blanks and controls have names
      return CharacterKeystroke(static_cast<uint8_t>(*c));
    }
    // No key of the US layout types these characters, so the scan code is 0.
    if (const auto byte = Cp437FromUnicode(*c)) return Keystroke{*byte, 0};
    return std::nullopt;
  }
  if (const auto key = NamedKeyFromName(name)) return KeystrokeOf(*key);
  constexpr std::string_view kAlt = "Alt+";
  // The size test admits just one byte after the prefix, and AltLetterKeystroke then refuses
  // anything but an ASCII letter, so "Alt+1" gives no keystroke.
  if (name.size() == kAlt.size() + 1 && EqualIgnoringCase(name.substr(0, kAlt.size()), kAlt))
    return AltLetterKeystroke(name.back());
  return std::nullopt;
}

std::vector<Keystroke> TypedKeystrokes(std::string_view utf8) {
  std::vector<Keystroke> strokes;
  while (!utf8.empty()) {
    const auto c = TakeUtf8Character(utf8);
    // Stops at the first place where no character can be taken, keeping the strokes gathered so
    // far.
    if (!c) break;
    // Control characters, tab and line ends among them, and characters outside the code page are
    // skipped without ending the text.
    if (*c >= ' ' && *c < 0x7F) {
      strokes.push_back(CharacterKeystroke(static_cast<uint8_t>(*c)));
    } else if (const auto byte = Cp437FromUnicode(*c); byte && *c >= 0x80) {
      strokes.push_back({*byte, 0});
    }
  }
  return strokes;
}

}  // namespace platform
