/*
 * Switches between text mode 0 and graphics modes 9 and 12, once the display probe shows that the
 * adapter can manage the graphics mode. A refused adapter ends the program through ProgramEnd,
 * while an unsupported mode number only returns a code and changes nothing.
 */
#include <algorithm>

#include "kernel/Kernel.h"

namespace vexo {

namespace {

constexpr std::string_view kEgaRefused =
    "This Application Requires a 256k EGA Video Card or Better, Program Aborted.";
constexpr std::string_view kVgaRefused =
    "This Application Requires a 256k VGA Video Card or Better, Program Aborted.";

void ClearScreen(Kernel& k, int16_t mode) {
  if (mode == 0) {
    k.platform.text.Clear();
    return;
  }
  const int height = mode == 9 ? 350 : 480;
  for (auto& plane : k.platform.display.Frame().planes) {
    std::fill_n(plane.begin(), height * platform::kBytesPerRow, uint8_t{0});
  }
}

}  // namespace

bool AdapterAccepts(int16_t mode, uint16_t flags) {
  // The flags compare as signed 16-bit values.
  const auto f = static_cast<int16_t>(flags);
  // With flags of 8, mode 9 passes and mode 12 is refused; 64 and 256 fall between the two ranges
  // and fail both. Flags from 0x8000 up are negative here and fail too.
  switch (mode) {
    case 9:
      return (f >= kAdapterEgaMono && f <= 33) || f >= kAdapterVgaMonoOnColourPort;
    case 12:
      return (f >= kAdapterVgaMono && f <= 33) || f >= kAdapterVgaMonoOnColourPort;
    default:
      return true;
  }
}

uint16_t ProbeDisplay(Kernel& k) {
  // Zero doubles as "not probed yet", so a probe that finds nothing is repeated on the next call.
  if (k.display.probe_result == 0) k.display.probe_result = k.platform.display.ProbeFlags();
  return k.display.probe_result;
}

int16_t ScreenSetup(Kernel& k, int16_t mode, int16_t clear) {
  if (mode != 0 && mode != 9 && mode != 12) return kUnsupportedScreenMode;
  // Cleared before the test, so a refusal leaves text mode on record.
  k.settings.ScreenMode = 0;
  // The text mode needs no adapter test.
  if (mode != 0 && !AdapterAccepts(mode, ProbeDisplay(k))) {
    k.platform.text.Write(mode == 9 ? kEgaRefused : kVgaRefused);
    k.platform.text.Write("\r\n");
    throw ProgramEnd{1};
  }
  k.platform.display.SetMode(mode);
  k.settings.ScreenMode = mode;
  if (clear == -1) ClearScreen(k, mode);
  for (int bit = 0; bit < 8; ++bit) k.display.BitWeights[bit] = static_cast<int16_t>(1 << bit);
  return 0;
}

}  // namespace vexo
