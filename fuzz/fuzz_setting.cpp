// The setting file's writer and reader together: the input's first line is
// a value for --save-printer, the rest the file it edits. A value that may
// be saved reads back as it was, the file's other lines stay as they were,
// a second save changes nothing, and forgetting leaves no printer.
#include <cstdlib>
#include <string_view>

#include "app/PrinterChoice.h"

namespace {

// The text without its printer lines, the line ends at its end aside: a
// line added to a file whose last line has no end gives it one.
std::string WithoutPrinter(std::string_view text) {
  std::string rest = dmpsetup::EditSettingText(text, "");
  while (!rest.empty() && rest.back() == '\n') rest.pop_back();
  return rest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t end = input.find('\n');
  if (end == std::string_view::npos) return 0;
  const std::string value(input.substr(0, end));
  const std::string_view text = input.substr(end + 1);
  if (!value.empty() && !dmpsetup::SettingValueProblem(value).empty()) return 0;

  const std::string saved = dmpsetup::EditSettingText(text, value);
  const dmpsetup::SettingText read = dmpsetup::ParseSettingText(saved);
  if (value.empty() ? read.value.has_value() : read.value != value) std::abort();
  if (WithoutPrinter(saved) != WithoutPrinter(text)) std::abort();
  if (dmpsetup::EditSettingText(saved, value) != saved) std::abort();
  if (dmpsetup::ParseSettingText(dmpsetup::EditSettingText(saved, "")).value) std::abort();
  return 0;
}
