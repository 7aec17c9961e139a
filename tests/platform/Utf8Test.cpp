// UTF-8 decoded one character at a time: well-formed sequences of one to
// four bytes, and the malformed ones (cut, overlong, a surrogate, a lone
// continuation byte) left in place.
#include <gtest/gtest.h>

#include <string>

#include "platform/Utf8.h"

namespace {

TEST(Utf8, OneCharacterFromTheFrontOrNoneForAMalformedSequence) {
  const struct {
    std::string_view text;
    char32_t first;  // 0: malformed
  } cases[] = {
      {"a", U'a'}, {"\xC3\xA9", U'\u00E9'}, {"\xE2\x82\xAC", U'\u20AC'}, {"\xF0\x9F\x98\x80", U'\U0001F600'},
      {"\xC3", 0}, {"\xC0\xAF", 0},         {"\xED\xA0\x80", 0},         {"\x80", 0}};
  for (const auto& c : cases) {
    std::string_view rest = c.text;
    const auto got = platform::TakeUtf8Character(rest);
    EXPECT_EQ(got.value_or(0), c.first) << testing::PrintToString(std::string(c.text));
    EXPECT_EQ(rest.empty(), c.first != 0);
  }
}

}  // namespace
