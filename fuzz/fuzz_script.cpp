// The headless script parser on arbitrary text; a script it takes is then
// played on a headless machine whose program only reads its input devices.
#include <string_view>

#include "platform/headless/Headless.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace hl = platform::headless;
  hl::Options options;
  try {
    options.script = hl::ParseScript(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const hl::ScriptError&) {
    return 0;
  }
  for (hl::Step& step : options.script) {
    // Snapshots are written elsewhere by their own tests.
    if (step.kind == hl::Step::Kind::kSnapshot || step.kind == hl::Step::Kind::kFramebuffer) {
      step.kind = hl::Step::Kind::kWait;
    }
  }
  hl::Machine machine(options);
  machine.SetMode(12);
  try {
    for (;;) {
      int x, y, buttons;
      platform::Keystroke key;
      machine.Read(x, y, buttons);
      machine.NextKeystroke(key);
      machine.AltHeld();
    }
  } catch (const platform::ScriptExhausted&) {
  }
  return 0;
}
