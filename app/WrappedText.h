// Text broken into lines of a fixed number of character cells, for the
// windows and boxes that show a sentence of ours.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dmpsetup {

// `text` in lines of at most `width` characters (width 4 or more), broken
// at blanks where a line has one, else inside the word; at most `most`
// lines, the last one ending in "..." when text is left over.
std::vector<std::string> WrappedText(std::string_view text, std::size_t width, std::size_t most);

// `text` in at most `width` characters (4 or more): its end, after "...",
// where it is longer; for a path, whose end tells it from its neighbours.
std::string EndOfText(std::string_view text, std::size_t width);

}  // namespace dmpsetup
