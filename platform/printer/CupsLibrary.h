// libcups, opened at run time: only a run that asks CUPS maps it and what it
// brings (TLS, Kerberos, D-Bus, Avahi). The program calls the libcups
// functions by their names; CupsFunctions.cpp defines each of those names
// for the executable and forwards the call into the library opened here.
#pragma once

#include <stdexcept>
#include <string>

namespace platform::printer {

inline constexpr const char* kCupsLibrary = "libcups.so.2";

// Empty where libcups opens (opening it the first time asked), else the
// line's words for its absence.
std::string CupsLibraryProblem();

// What a libcups function throws when the library is missing or lacks it.
struct CupsLibraryMissing : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The address of the libcups function `name`; throws CupsLibraryMissing.
void* CupsFunction(const char* name);

}  // namespace platform::printer
