// ReadLine until the end of an arbitrary file; every piece at most 255 bytes.
#include <cstdlib>

#include "fuzz/FuzzKernel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::FuzzKernel fuzz(data, size, "LINES.TXT");
  const int16_t handle = vexo::OpenForReading(fuzz.k, "C:\\LINES.TXT");
  if (handle < 0) std::abort();
  size_t lines = 0;
  while (vexo::EndOfFile(fuzz.k, handle) == 0) {
    if (vexo::ReadLine(fuzz.k, handle).size() > 255) std::abort();
    if (++lines > size) std::abort();  // every line consumes at least one byte
  }
  vexo::CloseFile(fuzz.k, handle);
  return 0;
}
