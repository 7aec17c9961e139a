/*
 * Finds a shared object by a path relative to the running executable, so the working directory
 * does not matter.
 */
#include "platform/Modules.h"

#include <dlfcn.h>

#include <filesystem>

namespace platform {

void* OpenModule(std::string_view name, std::string& failure) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    failure = "cannot tell where the program is: " + error.message();
    return nullptr;
  }
  const std::string path =
      (self.parent_path() / DMPSETUP_MODULE_DIRECTORY / name).lexically_normal().string();
  // RTLD_NOW binds functions at once, so an unresolved one fails here with a dlerror text, not at
  // a later call.
  void* const module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) failure = dlerror();
  return module;
}

void* ModuleFunction(void* module, const char* name) { return dlsym(module, name); }

}  // namespace platform
