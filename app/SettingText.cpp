// The text of a setting file, read and edited line by line.
#include <algorithm>

#include "app/PrinterChoice.h"
#include "platform/QuotedName.h"

namespace dmpsetup {
namespace {

constexpr std::string_view kKey = "printer";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Where a comment starts: a "#" at the line's start or after a blank.
size_t CommentStart(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i)
    if (line[i] == '#' && (i == 0 || IsBlank(line[i - 1]))) return i;
  return std::string_view::npos;
}

// A line without its comment: blank, or KEY = VALUE.
struct SettingLine {
  std::string_view content;  // trimmed; empty for a blank or comment line
  bool has_equals = false;
  std::string_view key;
  std::string_view value;
};

SettingLine Split(std::string_view line) {
  SettingLine split;
  split.content = Trimmed(line.substr(0, CommentStart(line)));
  const size_t equals = split.content.find('=');
  split.has_equals = equals != std::string_view::npos;
  if (split.has_equals) {
    split.key = Trimmed(split.content.substr(0, equals));
    split.value = Trimmed(split.content.substr(equals + 1));
  }
  return split;
}

bool IsPrinterKey(std::string_view key) {
  return std::equal(key.begin(), key.end(), kKey.begin(), kKey.end(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a + 32 : a) == b; });
}

bool IsPrinterLine(std::string_view line) {
  const SettingLine split = Split(line);
  return split.has_equals && IsPrinterKey(split.key);
}

// Calls `each` with every line of `text` (without its "\n") and whether a
// "\n" ended it.
template <class Each>
void ForEachLine(std::string_view text, Each each) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    each(text.substr(0, end), end != std::string_view::npos);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
}

}  // namespace

SettingText ParseSettingText(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  SettingText parsed;
  int number = 0;
  ForEachLine(text, [&](std::string_view line, bool) {
    ++number;
    const SettingLine split = Split(line);
    if (split.content.empty()) return;
    if (!split.has_equals) {
      parsed.problems.emplace_back(number, "expected printer = TARGET");
    } else if (!IsPrinterKey(split.key)) {
      parsed.problems.emplace_back(number, "unknown setting " + platform::Quoted(split.key));
    } else if (const std::string problem = SettingValueProblem(split.value); !problem.empty()) {
      parsed.problems.emplace_back(number, "printer = " + platform::Quoted(split.value) + ": " + problem);
    } else {
      parsed.value = std::string(split.value);
    }
  });
  return parsed;
}

std::string EditSettingText(std::string_view text, const std::string& value) {
  std::string edited;
  bool set = false;
  bool first = true;
  ForEachLine(text, [&](std::string_view line, bool ended) {
    std::string_view mark;
    if (first && line.starts_with(kByteOrderMark)) {
      mark = kByteOrderMark;
      line.remove_prefix(mark.size());
    }
    first = false;
    if (!IsPrinterLine(line)) {
      edited.append(mark).append(line).append(ended ? "\n" : "");
      return;
    }
    // The first printer line takes the value, with its comment; a later one
    // would override it and goes. The file's first line leaves an empty
    // line, so that the next one never comes to follow a byte-order mark.
    if (set || value.empty()) {
      if (edited.empty()) edited.append(mark).append(ended ? "\n" : "");
      return;
    }
    set = true;
    const size_t comment = CommentStart(line);
    edited.append(mark).append(kKey).append(" = ").append(value);
    if (comment != std::string_view::npos) edited.append(" ").append(Trimmed(line.substr(comment)));
    if (line.ends_with('\r')) edited.append("\r");
    edited.append("\n");
  });
  if (!set && !value.empty()) {
    if (!edited.empty() && !edited.ends_with('\n')) edited.append("\n");
    edited.append(kKey).append(" = ").append(value).append("\n");
  }
  return edited;
}

}  // namespace dmpsetup
