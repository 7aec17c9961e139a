// UTF-8 text read a character at a time: the keyboard's typed text, the
// script's words, and the quoting of names from outside all decode it so.
#pragma once

#include <optional>
#include <string_view>

namespace platform {

// Decodes one UTF-8 character from the front of text and drops it; nullopt
// (text unchanged) for a malformed sequence: a truncated or overlong one, a
// surrogate, or a value past U+10FFFF.
std::optional<char32_t> TakeUtf8Character(std::string_view& text);

}  // namespace platform
