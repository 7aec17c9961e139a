#include "platform/printer/CupsLibrary.h"

#include <dlfcn.h>

namespace platform::printer {
namespace {

// Opened once and kept: libcups holds per-thread state and handlers that
// outlive any one call.
void* Library() {
  static void* const library = dlopen(kCupsLibrary, RTLD_NOW | RTLD_LOCAL);
  return library;
}

}  // namespace

std::string CupsLibraryProblem() {
  return Library() ? std::string() : std::string("the CUPS library ") + kCupsLibrary + " is not installed";
}

void* CupsFunction(const char* name) {
  void* const library = Library();
  if (!library) throw CupsLibraryMissing(CupsLibraryProblem());
  void* const function = dlsym(library, name);
  if (!function) throw CupsLibraryMissing(std::string("the CUPS library ") + kCupsLibrary + " lacks " + name);
  return function;
}

}  // namespace platform::printer
