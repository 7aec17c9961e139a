// DOS drives over host directories. A DOS name is first resolved as text
// ("." and ".." inside the drive, never above its root), then matched
// component by component against the host, an exact name first and else the
// first entry equal ignoring case; so no name reaches outside the drive's
// directory other than through links the host user placed there.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "platform/posix/DosDrivesNames.h"
#include "platform/posix/Posix.h"

namespace platform::posix {

namespace {

// DOS hands out the lowest free handle from 5 on; a process table holds 255.
constexpr int kFirstHandle = 5;
// Handles 5 to 254 allow 250 files open at once.
constexpr int kLastHandle = 254;

// Maps a host errno to a positive DOS error code. Errors without a case of their own become access
// denied, among them ELOOP, which an open with O_NOFOLLOW gives when the name is a link.
int DosErrorOf(int error_number) {
  switch (error_number) {
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    case EBADF:
      return kDosInvalidHandle;
    case EEXIST:
      return kDosFileExists;
    default:
      return kDosAccessDenied;
  }
}

std::string Join(const std::string& directory, const std::string& name) { return directory + "/" + name; }

// stat follows links, so a link to a directory counts as a directory and can be walked through.
bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Why a host path cannot be read, in the host's words.
std::string UnreadableReason(const std::string& host) {
  if (host.empty()) return "the name leads to no drive";
  struct stat info;
  if (stat(host.c_str(), &info) != 0) return std::strerror(errno);
  // Tested before the open below, because opening a directory for reading alone succeeds and would
  // hide the reason.
  if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
  // Opened only to learn the host's error. O_NONBLOCK keeps a pipe without a writer from holding
  // up the message.
  const int descriptor = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return std::strerror(errno);
  close(descriptor);
  return "its contents are not in a form the program reads";
}

bool IsOrdinaryFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The entries of a host directory, "." and ".." left out, in name order so
// that a choice among several matches is the same on every run.
std::vector<std::string> Entries(const std::string& directory) {
  std::vector<std::string> names;
  DIR* dir = opendir(directory.c_str());
  // A directory that cannot be read counts as empty, so lookups in it find no match.
  if (!dir) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// The host entry of `directory` that a DOS component names, or empty.
std::string MatchEntry(const std::string& directory, const std::string& component) {
  struct stat info;
  // lstat does not follow links, so a dangling link still counts as an entry. With `DATA` and
  // `Data` on the host, the component `Data` takes the exact entry, while `data` takes `DATA`, the
  // first in byte order.
  if (lstat(Join(directory, component).c_str(), &info) == 0) return component;
  for (const std::string& name : Entries(directory)) {
    if (SameNameIgnoringCase(name, component)) return name;
  }
  return {};
}

// Walks DOS components below a host directory, every one a directory;
// the matched host names are appended to `matched` when it is given.
bool WalkDirectories(std::string& host, const std::vector<std::string>& components,
                     std::vector<std::string>* matched = nullptr) {
  // `host` grows as the walk goes on, so after a failure it holds the part already walked; callers
  // use it only on success.
  for (const std::string& component : components) {
    if (HasWildcards(component)) return false;
    const std::string entry = MatchEntry(host, component);
    if (entry.empty() || !IsDirectory(Join(host, entry))) return false;
    host = Join(host, entry);
    if (matched) matched->push_back(entry);
  }
  return true;
}

// Opening never blocks on a pipe or device planted under a file's name, and
// only ordinary files are kept open.
int OpenOrdinaryFile(const std::string& path, int flags, mode_t mode) {
  // Returns a descriptor the caller owns, or a negative DOS error.
  const int descriptor = open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
  if (descriptor < 0) return -DosErrorOf(errno);
  struct stat info;
  const int flags_now = fcntl(descriptor, F_GETFL);
  // The type is checked on the open descriptor and not on the path, so the answer holds for the
  // very file that was opened. O_NONBLOCK was needed only for the open and is cleared here,
  // leaving reads and writes to behave as usual.
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || flags_now < 0 ||
      fcntl(descriptor, F_SETFL, flags_now & ~O_NONBLOCK) != 0) {
    close(descriptor);
    return -kDosAccessDenied;
  }
  return descriptor;
}

}  // namespace

DosDrives::DosDrives(const std::map<char, std::string>& drives, char current)
    : current_(static_cast<char>(std::toupper(static_cast<unsigned char>(current)))) {
  for (auto& [letter, directory] : drives) {
    std::error_code ignored;
    // The root is made absolute, so a later change of the host's working directory does not move
    // the drive. Trailing slashes are dropped because Join adds its own.
    std::string root = std::filesystem::absolute(directory, ignored).lexically_normal().string();
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    // Letters are stored in upper case, which DriveOf relies on, and each drive starts in its root
    // directory.
    drives_[static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))] = {root, "\\"};
  }
}

DosDrives::~DosDrives() {
  for (const auto& [handle, descriptor] : handles_) close(descriptor);
}

const DosDrives::Drive* DosDrives::DriveOf(char letter) const {
  // A letter of 0 stands for the current drive.
  if (letter == 0) letter = current_;
  const auto it = drives_.find(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
  return it == drives_.end() ? nullptr : &it->second;
}

// Resolves a DOS name to a host path and returns 0 or a positive DOS error. A missing last
// component is no error: `exists` is then false and `host` is where the file would be, which the
// creating calls need. With the current directory \DATA, the name ..\A.TXT gives the drive's root
// as `directory` and A.TXT as `last`.
int DosDrives::Locate(std::string_view name, Location& where) const {
  DosName dos;
  if (name.empty() || !ParseDosName(name, dos)) return kDosPathNotFound;
  const Drive* drive = DriveOf(dos.drive);
  if (!drive) return kDosInvalidDrive;
  std::vector<std::string> components = ApplyDosParts(
      dos.from_root ? std::vector<std::string>{} : SplitDosDirectory(drive->directory), dos.parts);
  where = {};
  // Names such as `SUB\`, `..` or the bare root mean a directory. For these `last` stays empty,
  // which callers test, and every component must be an existing directory.
  const bool names_directory = components.empty() || dos.ends_in_separator || dos.parts.empty() ||
                               dos.parts.back() == "." || dos.parts.back() == "..";
  if (!names_directory) {
    where.last = components.back();
    components.pop_back();
  }
  where.directory = drive->root;
  if (!WalkDirectories(where.directory, components)) return kDosPathNotFound;
  if (where.last.empty()) {
    where.host = where.directory;
    where.exists = true;
    return 0;
  }
  // A pattern is not looked up on the host; it stays in `last` for FindFirst, with `exists` false.
  // For an ordinary name, the path takes the spelling of the entry found.
  const std::string entry = HasWildcards(where.last) ? "" : MatchEntry(where.directory, where.last);
  where.exists = !entry.empty();
  where.host = Join(where.directory, where.exists ? entry : where.last);
  return 0;
}

std::string DosDrives::HostPath(std::string_view name) const {
  Location where;
  return Locate(name, where) == 0 ? where.host : std::string();
}

void DosDrives::ReportUnreadable(std::string_view name, std::string_view consequence) {
  const std::string host = HostPath(name);
  std::cerr << "dmpsetup: cannot read " << name;
  if (!host.empty()) std::cerr << " (" << host << ")";
  std::cerr << ": " << UnreadableReason(host) << "; " << consequence << '\n';
}

bool DosDrives::FindFirst(std::string_view pattern) {
  Location where;
  // An empty `last` means the name is a directory, which leaves no pattern to match.
  if (Locate(pattern, where) != 0 || where.last.empty()) return false;
  for (const std::string& name : Entries(where.directory)) {
    if (MatchesDosPattern(where.last, name) && IsOrdinaryFile(Join(where.directory, name))) return true;
  }
  return false;
}

// Takes ownership of the descriptor: it goes into the table or, when no handle is free, is closed
// here. With 5, 6 and 7 in use, closing 6 makes 6 the next handle given out.
int DosDrives::NewHandle(int descriptor) {
  for (int handle = kFirstHandle; handle <= kLastHandle; ++handle) {
    if (!handles_.contains(handle)) {
      handles_[handle] = descriptor;
      return handle;
    }
  }
  close(descriptor);
  return -kDosTooManyOpenFiles;
}

int DosDrives::OpenInPrivateDirectory(int directory, const std::string& file, int flags) {
  const int descriptor = OpenInDirectory(directory, file, flags);
  // OpenInDirectory reports failure as a negative errno, which is turned into a negative DOS
  // error.
  return descriptor < 0 ? -DosErrorOf(-descriptor) : NewHandle(descriptor);
}

int DosDrives::Open(std::string_view name) {
  std::string file;
  // Names inside a private directory are opened relative to the descriptor held for it, without
  // walking the path again.
  if (const int directory = private_.Holding(name, file); directory >= 0)
    return OpenInPrivateDirectory(directory, file, O_RDONLY);
  Location where;
  // Locate's errors are positive; they are negated here because a result of 0 or more would read
  // as a handle.
  if (const int error = Locate(name, where)) return -error;
  if (where.last.empty()) return -kDosAccessDenied;
  if (!where.exists) return -kDosFileNotFound;
  const int descriptor = OpenOrdinaryFile(where.host, O_RDONLY, 0);
  return descriptor < 0 ? descriptor : NewHandle(descriptor);
}

int DosDrives::Create(std::string_view name) {
  std::string file;
  if (const int directory = private_.Holding(name, file); directory >= 0)
    return OpenInPrivateDirectory(directory, file, O_WRONLY | O_CREAT | O_TRUNC);
  Location where;
  if (const int error = Locate(name, where)) return -error;
  if (where.last.empty() || HasWildcards(where.last)) return -kDosPathNotFound;
  // The path already has the spelling of an entry that matches ignoring case, so creating `a.txt`
  // empties an existing `A.TXT` and adds no second file. O_NOFOLLOW refuses a link as the last
  // component.
  const int descriptor = OpenOrdinaryFile(where.host, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
  if (descriptor < 0) return descriptor;
  // An emptied file loses whatever access others had to it, as a new one.
  fchmod(descriptor, 0600);
  return NewHandle(descriptor);
}

int DosDrives::CreateNew(std::string_view name) {
  std::string file;
  if (const int directory = private_.Holding(name, file); directory >= 0)
    return OpenInPrivateDirectory(directory, file, O_WRONLY | O_CREAT | O_EXCL);
  Location where;
  if (const int error = Locate(name, where)) return -error;
  if (where.last.empty() || HasWildcards(where.last)) return -kDosPathNotFound;
  // A file that appears after this check makes the open fail with EEXIST, which maps to the same
  // DOS error.
  if (where.exists) return -kDosFileExists;
  // O_EXCL also refuses a link, even a dangling one, planted at the name.
  const int descriptor = OpenOrdinaryFile(where.host, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  return descriptor < 0 ? descriptor : NewHandle(descriptor);
}

std::string DosDrives::MakePrivateDirectory(std::string_view parent) {
  Location where;
  // The parent must already exist as a directory; otherwise the result is an empty string.
  if (Locate(parent, where) != 0 || !IsDirectory(where.host)) return {};
  return private_.Make(where.host, parent);
}

int DosDrives::RemovePrivateDirectory(std::string_view name) {
  const int error = private_.Remove(name);
  // The name is a directory's, so ENOENT is reported as a missing path; DosErrorOf would call it a
  // missing file.
  return error == 0 ? 0 : error == ENOENT ? kDosPathNotFound : DosErrorOf(error);
}

bool DosDrives::OthersMayRenameIn(std::string_view directory) {
  Location where;
  // The call is qualified because the bare name would find this member function and not the one in
  // the namespace.
  return Locate(directory, where) == 0 && platform::posix::OthersMayRenameIn(where.host);
}

long DosDrives::Read(int handle, std::span<uint8_t> buffer) {
  const auto it = handles_.find(handle);
  if (it == handles_.end()) return -kDosInvalidHandle;
  std::size_t done = 0;
  // A host read may return less than asked, so it is repeated until the buffer is full or the file
  // ends. A count below the buffer's size means the end of the file or an error after some bytes
  // had arrived.
  while (done < buffer.size()) {
    const ssize_t got = read(it->second, buffer.data() + done, buffer.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0)
      return done > 0 ? static_cast<long>(done) : -(errno == EBADF ? kDosAccessDenied : kDosReadFault);
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<long>(done);
}

long DosDrives::Write(int handle, std::span<const uint8_t> bytes) {
  const auto it = handles_.find(handle);
  if (it == handles_.end()) return -kDosInvalidHandle;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = write(it->second, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    // A full disk stores fewer bytes than asked, as DOS reports it.
    if (put < 0 && errno == ENOSPC) break;
    if (put < 0)
      return done > 0 ? static_cast<long>(done) : -(errno == EBADF ? kDosAccessDenied : kDosWriteFault);
    done += static_cast<std::size_t>(put);
  }
  return static_cast<long>(done);
}

long DosDrives::Seek(int handle, long offset, int whence) {
  const auto it = handles_.find(handle);
  if (it == handles_.end()) return -kDosInvalidHandle;
  static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  // `whence` indexes the table above: 0 is the start of the file, 1 the current position, 2 the
  // end.
  if (whence < 0 || whence > 2) return -kDosInvalidFunction;
  const off_t at = lseek(it->second, offset, kWhence[whence]);
  return at < 0 ? -kDosInvalidFunction : static_cast<long>(at);
}

// Returns 0 or a positive DOS error, unlike the opening calls, whose errors are negative. The
// handle is free for reuse at once.
int DosDrives::Close(int handle) {
  const auto it = handles_.find(handle);
  if (it == handles_.end()) return kDosInvalidHandle;
  close(it->second);
  handles_.erase(it);
  return 0;
}

int DosDrives::Delete(std::string_view name) {
  std::string file;
  if (const int directory = private_.Holding(name, file); directory >= 0)
    return unlinkat(directory, file.c_str(), 0) == 0 ? 0 : DosErrorOf(errno);
  Location where;
  if (const int error = Locate(name, where)) return error;
  if (where.last.empty()) return kDosAccessDenied;
  if (!where.exists) return kDosFileNotFound;
  struct stat info;
  // lstat and unlink both act on the entry itself, so a link is removed and its target kept, even
  // when the target is a directory. Real directories are refused below.
  if (lstat(where.host.c_str(), &info) != 0) return DosErrorOf(errno);
  if (S_ISDIR(info.st_mode)) return kDosAccessDenied;
  return unlink(where.host.c_str()) == 0 ? 0 : DosErrorOf(errno);
}

char DosDrives::CurrentDrive() { return current_; }

std::string DosDrives::DirectoryOfDrive(char drive) {
  const Drive* found = DriveOf(drive);
  return found ? found->directory : std::string();
}

int64_t DosDrives::DiskFreeBytes(char drive) {
  const Drive* found = DriveOf(drive);
  struct statvfs info;
  // An unknown drive and a failed query both give 0, the same as a full disk.
  if (!found || statvfs(found->root.c_str(), &info) != 0) return 0;
  // Counts the blocks open to ordinary users, in units of f_frsize. Both factors are widened
  // first: 3,000,000 blocks of 4096 bytes make 12,288,000,000, too many for 32 bits.
  return static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
}

bool DosDrives::ChangeDirectory(char drive, std::string_view dos_directory) {
  const Drive* found = DriveOf(drive);
  DosName dos;
  // The drive comes as its own argument, so a directory that names a drive as well is refused.
  if (!found || !ParseDosName(dos_directory, dos) || dos.drive != 0) return false;
  const std::vector<std::string> components = ApplyDosParts(
      dos.from_root ? std::vector<std::string>{} : SplitDosDirectory(found->directory), dos.parts);
  std::string host = found->root;
  std::vector<std::string> matched;
  // The walk collects the host's spelling of each component, and that is what gets stored:
  // changing to `data` where the host has `DATA` records \DATA. A failed walk leaves the drive's
  // directory as it was.
  if (!WalkDirectories(host, components, &matched)) return false;
  // DriveOf has already found this letter, so the lookup cannot add a new drive to the map.
  drives_[drive == 0 ? current_ : static_cast<char>(std::toupper(static_cast<unsigned char>(drive)))]
      .directory = JoinDosDirectory(matched);
  return true;
}

}  // namespace platform::posix
