// Text broken into lines of the cells a window or box has for it.
#include <gtest/gtest.h>

#include "app/WrappedText.h"

namespace {

using Lines = std::vector<std::string>;

// A line may fill its width exactly but not pass it: "GO sends to" has 11 characters, so at width
// 10 "to" moves down. The dots count too: "/tmp/a/" and "..." make 10.
TEST(WrappedText, BreaksAtBlanksSplitsALongWordAndEndsWhatIsLeftOver) {
  const struct {
    const char* name;
    std::string text;
    size_t width, most;
    Lines lines;
  } cases[] = {
      {"fits", "GO sends", 8, 2, {"GO sends"}},
      {"at a blank", "GO sends to dmp", 10, 3, {"GO sends", "to dmp"}},
      {"blanks gone at the breaks", "GO   sends  ", 5, 3, {"GO", "sends"}},
      {"a word longer than a line", "/dev/usb/lp0", 5, 3, {"/dev/", "usb/l", "p0"}},
      {"left over", "one two three four", 9, 2, {"one two", "three..."}},
      {"left over in one line", "/tmp/a/very/long/path", 10, 1, {"/tmp/a/..."}},
      {"nothing", "", 10, 2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dmpsetup::WrappedText(c.text, c.width, c.most), c.lines);
  }
}

// The dots are part of the width: of 8 cells they take 3, leaving the last 5 characters, "b/lp0".
TEST(WrappedText, EndOfTextKeepsTheEndOfALongText) {
  EXPECT_EQ(dmpsetup::EndOfText("/dev/usb/lp0", 12), "/dev/usb/lp0");
  EXPECT_EQ(dmpsetup::EndOfText("/dev/usb/lp0", 8), "...b/lp0");
}

}  // namespace
