// Shared helpers of the kernel: text trimming, fixed-length text fields,
// rounding, the console's number format, and the run-time errors.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexo {

// Run-time error numbers of the run time's numbering.
enum ErrorCode : int16_t {
  kIllegalFunctionCall = 5,
  kOverflow = 6,  // the run time's number; the window manager reuses it
  kWindowRefused = 6,
  kOutOfMemory = 7,
  kTextDoesNotFit = 50,
  kConfigNotOpenable = 51,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kNotAnImageFile = 55,
  kUnsupportedScreenMode = 68,
};

// A run-time error: it abandons what runs and goes to the error handler in
// force (the dialog's, or the program-wide trap).
struct RuntimeError {
  int16_t number;
};

// Ends the program at once with this exit status; unwinds to the entry.
struct ProgramEnd {
  int status;
};

// Removes spaces and NUL characters at both ends, and nothing else.
std::string TrimText(std::string_view text);
// The same characters as TrimText, as a view into `text`.
std::string_view TrimmedView(std::string_view text);

// Nearest integer, halves to the even neighbour.
long RoundHalfEven(double value);

// A number as the console writes a signed integer: a blank in place of the
// sign of a positive number ("7" gives " 7", "-7" gives "-7").
std::string FormatSigned(long value);

// A fixed-length text field: shorter text is padded with blanks, longer
// text is cut at the length.
template <std::size_t N>
class FixedText {
 public:
  FixedText() : text_(N, ' ') {}
  FixedText(std::string_view text) { *this = text; }
  FixedText& operator=(std::string_view text) {
    text_.assign(text.substr(0, N));
    text_.resize(N, ' ');
    return *this;
  }
  const std::string& str() const { return text_; }
  operator std::string_view() const { return text_; }
  bool operator==(std::string_view other) const { return text_ == other; }

 private:
  std::string text_;
};

}  // namespace vexo
