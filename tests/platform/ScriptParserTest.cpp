// The headless script parser: every step, comments, and the errors it
// reports with their line numbers.
#include <gtest/gtest.h>

#include "platform/headless/Headless.h"

namespace {

using platform::headless::ParseScript;
using platform::headless::ScriptError;
using platform::headless::Step;
using Kind = Step::Kind;

// Turns a step into text, so that a case's whole result can be compared as one string. Only the
// fields that matter to the step's kind are printed; a wrong value in another field goes unnoticed
// here.
std::string Describe(const Step& s) {
  switch (s.kind) {
    case Kind::kKey:
      // Both halves of the keystroke are printed as decimal numbers, so a key without a character
      // still shows: Shift+Tab gives "key 0,15", while a plain a gives "key 97,30".
      return "key " + std::to_string(s.key.character) + "," + std::to_string(s.key.scan);
    case Kind::kAltDown:
      return "alt down";
    case Kind::kAltUp:
      return "alt up";
    case Kind::kMove:
      return "move " + std::to_string(s.x) + "," + std::to_string(s.y);
    case Kind::kDown:
      // The button is a bit value: 1 is left, 2 right and 4 middle, and a bare "down" gives 1.
      return "down " + std::to_string(s.button);
    case Kind::kUp:
      return "up " + std::to_string(s.button);
    case Kind::kWait:
      return "wait " + std::to_string(s.ticks);
    case Kind::kSnapshot:
      return "snapshot " + s.file;
    case Kind::kFramebuffer:
      return "framebuffer " + s.file;
    case Kind::kPrinting:
      return "printing";
  }
  // Reached only for a kind the switch does not list; the text matches no expected result, so such
  // a step fails its case.
  return "?";
}

// Joins the descriptions of all steps with "; ", in script order. A script without steps gives an
// empty string, which is what the blank and comment cases expect. A ScriptError is not caught here
// and fails the calling test.
std::string Parsed(std::string_view text) {
  std::string out;
  for (const Step& step : ParseScript(text)) out += (out.empty() ? "" : "; ") + Describe(step);
  return out;
}

// One script line and the steps it must give, written the way Parsed joins them.
struct GoodLine {
  const char* line;
  const char* steps;
};

TEST(ScriptParser, ReadsEveryStep) {
  // One line can give several steps: "click 10 20" becomes a move, a press and a release, and
  // "type" gives one key step per character. Only one space after "type" is the separator, so the
  // second one in "type  x#" is typed, and the # there is text and starts no comment.
  const GoodLine cases[] = {
      {"key a", "key 97,30"},
      {"key A", "key 65,30"},
      {"key 1", "key 49,2"},
      {"key !", "key 33,2"},
      {"key #", "key 35,4"},
      {"key /", "key 47,53"},
      {"key Tab", "key 9,15"},
      {"key tab", "key 9,15"},
      {"key Shift+Tab", "key 0,15"},
      {"key Enter", "key 13,28"},
      {"key Esc", "key 27,1"},
      {"key Space", "key 32,57"},
      {"key Backspace", "key 8,14"},
      {"key Up", "key 0,72"},
      {"key Down", "key 0,80"},
      {"key Left", "key 0,75"},
      {"key Right", "key 0,77"},
      {"key Home", "key 0,71"},
      {"key End", "key 0,79"},
      {"key PgUp", "key 0,73"},
      {"key PgDn", "key 0,81"},
      {"key Ins", "key 0,82"},
      {"key Del", "key 0,83"},
      {"key F1", "key 0,59"},
      {"key F10", "key 0,68"},
      {"key Alt+X", "key 0,45"},
      {"key alt+g", "key 0,34"},
      {"key \xC3\xA9", "key 130,0"},  // e acute: code page 437 byte 82h
      {"type Go 1", "key 71,34; key 111,24; key 32,57; key 49,2"},
      {"type  x#", "key 32,57; key 120,45; key 35,4"},
      {"alt down", "alt down"},
      {"alt up", "alt up"},
      {"move 0 0", "move 0,0"},
      {"move 639 479", "move 639,479"},
      {"down", "down 1"},
      {"down right", "down 2"},
      {"up middle", "up 4"},
      {"up left", "up 1"},
      {"click 10 20", "move 10,20; down 1; up 1"},
      {"wait 0", "wait 0"},
      {"wait 18", "wait 18"},
      {"printing", "printing"},
      {"snapshot out/a.png", "snapshot out/a.png"},
      {"framebuffer b.png", "framebuffer b.png"},
      {"  \tmove 1 2  # to the corner", "move 1,2"},
      {"key #  # the number sign", "key 35,4"},
      {"# a comment", ""},
      {"   ", ""},
      {"", ""},
  };
  for (const GoodLine& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Parsed(c.line), c.steps);
  }
}

TEST(ScriptParser, NumbersLinesFromOneAndAcceptsCrLf) {
  const auto steps = ParseScript("# start\r\nmove 5 6\r\n\r\nclick 1 2\r\ntype ab\r\n");
  // Fatal on a mismatch, because the indexes below need all six steps: one from the move, three
  // from the click and two from the typed text.
  ASSERT_EQ(steps.size(), 6u);
  EXPECT_EQ(steps[0].line, 2);
  EXPECT_EQ(steps[1].line, 4);
  // The release, the last of the click's three steps, still carries the line the click was written
  // on.
  EXPECT_EQ(steps[3].line, 4);
  EXPECT_EQ(steps[4].key.character, 'a');
  EXPECT_EQ(steps[5].key.character, 'b');  // the carriage return is not typed
  EXPECT_EQ(steps[5].line, 5);
}

// A script line and the exact message it must raise. The message holds no line number; the error
// carries that separately.
struct BadLine {
  const char* line;
  const char* message;
};

TEST(ScriptParser, RefusesBadLinesWithTheirMessages) {
  // Numbers too large for the range, even one beyond 32 bits, get the same message as text that is
  // no number. A comment is dropped before arguments are counted, so "snapshot # no name" counts
  // as having none.
  const BadLine cases[] = {
      {"jump 1 2", "unknown step jump"},
      {"Move 1 2", "unknown step Move"},
      {"key", "key takes one key name"},
      {"key a b", "key takes one key name"},
      {"key Foo", "unknown key name Foo"},
      {"key F11", "unknown key name F11"},
      {"key Alt+1", "unknown key name Alt+1"},
      {"key \xE2\x82\xAC", "unknown key name \xE2\x82\xAC"},  // the euro sign: not in code page 437
      {"key \x1B[2J", "unknown key name $'\\033''[2J'"},  // a terminal's control sequence, quoted
      {"type", "type takes a text"},
      {"type ", "type takes a text"},
      {"type \x01", "type: a character no key gives, code point 1"},
      {"type \xC3", "type: the text is not UTF-8"},
      {"alt", "alt takes down or up"},
      {"alt sideways", "alt takes down or up, not sideways"},
      {"move 1", "move takes X and Y"},
      {"move 1 2 3", "move takes X and Y"},
      {"move x 2", "bad X x: a whole number from 0 to 639"},
      {"move 640 2", "bad X 640: a whole number from 0 to 639"},
      {"move -1 2", "bad X -1: a whole number from 0 to 639"},
      {"move 1 480", "bad Y 480: a whole number from 0 to 479"},
      {"move 1 2.5", "bad Y 2.5: a whole number from 0 to 479"},
      {"click 1", "click takes X and Y"},
      {"down left right", "down takes left, right or middle, or nothing"},
      {"up both", "unknown button both: left, right or middle"},
      {"wait", "wait takes a number of ticks"},
      {"printing now", "printing takes nothing"},
      {"wait soon", "bad number of ticks soon: a whole number from 0 to 1573040"},
      {"wait 99999999999", "bad number of ticks 99999999999: a whole number from 0 to 1573040"},
      {"snapshot", "snapshot takes one file name"},
      {"snapshot # no name", "snapshot takes one file name"},
      {"framebuffer a.png b.png", "framebuffer takes one file name"},
  };
  for (const BadLine& c : cases) {
    SCOPED_TRACE(c.line);
    try {
      // The bad line stands third, between good ones, so the number reported has to count the
      // comment line although that gives no step.
      ParseScript(std::string("move 1 1\n# comment\n") + c.line + "\nkey a\n");
      // Reached only when nothing was thrown; it records the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << "accepted";
    } catch (const ScriptError& error) {
      EXPECT_EQ(error.line, 3);
      // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

}  // namespace
