// Names quoted for standard error: plain names as they are, the others in a
// form a shell reads back as the same bytes, always on one line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/QuotedName.h"

namespace {

TEST(QuotedName, QuotesOnlyWhatNeedsIt) {
  const struct {
    std::string_view name;
    std::string_view shown;
  } cases[] = {
      {"/tmp/p.bin", "/tmp/p.bin"},
      {"C:\\VEXO.INI", "'C:\\VEXO.INI'"},
      {"a b", "'a b'"},
      {"", "''"},
      {"lp -d x", "'lp -d x'"},
      {"it's", "'it'\\''s'"},
      {"'", "\\'"},
      {"a\nb", "'a'$'\\n''b'"},
      {"\n", "$'\\n'"},
      {std::string_view("x\0y", 3), "'x'$'\\000''y'"},
      {"\x1b[31m", "$'\\033''[31m'"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"caf\xC3\xA9 au lait", "'caf\xC3\xA9 au lait'"},
      {"bad\xFF", "'bad'$'\\377'"},
      {"\xC2\x85", "$'\\302\\205'"},  // a C1 control in UTF-8
      {"\xC3", "$'\\303'"},           // a cut sequence
      {"tab\there\r", "'tab'$'\\t''here'$'\\r'"},
      // Controls that reorder what follows (an override, an isolate) or
      // break the line, as the bytes they are.
      {"abc\xE2\x80\xAE.txt", "'abc'$'\\342\\200\\256''.txt'"},
      {"\xE2\x80\xAA\xE2\x81\xA9", "$'\\342\\200\\252\\342\\201\\251'"},
      {"a\xE2\x80\xA8" "b\xE2\x80\xA9", "'a'$'\\342\\200\\250''b'$'\\342\\200\\251'"},
      {"\xE2\x80\xA9\xE2\x80\xAF", "$'\\342\\200\\251''\xE2\x80\xAF'"},  // U+202F shows as itself
      {"\x9B" "31m", "$'\\233''31m'"},  // a C1 byte on its own
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    EXPECT_EQ(platform::Quoted(c.name), c.shown);
  }
}

// What bash's printf makes of the quoted text: the name's bytes again.
std::string ReadBackByBash(const std::string& quoted) {
  const std::string command = "bash -c 'printf %s \"$1\"' sh " + quoted;
  FILE* pipe = popen(("bash -c " + platform::Quoted(command)).c_str(), "r");
  std::string out;
  if (!pipe) return out;
  char buffer[256];
  std::size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  pclose(pipe);
  return out;
}

TEST(QuotedName, AShellReadsTheNameBackAndItHoldsNoLineBreak) {
  const std::string names[] = {
      "/tmp/nodir\ndmpsetup: FAKE second line/p.bin", "|sleep 5; echo 'done' > \"$HOME\"",
      "\x01\x7f\xFE\xC0\xAF\xED\xA0\x80 `x` !! ~ * ? [a] {b} #", "\xE2\x82\xAC\xF0\x9F\x98\x80 \\\\ '' \"\"", "rtl\xE2\x80\xAE\xE2\x81\xA6x\xE2\x80\xA8y"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string quoted = platform::Quoted(name);
    for (const char c : quoted) EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) << quoted;
    EXPECT_EQ(ReadBackByBash(quoted), name);
  }
}

}  // namespace
