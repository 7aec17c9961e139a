// The directories DosDrives makes for the program's own files, held open
// from the moment they are made. Their files are reached through the open
// directory and never again through its path: a user who may rename entries
// of the parent could move the directory aside and put one of theirs under
// its name, but could never make the program read or write in theirs.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace platform::posix {

class PrivateDirectories {
 public:
  PrivateDirectories() = default;
  ~PrivateDirectories();
  PrivateDirectories(const PrivateDirectories&) = delete;
  PrivateDirectories& operator=(const PrivateDirectories&) = delete;

  // Makes a directory that only the user may enter inside the host
  // directory `parent`, whose DOS name is `dos_parent`: the new directory's
  // DOS name, ending in a backslash, or empty when none could be made.
  std::string Make(const std::string& parent, std::string_view dos_parent);
  // For the DOS name of a file directly inside a directory made here: the
  // directory's descriptor, with `file` set to the name inside it; else -1.
  int Holding(std::string_view dos_name, std::string& file) const;
  // Removes the directory whose DOS name Make returned, with the files in
  // it, wherever it has been moved inside its parent: 0, or an errno value
  // (ENOENT for a name Make did not return).
  int Remove(std::string_view dos_name);

 private:
  struct Held {
    std::string dos;     // as Make returned it
    std::string parent;  // host directory it was made in
    std::string name;    // its entry there
    int descriptor;
    dev_t device;
    ino_t inode;
  };
  std::vector<Held> held_;
};

// Opens `file` inside the directory open as `directory` as an ordinary file
// only, never through a link (O_CREAT files get mode 0600): a descriptor, or
// minus an errno value.
int OpenInDirectory(int directory, const std::string& file, int flags);

// Whether a user other than root and the program's own may rename or remove
// entries of the host directory: it is theirs, or it is group- or
// world-writable without the sticky bit. False for what is no directory.
bool OthersMayRenameIn(const std::string& directory);

}  // namespace platform::posix
