// The program's modules: the window backends (X11 and Wayland), the sound and
// the PNG writer, each a shared object opened at run time with the libraries
// it links, so that a run maps only the libraries of what it uses. A module
// is looked for in one place, relative to the folder of the running program:
// the library folder's dmpsetup/ (bin/../lib/dmpsetup, or with the system's
// library folder's name), which in the build is build/lib/dmpsetup beside
// build/app/dmpsetup and the test programs' build/tests/.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The module `name` ("dmpsetup-x11.so"), opened and never closed (its code
// may run until the program ends); null, with `failure` saying why, where it
// cannot be opened.
void* OpenModule(std::string_view name, std::string& failure);

// The module's function `name`; null where it has none.
void* ModuleFunction(void* module, const char* name);

}  // namespace platform
