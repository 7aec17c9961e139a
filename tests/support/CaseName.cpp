/*
 * Turns printed words into a name of letters, digits and underscores in one pass, with word_start
 * carrying the word boundary from one character to the next.
 */
#include "tests/support/CaseName.h"

#include <cctype>

namespace testing_support {

std::string TestNameOf(std::string_view words) {
  std::string name;
  bool word_start = true;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(words[i]);
    if (std::isalnum(c)) {
      // Only digits meeting digits need the "_": "360, 120" would otherwise read 360120.
      if (word_start && std::isdigit(c) && !name.empty() &&
          std::isdigit(static_cast<unsigned char>(name.back())))
        name += '_';
      name += static_cast<char>(word_start ? std::toupper(c) : c);
      word_start = false;
    } else {
      // A hyphen within a word, as in "a-5", is only a separator.
      const bool minus = c == '-' && word_start && i + 1 < words.size() &&
                         std::isdigit(static_cast<unsigned char>(words[i + 1]));
      if (minus) name += "Minus";
      word_start = true;
    }
  }
  return name.empty() ? "Unnamed" : name;
}

}  // namespace testing_support
