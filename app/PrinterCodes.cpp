// The Tandy DMP 440's control codes for the dialog's choices.
#include <array>

#include "app/Program.h"

namespace dmpsetup {
namespace {

constexpr uint8_t kEsc = 0x1B;

// The sequences for 12 and 17 begin with these same four bytes and add two of their own.
constexpr std::array<uint8_t, 4> k10Cpi = {kEsc, 0x21, kEsc, 0x21};
constexpr std::array<uint8_t, 6> k12Cpi = {kEsc, 0x21, kEsc, 0x21, kEsc, 0x3A};
constexpr std::array<uint8_t, 6> k17Cpi = {kEsc, 0x21, kEsc, 0x21, 0x0F, 0x8F};
constexpr std::array<uint8_t, 3> kDraft = {kEsc, 0x49, 0x01};
constexpr std::array<uint8_t, 3> kNlq = {kEsc, 0x49, 0x02};

}  // namespace

// Takes the numbers CommandLine holds, 1 to 3; another number gives an empty span. The arrays are
// constants of static lifetime, so the span stays valid after the return.
std::span<const uint8_t> PitchCodes(int pitch) {
  switch (pitch) {
    case 1:
      return k10Cpi;
    case 2:
      return k12Cpi;
    case 3:
      return k17Cpi;
    default:
      return {};
  }
}

std::span<const uint8_t> QualityCodes(int quality) {
  switch (quality) {
    case 1:
      return kDraft;
    case 2:
      return kNlq;
    default:
      return {};
  }
}

// Pitch comes first, then quality: 2 and 2 give the six bytes of k12Cpi and the three of kNlq,
// nine in all. A number outside its range adds nothing, so two such numbers give an empty vector.
std::vector<uint8_t> PrinterCodes(int pitch, int quality) {
  const std::span<const uint8_t> pitch_codes = PitchCodes(pitch);
  const std::span<const uint8_t> quality_codes = QualityCodes(quality);
  std::vector<uint8_t> bytes(pitch_codes.begin(), pitch_codes.end());
  bytes.insert(bytes.end(), quality_codes.begin(), quality_codes.end());
  return bytes;
}

int SendPrinterCodes(platform::Printer& printer, int pitch, int quality) {
  // One write, so that a command target runs once and receives them together.
  return printer.Write(PrinterCodes(pitch, quality));
}

}  // namespace dmpsetup
