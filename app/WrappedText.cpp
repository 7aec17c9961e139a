/*
 * Fills each line greedily and drops the blanks around each break; a text held to one line loses
 * its front instead.
 */
#include "app/WrappedText.h"

#include <algorithm>

namespace dmpsetup {

std::vector<std::string> WrappedText(std::string_view text, std::size_t width, std::size_t most) {
  constexpr std::string_view kMore = "...";
  std::vector<std::string> lines;
  text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  const auto without_end_blanks = [](std::string_view line) {
    return std::string(line.substr(0, line.find_last_not_of(' ') + 1));
  };
  while (!text.empty() && lines.size() < most) {
    // Only the last allowed line is shortened: at width 10 it keeps up to 7 characters before the
    // dots.
    if (text.size() > width && lines.size() + 1 == most) {
      lines.push_back(without_end_blanks(text.substr(0, width - kMore.size())) + std::string(kMore));
      break;
    }
    std::size_t cut = text.size();
    if (cut > width) {
      // The search starts at index `width`, one past the line, so a word ending exactly at the
      // edge stays whole: "hello world" at width 5 cuts at 5.
      const std::size_t blank = text.rfind(' ', width);
      cut = blank == std::string_view::npos || blank == 0 ? width : blank;
    }
    lines.push_back(without_end_blanks(text.substr(0, cut)));
    text.remove_prefix(cut);
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  }
  return lines;
}

std::string EndOfText(std::string_view text, std::size_t width) {
  if (text.size() <= width) return std::string(text);
  return "..." + std::string(text.substr(text.size() - (width - 3)));
}

}  // namespace dmpsetup
