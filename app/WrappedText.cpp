#include "app/WrappedText.h"

#include <algorithm>

namespace dmpsetup {

std::vector<std::string> WrappedText(std::string_view text, std::size_t width, std::size_t most) {
  constexpr std::string_view kMore = "...";
  std::vector<std::string> lines;
  text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  while (!text.empty() && lines.size() < most) {
    std::size_t cut = text.size();
    if (cut > width) {
      const std::size_t blank = text.rfind(' ', width);
      cut = blank == std::string_view::npos || blank == 0 ? width : blank;
    }
    std::string_view line = text.substr(0, cut);
    text.remove_prefix(cut);
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    if (!text.empty() && lines.size() + 1 == most) {
      line = line.substr(0, std::min(line.size(), width - kMore.size()));
      line = line.substr(0, line.find_last_not_of(' ') + 1);
      lines.push_back(std::string(line) + std::string(kMore));
      break;
    }
    lines.emplace_back(line.substr(0, line.find_last_not_of(' ') + 1));
  }
  return lines;
}

}  // namespace dmpsetup
