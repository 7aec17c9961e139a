// DOS drives and files over the host: the services the kernel's file
// operations, image readers and screen store are built on.
//
// Names are DOS names: an optional drive letter and colon, backslash (or
// slash) separators, relative to the drive's current directory; "." and ".."
// are resolved inside the drive and never lead above its root. Names match
// host files ignoring case. No call ever stops the program: failures come
// back as DOS error codes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// DOS error codes, as the file services report them.
enum DosError : int {
  kDosInvalidFunction = 1,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosInvalidHandle = 6,
  kDosInvalidDrive = 15,
  kDosWriteFault = 29,
  kDosReadFault = 30,
  kDosFileExists = 80,
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // True when at least one ordinary file matches; * and ? follow DOS rules.
  // Directories never match.
  virtual bool FindFirst(std::string_view pattern) = 0;
  // Opens for reading: a handle (0 or more) or minus a DosError.
  virtual int Open(std::string_view name) = 0;
  // Creates or empties a file readable by the user only, never following a
  // symbolic link at the name: a handle or minus a DosError.
  virtual int Create(std::string_view name) = 0;
  // Creates a new file readable by the user only; refused (kDosFileExists)
  // when anything, a link included, is already at the name: a handle or
  // minus a DosError.
  virtual int CreateNew(std::string_view name) = 0;
  // Makes a directory with a name of its own inside the DOS directory
  // `parent`, which only the user may enter: its DOS name, ending in a
  // backslash, or empty when none could be made. Files named by that name
  // and a file name are opened, created and deleted inside the directory
  // that was made, even when another has since been put under its name.
  virtual std::string MakePrivateDirectory(std::string_view parent) = 0;
  // Removes a directory that MakePrivateDirectory made, with the files left
  // in it: 0 or a DosError.
  virtual int RemovePrivateDirectory(std::string_view name) = 0;
  // True when a user other than the program's and the administrator may
  // rename or remove entries of the DOS directory, so that what is made
  // there could be moved aside and replaced.
  virtual bool OthersMayRenameIn(std::string_view directory) = 0;
  // Bytes read (0 at the end of the file) or minus a DosError.
  virtual long Read(int handle, std::span<uint8_t> buffer) = 0;
  // Bytes written or minus a DosError.
  virtual long Write(int handle, std::span<const uint8_t> bytes) = 0;
  // whence 0 from the start, 1 from the current position, 2 from the end:
  // the new position or minus a DosError.
  virtual long Seek(int handle, long offset, int whence) = 0;
  // 0 or a DosError.
  virtual int Close(int handle) = 0;
  // 0 or a DosError.
  virtual int Delete(std::string_view name) = 0;
  // Upper-case letter of the current drive.
  virtual char CurrentDrive() = 0;
  // Current directory of the drive with a leading backslash ("\" for the
  // root); empty for a drive that does not exist. Drive 0: the current one.
  virtual std::string DirectoryOfDrive(char drive) = 0;
  // Free bytes of the host directory behind the drive; 0 for no such drive.
  // Drive 0: the current one.
  virtual int64_t DiskFreeBytes(char drive) = 0;
  // Tells the user, on the host's standard error, that a file the program
  // wanted could not be read: its DOS name, the host path it stands for and
  // the host's reason, then `consequence`, what the program does instead.
  virtual void ReportUnreadable(std::string_view name, std::string_view consequence) = 0;
};

}  // namespace platform
