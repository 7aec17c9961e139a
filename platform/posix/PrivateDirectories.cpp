#include "platform/posix/PrivateDirectories.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iostream>

#include "platform/posix/DosDrivesNames.h"

namespace platform::posix {

namespace {

// "~VX", then the six characters mkdtemp puts in place of the last six X:
// a name of nine characters.
constexpr char kPattern[] = "~VXXXXXXX";

// What the program made: its own, open to nobody else.
bool IsOwnPrivateDirectory(const struct stat& info) {
  return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 07777) == 0700;
}

// The entries of an open directory, "." and ".." left out; read through a
// descriptor of its own so that the held one keeps its place.
std::vector<std::string> EntriesOf(int directory) {
  std::vector<std::string> names;
  const int reading = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (reading < 0) return names;
  DIR* dir = fdopendir(reading);
  if (!dir) {
    close(reading);
    return names;
  }
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

bool IsEntry(int parent, const std::string& name, dev_t device, ino_t inode) {
  struct stat info;
  return fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode) &&
         info.st_dev == device && info.st_ino == inode;
}

}  // namespace

PrivateDirectories::~PrivateDirectories() {
  for (const Held& held : held_) close(held.descriptor);
}

std::string PrivateDirectories::Make(const std::string& parent, std::string_view dos_parent) {
  // mkdtemp makes the name unique and the directory the user's alone (0700).
  std::string made = parent + "/" + kPattern;
  if (!mkdtemp(made.data())) return {};
  const std::string name = made.substr(parent.size() + 1);
  // Held open at once, and kept only when what is open is that directory
  // still: had another user put one of theirs under the name in between, it
  // would not be the user's or not 0700.
  const int descriptor = open(made.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat info;
  if (descriptor < 0 || fstat(descriptor, &info) != 0 || !IsOwnPrivateDirectory(info)) {
    if (descriptor >= 0) close(descriptor);
    // Only an empty directory goes: the one just made, if it is still there.
    rmdir(made.c_str());
    return {};
  }
  std::string dos(dos_parent);
  if (!dos.empty() && dos.back() != '\\' && dos.back() != '/' && dos.back() != ':') dos += '\\';
  dos += name + '\\';
  held_.push_back({dos, parent, name, descriptor, info.st_dev, info.st_ino});
  return dos;
}

int PrivateDirectories::Holding(std::string_view dos_name, std::string& file) const {
  for (const Held& held : held_) {
    if (dos_name.size() <= held.dos.size() ||
        !SameNameIgnoringCase(dos_name.substr(0, held.dos.size()), held.dos))
      continue;
    const std::string_view rest = dos_name.substr(held.dos.size());
    if (rest == "." || rest == ".." || HasWildcards(rest) ||
        rest.find_first_of("\\/:") != std::string_view::npos)
      return -1;
    file = rest;
    return held.descriptor;
  }
  return -1;
}

int PrivateDirectories::Remove(std::string_view dos_name) {
  const auto it = std::find_if(held_.begin(), held_.end(),
                               [&](const Held& h) { return SameNameIgnoringCase(h.dos, dos_name); });
  if (it == held_.end()) return ENOENT;
  const Held held = *it;
  held_.erase(it);
  // Nobody else can enter the directory: whatever is in it is the program's.
  for (const std::string& entry : EntriesOf(held.descriptor)) unlinkat(held.descriptor, entry.c_str(), 0);
  close(held.descriptor);

  const int parent = open(held.parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return errno;
  // Under its own name, or moved aside inside the parent by someone who may
  // rename entries there; whatever now stands under its name is left alone.
  std::string found;
  if (IsEntry(parent, held.name, held.device, held.inode)) {
    found = held.name;
  } else {
    for (const std::string& entry : EntriesOf(parent)) {
      if (IsEntry(parent, entry, held.device, held.inode)) found = entry;
    }
    std::cerr << "dmpsetup: another user moved a directory of the program's own while it was in use;"
                 " the program used and removed only its own files\n";
  }
  const int result = found.empty() ? ENOENT : unlinkat(parent, found.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
  close(parent);
  return result;
}

int OpenInDirectory(int directory, const std::string& file, int flags) {
  const int descriptor = openat(directory, file.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (descriptor < 0) return -errno;
  struct stat info;
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(descriptor);
    return -EACCES;
  }
  return descriptor;
}

bool OthersMayRenameIn(const std::string& directory) {
  struct stat info;
  if (stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  const bool owned_by_another = info.st_uid != 0 && info.st_uid != geteuid();
  const bool writable_by_others = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0;
  return owned_by_another || writable_by_others;
}

}  // namespace platform::posix
