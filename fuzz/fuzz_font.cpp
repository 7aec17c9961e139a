// The system font loader on an arbitrary QXSYS.FNT, then text in every set.
#include "fuzz/FuzzKernel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::FuzzKernel fuzz(data, size, "QXSYS.FNT");
  vexo::LoadSystemFont(fuzz.k, "C:\\");
  for (int16_t set = 0; set <= 6; ++set) {
    vexo::SelectFont(fuzz.k, set);
    int16_t hot_key = 1;
    vexo::DrawTextAt(fuzz.k, 0, 0, "\x01\xc9\xe0 Abc", hot_key, 15);
  }
  return 0;
}
