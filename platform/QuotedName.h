// Names taken from outside the program (paths, queue names, commands,
// settings' values) as standard error shows them, quoted as GNU tools quote
// file names: as they are when they hold only plain characters, else in
// single quotes, with control characters and bytes that are not UTF-8 as
// $'\n'-style escapes; so a name never breaks a message into two lines or
// forges one.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string Quoted(std::string_view name);

}  // namespace platform
