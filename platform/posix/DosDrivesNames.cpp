/*
 * Turns DOS names into components and back and compares names, working on text alone. ParseDosName
 * cuts a name at its separators and keeps "." and ".." as written; ApplyDosParts then resolves
 * them against a base directory. SplitDosDirectory chains the two from an empty base, and
 * JoinDosDirectory is the way back. Pattern matching stands apart: it splits both sides at the
 * last dot and compares them field by field.
 */
#include "platform/posix/DosDrivesNames.h"

#include <algorithm>
#include <cctype>

namespace platform::posix {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Splits a host name into the name and extension fields of a DOS name.
void SplitFields(std::string_view text, std::string_view& name, std::string_view& extension) {
  // Only the last dot divides: "a.tar.gz" gives the name "a.tar" and the extension "gz", while
  // ".rc" gives an empty name.
  const std::size_t dot = text.rfind('.');
  if (dot == std::string_view::npos) {
    name = text;
    extension = {};
  } else {
    name = text.substr(0, dot);
    extension = text.substr(dot + 1);
  }
}

// One field compared as DOS compares the blank-padded fields of a directory
// entry: the shorter side reads as blanks.
bool FieldMatches(std::string_view pattern, std::string_view field) {
  const std::size_t length = std::max(pattern.size(), field.size());
  for (std::size_t i = 0; i < length; ++i) {
    const char p = i < pattern.size() ? pattern[i] : ' ';
    const char f = i < field.size() ? field[i] : ' ';
    // What follows the star in the same field is not looked at, so "A*B" matches "AXC".
    if (p == '*') return true;
    if (p == '?') continue;
    if (Upper(p) != Upper(f)) return false;
  }
  return true;
}

}  // namespace

bool ParseDosName(std::string_view text, DosName& name) {
  name = {};
  if (text.find('\0') != std::string_view::npos) return false;
  if (text.size() >= 2 && text[1] == ':') {
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    name.drive = Upper(text[0]);
    text.remove_prefix(2);
  }
  // The drive's own colon has been cut off by now, so one found here is misplaced, as in "AB:C".
  if (text.find(':') != std::string_view::npos) return false;
  name.from_root = !text.empty() && IsSeparator(text.front());
  name.ends_in_separator = !text.empty() && IsSeparator(text.back());
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = start;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    // Empty stretches are dropped: "\A\\B\" yields just A and B, and its outer separators survive
    // only in the two flags.
    if (end > start) name.parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return true;
}

std::vector<std::string> ApplyDosParts(std::vector<std::string> base, const std::vector<std::string>& parts) {
  for (const std::string& part : parts) {
    if (part == ".") continue;
    if (part == "..") {
      if (!base.empty()) base.pop_back();
      continue;
    }
    base.push_back(part);
  }
  return base;
}

std::vector<std::string> SplitDosDirectory(std::string_view directory) {
  DosName name;
  ParseDosName(directory, name);
  return ApplyDosParts({}, name.parts);
}

std::string JoinDosDirectory(const std::vector<std::string>& components) {
  // Without this the root would come out as an empty string, since the loop writes a separator
  // only in front of a component.
  if (components.empty()) return "\\";
  std::string out;
  for (const std::string& c : components) out += "\\" + c;
  return out;
}

bool HasWildcards(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

bool MatchesDosPattern(std::string_view pattern, std::string_view host_name) {
  std::string_view pattern_name, pattern_extension, name, extension;
  SplitFields(pattern, pattern_name, pattern_extension);
  SplitFields(host_name, name, extension);
  return FieldMatches(pattern_name, name) && FieldMatches(pattern_extension, extension);
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters from b as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Upper(x) == Upper(y); });
}

}  // namespace platform::posix
