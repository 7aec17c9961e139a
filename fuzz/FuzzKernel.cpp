/*
 * Writes the input to drive C before starting the machine, so the file exists at startup.
 */
#include "fuzz/FuzzKernel.h"

#include <string_view>

namespace fuzzing {

FuzzKernel::FuzzKernel(const uint8_t* data, size_t size, const std::string& file_name) : k(machine.k) {
  machine.drive_c.Write(file_name, std::string_view(reinterpret_cast<const char*>(data), size));
  machine.Start();
}

}  // namespace fuzzing
