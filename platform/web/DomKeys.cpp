/*
 * Turns one browser key press into at most one PC keystroke by trying cases in a fixed order: Ctrl
 * is refused first, then come the table of key names, Alt with a letter, and last the single
 * character the key types. The first case that fits decides, and nothing is kept between calls.
 */
#include "platform/web/DomKeys.h"

#include <array>

#include "platform/Keys.h"
#include "platform/Utf8.h"

namespace platform::web {

namespace {

struct DomName {
  std::string_view key;
  NamedKey named;
};

constexpr std::array<DomName, 24> kDomNames{{
    {"Tab", NamedKey::kTab},        {"Enter", NamedKey::kEnter},
    {"Escape", NamedKey::kEsc},     {"Backspace", NamedKey::kBackspace},
    {"ArrowUp", NamedKey::kUp},     {"ArrowDown", NamedKey::kDown},
    {"ArrowLeft", NamedKey::kLeft}, {"ArrowRight", NamedKey::kRight},
    {"Home", NamedKey::kHome},      {"End", NamedKey::kEnd},
    {"PageUp", NamedKey::kPgUp},    {"PageDown", NamedKey::kPgDn},
    {"Insert", NamedKey::kIns},     {"Delete", NamedKey::kDel},
    {"F1", NamedKey::kF1},          {"F2", NamedKey::kF2},
    {"F3", NamedKey::kF3},          {"F4", NamedKey::kF4},
    {"F5", NamedKey::kF5},          {"F6", NamedKey::kF6},
    {"F7", NamedKey::kF7},          {"F8", NamedKey::kF8},
    {"F9", NamedKey::kF9},          {"F10", NamedKey::kF10},
}};

std::optional<NamedKey> NamedKeyOf(std::string_view key, unsigned modifiers) {
  for (const DomName& name : kDomNames) {
    if (name.key != key) continue;
    // The browser names the key "Tab" with or without Shift, so the modifier bit has to pick the
    // back-tab.
    if (name.named == NamedKey::kTab && (modifiers & kDomShift)) return NamedKey::kShiftTab;
    return name.named;
  }
  return std::nullopt;
}

// The letter of a letter key's code ("KeyA" to "KeyZ").
std::optional<char> LetterOfCode(std::string_view code) {
  constexpr std::string_view kKey = "Key";
  if (code.size() != kKey.size() + 1 || !code.starts_with(kKey)) return std::nullopt;
  // "KeyQ" passes the length and prefix tests, and its last character 'Q' becomes 'q'.
  const char letter = code.back();
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  return static_cast<char>(letter - 'A' + 'a');
}

}  // namespace

std::optional<Keystroke> KeystrokeOfDomKey(std::string_view key, std::string_view code, unsigned modifiers) {
  const bool alt_graph = modifiers & kDomAltGraph;
  // Windows can report AltGr as Ctrl with Alt, so the AltGr bit lifts this refusal and skips the
  // Alt case below; otherwise characters typed with AltGr would be lost.
  if ((modifiers & kDomCtrl) && !alt_graph) return std::nullopt;
  if (const auto named = NamedKeyOf(key, modifiers)) return KeystrokeOf(*named);
  if ((modifiers & kDomAlt) && !alt_graph) {
    if (const auto letter = LetterOfCode(code)) return AltLetterKeystroke(*letter);
  }
  std::string_view rest = key;
  const auto c = TakeUtf8Character(rest);
  if (!c || !rest.empty()) return std::nullopt;  // "Shift", "Dead", "Unidentified" ...
  if (*c >= ' ' && *c < 0x7F) return CharacterKeystroke(static_cast<uint8_t>(*c));
  // Only control characters and 0x7F get here below 0x80.
  if (*c < 0x80) return std::nullopt;
  if (const auto byte = Cp437FromUnicode(*c)) return Keystroke{*byte, 0};
  return std::nullopt;
}

}  // namespace platform::web
