/*
 * Trims text, rounds and formats numbers; TrimText copies what TrimmedView finds, so only the view
 * depends on the caller's text.
 */
#include "kernel/Common.h"

#include <cmath>

namespace vexo {

std::string_view TrimmedView(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\0'; };
  std::size_t first = 0, last = text.size();
  while (first < last && blank(text[first])) ++first;
  while (last > first && blank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

std::string TrimText(std::string_view text) { return std::string(TrimmedView(text)); }

// Relies on the default rounding mode: 2.5 gives 2, 3.5 gives 4.
long RoundHalfEven(double value) { return std::lrint(value); }

std::string FormatSigned(long value) {
  std::string text = value < 0 ? "" : " ";
  text += std::to_string(value);
  return text;
}

}  // namespace vexo
