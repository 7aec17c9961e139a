// Keystrokes as the PC gives them: the shared key table, and the SDL
// backend's translation of key and text events.
#include <gtest/gtest.h>

#include "platform/Keys.h"
#include "platform/sdl/Sdl.h"

namespace {

using platform::Keystroke;

// Writes a keystroke as "character,scan" in decimal, so one string comparison checks both halves.
// An empty optional becomes "none", which no real keystroke can produce.
std::string Codes(std::optional<Keystroke> k) {
  if (!k) return "none";
  return std::to_string(k->character) + "," + std::to_string(k->scan);
}

// The scan code belongs to the key, not to the character, so the two characters of one key share
// it: '1' and '!' both give 2, '`' and '~' both give 41.
TEST(KeyTable, CharactersOfTheMainBlockCarryTheirKeysScanCode) {
  const struct {
    char c;
    int scan;
  } cases[] = {{'1', 2},   {'!', 2},  {'0', 11}, {')', 11}, {'-', 12}, {'=', 13}, {'q', 16}, {'P', 25},
               {'[', 26},  {'}', 27}, {'a', 30}, {'L', 38}, {';', 39}, {'"', 40}, {'`', 41}, {'~', 41},
               {'\\', 43}, {'|', 43}, {'z', 44}, {'M', 50}, {',', 51}, {'>', 52}, {'?', 53}, {' ', 57}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.c);
    EXPECT_EQ(platform::ScanCodeOfCharacter(static_cast<uint8_t>(c.c)), c.scan);
  }
  // A character without a key in the table gives 0 instead of failing;
  // TextGivesCharactersInCodePage437 meets the same byte as "130,0".
  EXPECT_EQ(platform::ScanCodeOfCharacter(0x82), 0);
}

// Alt leaves the character 0 and keeps the key's scan code, whatever the letter's case; a digit
// gives no keystroke. Ctrl turns the letter into its place in the alphabet, so 'c' is 3 and 'Z' is
// 26.
TEST(KeyTable, AltAndCtrlWithALetter) {
  EXPECT_EQ(Codes(platform::AltLetterKeystroke('x')), "0,45");
  EXPECT_EQ(Codes(platform::AltLetterKeystroke('X')), "0,45");
  EXPECT_EQ(Codes(platform::AltLetterKeystroke('5')), "none");
  EXPECT_EQ(Codes(platform::ControlLetterKeystroke('c')), "3,46");
  EXPECT_EQ(Codes(platform::ControlLetterKeystroke('Z')), "26,44");
}

TEST(KeyTable, CodePage437) {
  EXPECT_EQ(platform::Cp437FromUnicode(U'A'), 0x41);
  EXPECT_EQ(platform::Cp437FromUnicode(U'\u00C7'), 0x80);  // C cedilla
  EXPECT_EQ(platform::Cp437FromUnicode(U'\u00FC'), 0x81);  // u diaeresis
  EXPECT_EQ(platform::Cp437FromUnicode(U'\u00DF'), 0xE1);  // sharp s
  EXPECT_EQ(platform::Cp437FromUnicode(U'\u00A0'), 0xFF);  // no-break space
  // A character the code page lacks gives an empty optional, not a substitute byte.
  EXPECT_FALSE(platform::Cp437FromUnicode(U'\u20AC'));     // euro sign
}

TEST(KeyTable, TextScreenBytesAsUtf8) {
  // ASCII passes through unchanged, the carriage return and line feed included.
  EXPECT_EQ(platform::Utf8FromCp437("Error 24\r\n"), "Error 24\r\n");
  EXPECT_EQ(platform::Utf8FromCp437("\x82\xE1\xFF"), "\u00E9\u00DF\u00A0");  // two bytes each
  EXPECT_EQ(platform::Utf8FromCp437("\xC9\xCD\xBB"), "\u2554\u2550\u2557");  // three bytes each
}

TEST(SdlKeyTranslator, KeysThatStandForThemselves) {
  const struct {
    SDL_Keycode key;
    uint16_t modifiers;
    const char* codes;
  } cases[] = {
      {SDLK_TAB, KMOD_NONE, "9,15"},     {SDLK_TAB, KMOD_LSHIFT, "0,15"},
      {SDLK_RETURN, KMOD_NONE, "13,28"}, {SDLK_KP_ENTER, KMOD_NUM, "13,28"},
      {SDLK_ESCAPE, KMOD_NONE, "27,1"},  {SDLK_BACKSPACE, KMOD_NONE, "8,14"},
      {SDLK_UP, KMOD_NONE, "0,72"},      {SDLK_DOWN, KMOD_NONE, "0,80"},
      {SDLK_LEFT, KMOD_NONE, "0,75"},    {SDLK_RIGHT, KMOD_NONE, "0,77"},
      {SDLK_HOME, KMOD_NONE, "0,71"},    {SDLK_END, KMOD_NONE, "0,79"},
      {SDLK_PAGEUP, KMOD_NONE, "0,73"},  {SDLK_PAGEDOWN, KMOD_NONE, "0,81"},
      {SDLK_INSERT, KMOD_NONE, "0,82"},  {SDLK_DELETE, KMOD_NONE, "0,83"},
      {SDLK_F1, KMOD_NONE, "0,59"},      {SDLK_F10, KMOD_NONE, "0,68"},
      {SDLK_KP_8, KMOD_NONE, "0,72"},    {SDLK_KP_PERIOD, KMOD_NONE, "0,83"},
      {SDLK_KP_8, KMOD_NUM, "none"},  // types "8" through its text
      {SDLK_x, KMOD_LALT, "0,45"},       {SDLK_x, KMOD_RALT, "none"},
      {SDLK_c, KMOD_LCTRL, "3,46"},      {SDLK_a, KMOD_NONE, "none"},
      {SDLK_a, KMOD_LSHIFT, "none"},     {SDLK_SPACE, KMOD_NONE, "none"},
      {SDLK_LALT, KMOD_LALT, "none"},    {SDLK_F11, KMOD_NONE, "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(SDL_GetKeyName(c.key));
    // A new translator for each row, because KeyDown leaves state behind that decides what happens
    // to later text.
    platform::sdl::KeyTranslator keys;
    EXPECT_EQ(Codes(keys.KeyDown(c.key, c.modifiers)), c.codes);
  }
}

TEST(SdlKeyTranslator, TextGivesCharactersInCodePage437) {
  platform::sdl::KeyTranslator keys;
  // A plain or shifted letter gives nothing here; its character arrives through Text.
  EXPECT_FALSE(keys.KeyDown(SDLK_a, KMOD_LSHIFT));
  const auto typed = keys.Text("A\xC3\xA9\xE2\x82\xAC ");  // A, e acute, euro sign, space
  // Four characters go in and three come out: the euro sign has no code page 437 byte and is
  // skipped without stopping the space after it.
  ASSERT_EQ(typed.size(), 3u);
  EXPECT_EQ(Codes(typed[0]), "65,30");
  EXPECT_EQ(Codes(typed[1]), "130,0");
  EXPECT_EQ(Codes(typed[2]), "32,57");
}

TEST(SdlKeyTranslator, DropsTheTextOfAKeyThatGaveItsOwnKeystroke) {
  platform::sdl::KeyTranslator keys;
  EXPECT_EQ(Codes(keys.KeyDown(SDLK_x, KMOD_LALT)), "0,45");
  // Alt+x already gave its keystroke, so letting this text through would report the same key press
  // twice.
  EXPECT_TRUE(keys.Text("x").empty());
  // The next key's text comes through again.
  EXPECT_FALSE(keys.KeyDown(SDLK_y, KMOD_NONE));
  EXPECT_EQ(keys.Text("y").size(), 1u);
  // Tab gives a keystroke but no text follows it here. The next KeyDown must end the wait for text
  // to drop, or the "z" would be lost.
  EXPECT_EQ(Codes(keys.KeyDown(SDLK_TAB, KMOD_NONE)), "9,15");
  EXPECT_FALSE(keys.KeyDown(SDLK_z, KMOD_NONE));
  EXPECT_EQ(keys.Text("z").size(), 1u);
}

}  // namespace
