/*
 * Looks up an environment variable; an unset one reads as empty, like one set to nothing.
 */
#include <cstdlib>

#include "platform/posix/Posix.h"

namespace platform::posix {

std::string ProcessEnvironment::Get(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  return value ? value : "";
}

}  // namespace platform::posix
