// The configuration reader on an arbitrary VEXO.INI.
#include "fuzz/FuzzKernel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::FuzzKernel fuzz(data, size, "VEXO.INI");
  try {
    vexo::ReadConfig(fuzz.k, "C:\\VEXO.INI");
  } catch (const vexo::RuntimeError&) {
    // An empty IconPath value raises error 5, as it should.
  }
  return 0;
}
