// DOS names as text: splitting a name into drive, root flag and components,
// resolving "." and ".." against a directory, and DOS wildcard matching.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::posix {

struct DosName {
  char drive = 0;                  // upper case; 0 when the name gives none
  bool from_root = false;          // the path starts with a separator
  std::vector<std::string> parts;  // as written, "." and ".." included
  bool ends_in_separator = false;
};

// False for text no DOS name can be (an embedded NUL, a colon that does not
// follow a drive letter).
bool ParseDosName(std::string_view text, DosName& name);

// Applies parts to the directory `base` (components below the root): "."
// stays, ".." goes up one level and never above the root.
std::vector<std::string> ApplyDosParts(std::vector<std::string> base, const std::vector<std::string>& parts);

// Splits a directory in DOS form ("\", "\A\B") into its components.
std::vector<std::string> SplitDosDirectory(std::string_view directory);
// "\" for no components, else "\A\B".
std::string JoinDosDirectory(const std::vector<std::string>& components);

bool HasWildcards(std::string_view text);

// Whether a host file name matches a DOS pattern, ignoring case. Name and
// extension (after the last dot) are matched field by field: "?" matches any
// character or the end of the field, "*" matches the rest of the field, so
// "*" alone matches only names without an extension and "*.*" matches all.
bool MatchesDosPattern(std::string_view pattern, std::string_view host_name);

// Case-insensitive equality of ASCII letters.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace platform::posix
