#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <sstream>

#include "kernel/Kernel.h"

namespace vexo {

namespace {

constexpr long kExactDigits = 15;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Power of ten of the number's leading digit, with the exponent applied;
// tells an overflow from an underflow when the value is out of range.
long DecimalMagnitude(std::string_view mantissa, long exponent) {
  long magnitude = 0;
  bool after_point = false, significant = false;
  for (char c : mantissa) {
    if (c == '.') {
      after_point = true;
    } else if (!after_point) {
      significant = significant || c != '0';
      if (significant) ++magnitude;
    } else if (!significant) {
      if (c != '0') break;
      --magnitude;
    }
  }
  return magnitude + exponent;
}

}  // namespace

double ReadNumberText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  const std::size_t start = i;
  int digits = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) ++digits;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && IsDigit(text[i]); ++i) ++digits;
  }
  if (digits == 0) return 0;
  const std::string_view mantissa = text.substr(start, i - start);

  // An exponent counts only with at least one digit.
  long exponent = 0;
  std::size_t end = i;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    std::size_t j = i + 1;
    const bool exponent_negative = j < text.size() && text[j] == '-';
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && IsDigit(text[j])) {
      for (; j < text.size() && IsDigit(text[j]); ++j) {
        exponent = std::min(exponent * 10 + (text[j] - '0'), 100000L);
      }
      if (exponent_negative) exponent = -exponent;
      end = j;
    }
  }

  // A whole number of up to 15 digits, the usual value, is exact in a double
  // and added up at once. Any other is read in the classic locale, whatever
  // the host program set; a stream fails on a value out of range.
  double value = 0;
  const char* const first = text.data() + start;
  const char* const last = text.data() + end;
  if (last - first <= kExactDigits && std::all_of(first, last, IsDigit)) {
    int64_t whole = 0;
    for (const char* c = first; c != last; ++c) whole = whole * 10 + (*c - '0');
    value = static_cast<double>(whole);
  } else {
    std::istringstream number(std::string(first, last));
    number.imbue(std::locale::classic());
    if (!(number >> value))
      value = DecimalMagnitude(mantissa, exponent) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return negative ? -value : value;
}

}  // namespace vexo
