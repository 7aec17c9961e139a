// The script parser: one step a line. A word that begins with `#` starts a
// comment, except the name of a `key` step (`key #` types the number sign);
// the text of a `type` step runs to the end of the line.
#include <charconv>
#include <vector>

#include "platform/Keys.h"
#include "platform/Utf8.h"
#include "platform/QuotedName.h"
#include "platform/headless/Headless.h"

namespace platform::headless {

namespace {

// A carriage return is not among them; ParseScript strips it from the line's end.
constexpr std::string_view kBlanks = " \t";
// Rows of the 640 x 480 mode; the pointer is kept inside the mode in force.
constexpr int kTallestScreen = 480;

// The words of a line up to a comment; the key name of `key` may start with `#`.
std::vector<std::string_view> Words(std::string_view line) {
  // The words are views into the script text, not copies, and are valid only as long as it is.
  std::vector<std::string_view> words;
  size_t at = line.find_first_not_of(kBlanks);
  while (at != std::string_view::npos) {
    const size_t end = std::min(line.find_first_of(kBlanks, at), line.size());
    const std::string_view word = line.substr(at, end - at);
    // Only the second word is exempt: in `key # # note` the first `#` is the key name and the
    // second starts the comment. A `#` inside a word is part of that word.
    const bool key_name = words.size() == 1 && words[0] == "key";
    if (word.front() == '#' && !key_name) break;
    words.push_back(word);
    at = line.find_first_not_of(kBlanks, end);
  }
  return words;
}

// Holds one line's words, the step's name first, and gives checked access to the arguments after
// it. There must be at least one word, since the argument count is taken as the size less one.
class LineParser {
 public:
  LineParser(int line, std::vector<std::string_view> words) : line_(line), words_(std::move(words)) {}

  [[noreturn]] void Fail(const std::string& message) const { throw ScriptError(line_, message); }

  void ExpectArguments(size_t least, size_t most, const char* usage) const {
    const size_t given = words_.size() - 1;
    if (given < least || given > most) Fail(std::string(words_[0]) + " takes " + usage);
  }

  // Does not check the index, so ExpectArguments has to have passed for it first.
  std::string_view Argument(size_t index) const { return words_[index + 1]; }

  int Number(size_t index, int most, const char* what) const {
    const std::string_view text = Argument(index);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole word must be used up, so `12x` fails although 12 was read; a number too large for
    // an int fails through the error code. For a Y with most 479, 479 passes and both 480 and -1
    // are refused.
    if (error != std::errc{} || end != text.data() + text.size() || value < 0 || value > most)
      Fail("bad " + std::string(what) + " " + Quoted(text) + ": a whole number from 0 to " +
           std::to_string(most));
    return value;
  }

  int Button(size_t index) const {
    // Without an argument the button is the left one. The values are separate bits, because the
    // machine sets and clears them in one mask.
    if (words_.size() - 1 <= index) return 1;
    const std::string_view name = Argument(index);
    if (name == "left") return 1;
    if (name == "right") return 2;
    if (name == "middle") return 4;
    Fail("unknown button " + Quoted(name) + ": left, right or middle");
  }

  Step Make(Step::Kind kind) const {
    Step step;
    step.kind = kind;
    step.line = line_;
    return step;
  }

 private:
  int line_;
  std::vector<std::string_view> words_;
};

// Turns the text into one key step a character, so `type ab` gives two steps that the program
// receives one after the other. The loop relies on TakeUtf8Character removing what it decodes from
// the front of the text.
void ParseType(const LineParser& parser, std::string_view text, std::vector<Step>& steps) {
  if (text.empty()) parser.Fail("type takes a text");
  while (!text.empty()) {
    const auto c = TakeUtf8Character(text);
    if (!c) parser.Fail("type: the text is not UTF-8");
    Step step = parser.Make(Step::Kind::kKey);
    // Tab and printable ASCII take the keystroke of their character; other control characters and
    // 0x7F match neither branch and fail.
    if (*c == '\t' || (*c >= ' ' && *c < 0x7F)) {
      step.key = CharacterKeystroke(static_cast<uint8_t>(*c));
    } else if (const auto byte = Cp437FromUnicode(*c); byte && *c >= 0x80) {
      // Characters from 0x80 up carry their code page 437 byte and 0 in the second field; é, for
      // instance, is byte 0x82.
      step.key = {*byte, 0};
    } else {
      parser.Fail("type: a character no key gives, code point " + std::to_string(*c));
    }
    steps.push_back(step);
  }
}

void ParseLine(int number, std::string_view line, std::vector<Step>& steps) {
  const size_t first = line.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return;
  const size_t after_name = std::min(line.find_first_of(kBlanks, first), line.size());
  // Handled before the line is split, since `#` and repeated blanks belong to the text here. `type
  // a #b` with two blanks after the name gives five keys: blank, a, blank, #, b. A bare `type`
  // leaves an empty text, which ParseType refuses.
  if (line.substr(first, after_name - first) == "type") {
    // The text starts after the one blank that follows the step's name.
    ParseType(LineParser(number, {"type"}), line.substr(std::min(after_name + 1, line.size())), steps);
    return;
  }
  const std::vector<std::string_view> words = Words(line);
  // A line with nothing but a comment adds no step, yet it still counts in the line numbers.
  if (words.empty()) return;
  const LineParser parser(number, words);
  const std::string_view name = words[0];

  if (name == "key") {
    parser.ExpectArguments(1, 1, "one key name");
    Step step = parser.Make(Step::Kind::kKey);
    const auto key = KeystrokeFromName(parser.Argument(0));
    if (!key) parser.Fail("unknown key name " + Quoted(parser.Argument(0)));
    step.key = *key;
    steps.push_back(step);
  } else if (name == "alt") {
    parser.ExpectArguments(1, 1, "down or up");
    const std::string_view how = parser.Argument(0);
    if (how != "down" && how != "up") parser.Fail("alt takes down or up, not " + Quoted(how));
    steps.push_back(parser.Make(how == "down" ? Step::Kind::kAltDown : Step::Kind::kAltUp));
  } else if (name == "move" || name == "click") {
    parser.ExpectArguments(2, 2, "X and Y");
    Step move = parser.Make(Step::Kind::kMove);
    move.x = parser.Number(0, kScreenWidth - 1, "X");
    move.y = parser.Number(1, kTallestScreen - 1, "Y");
    steps.push_back(move);
    // A click is three steps, move, press and release, with the step's default button 1. As the
    // machine applies them one at a time, the program can see the button down before it comes up.
    if (name == "click") {
      steps.push_back(parser.Make(Step::Kind::kDown));
      steps.push_back(parser.Make(Step::Kind::kUp));
    }
  } else if (name == "down" || name == "up") {
    parser.ExpectArguments(0, 1, "left, right or middle, or nothing");
    Step step = parser.Make(name == "down" ? Step::Kind::kDown : Step::Kind::kUp);
    step.button = parser.Button(0);
    steps.push_back(step);
  } else if (name == "wait") {
    parser.ExpectArguments(1, 1, "a number of ticks");
    Step step = parser.Make(Step::Kind::kWait);
    // The cast cannot wrap, because Number has refused negative values.
    step.ticks = static_cast<uint32_t>(parser.Number(0, kTicksPerDay, "number of ticks"));
    steps.push_back(step);
  } else if (name == "snapshot" || name == "framebuffer") {
    parser.ExpectArguments(1, 1, "one file name");
    Step step = parser.Make(name == "snapshot" ? Step::Kind::kSnapshot : Step::Kind::kFramebuffer);
    // Copied, since the step outlives the script text that the argument points into. A file name
    // cannot contain a blank, which would split it into two arguments.
    step.file = std::string(parser.Argument(0));
    steps.push_back(step);
  } else if (name == "printing") {
    parser.ExpectArguments(0, 0, "nothing");
    steps.push_back(parser.Make(Step::Kind::kPrinting));
  } else {
    parser.Fail("unknown step " + Quoted(name));
  }
}

}  // namespace

// Collects the steps in script order. An error in any line throws and discards the steps gathered
// before it, so a caller never gets half a script.
std::vector<Step> ParseScript(std::string_view text) {
  std::vector<Step> steps;
  int number = 0;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    // The last line may lack its newline: end is then the text's size, and the min keeps the
    // removal within the text.
    text.remove_prefix(std::min(end + 1, text.size()));
    // Accepts lines that end in CR LF; otherwise the CR would stick to the last word or be typed
    // by `type`.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ParseLine(++number, line, steps);
  }
  return steps;
}

}  // namespace platform::headless
