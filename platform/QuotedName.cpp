/*
 * Shows a name bare when it is wholly plain, and otherwise as a chain of shell-style quoted runs.
 * Quoted goes over the name twice: the first pass only tests it, the second writes it out,
 * changing quotes as the kind of character changes. PrintableSequence judges the characters past
 * ASCII in both passes.
 */
#include "platform/QuotedName.h"

#include <optional>

#include "platform/Utf8.h"

namespace platform {

namespace {

bool IsPlain(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= 'a' && c <= 'z') return true;
  switch (c) {
    case '%':
    case '+':
    case ',':
    case '-':
    case '.':
    case '/':
    case ':':
    case '=':
    case '@':
    case '_':
      return true;
    default:
      return false;
  }
}

// The characters that reorder the text shown around them (embeddings,
// overrides, isolates) or break its line.
bool ReordersOrBreaks(char32_t c) {
  return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029;
}

// The length of the well-formed UTF-8 character past U+009F (no C1
// control) that starts `text` and shows as itself, or 0.
std::size_t PrintableSequence(std::string_view text) {
  // Decoding shortens this copy, so the difference in size is the character's length in bytes: 2
  // for C3 A9 (U+00E9).
  std::string_view rest = text;
  const std::optional<char32_t> c = TakeUtf8Character(rest);
  return c && *c > 0x9F && !ReordersOrBreaks(*c) ? text.size() - rest.size() : 0;
}

void AppendEscape(std::string& out, unsigned char c) {
  switch (c) {
    case '\a':
      out += "\\a";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\v':
      out += "\\v";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\r':
      out += "\\r";
      return;
    default:
      // Always three octal digits, so a digit that follows in the name cannot be read as part of
      // the escape: 0x1B gives \033.
      out += '\\';
      out += static_cast<char>('0' + (c >> 6));
      out += static_cast<char>('0' + ((c >> 3) & 7));
      out += static_cast<char>('0' + (c & 7));
  }
}

}  // namespace

std::string Quoted(std::string_view name) {
  bool plain = !name.empty();
  // A length of 0 makes plain false, which ends the loop, so it never spins on the same byte.
  for (std::size_t i = 0; plain && i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    const std::size_t length = c < 0x80 ? (IsPlain(c) ? 1 : 0) : PrintableSequence(name.substr(i));
    plain = length > 0;
    i += length;
  }
  if (plain) return std::string(name);
  if (name.empty()) return "''";

  // Runs of printable characters in '...', runs of others in $'...'; a
  // single quote stands outside both as \'.
  enum class Run { kNone, kQuoted, kEscaped };
  Run run = Run::kNone;
  std::string out;
  // Closes the open run and starts the wanted one, or does nothing when already in it. The name a,
  // newline, b comes out as 'a'$'\n''b'.
  const auto enter = [&](Run wanted) {
    if (run == wanted) return;
    if (run != Run::kNone) out += '\'';
    if (wanted == Run::kQuoted) out += '\'';
    if (wanted == Run::kEscaped) out += "$'";
    run = wanted;
  };
  for (std::size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c == '\'') {
      enter(Run::kNone);
      out += "\\'";
      ++i;
    } else if (c >= 0x20 && c < 0x7F) {
      enter(Run::kQuoted);
      out += static_cast<char>(c);
      ++i;
    } else if (const std::size_t length = c < 0x80 ? 0 : PrintableSequence(name.substr(i))) {
      enter(Run::kQuoted);
      out.append(name.substr(i, length));
      i += length;
    } else {
      // Only one byte is escaped, and decoding starts afresh at the next, so a malformed sequence
      // does not swallow good characters after it.
      enter(Run::kEscaped);
      AppendEscape(out, c);
      ++i;
    }
  }
  enter(Run::kNone);
  return out;
}

}  // namespace platform
