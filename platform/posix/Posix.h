// The POSIX services of the platform: DOS drives mapped onto host
// directories, the process environment, and the memory tiers held in the
// process's own heap.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/posix/PrivateDirectories.h"

namespace platform::posix {

// Each DOS drive letter that exists maps to a host directory. The current
// drive and a current directory per drive are kept here.
class DosDrives final : public FileSystem {
 public:
  // drives: letter (upper case) to host directory; current: the current drive.
  DosDrives(const std::map<char, std::string>& drives, char current);
  ~DosDrives() override;

  bool FindFirst(std::string_view pattern) override;
  int Open(std::string_view name) override;
  int Create(std::string_view name) override;
  int CreateNew(std::string_view name) override;
  std::string MakePrivateDirectory(std::string_view parent) override;
  int RemovePrivateDirectory(std::string_view name) override;
  bool OthersMayRenameIn(std::string_view directory) override;
  long Read(int handle, std::span<uint8_t> buffer) override;
  long Write(int handle, std::span<const uint8_t> bytes) override;
  long Seek(int handle, long offset, int whence) override;
  int Close(int handle) override;
  int Delete(std::string_view name) override;
  char CurrentDrive() override;
  std::string DirectoryOfDrive(char drive) override;
  int64_t DiskFreeBytes(char drive) override;
  void ReportUnreadable(std::string_view name, std::string_view consequence) override;

  // Sets a drive's current directory (a DOS path without the drive); false
  // when it names no directory of the drive.
  bool ChangeDirectory(char drive, std::string_view dos_directory);
  // The host path a DOS name stands for, or empty when it leaves the drive
  // map or names no drive. Existing components are matched ignoring case.
  std::string HostPath(std::string_view name) const;

 private:
  struct Drive {
    std::string root;       // host directory
    std::string directory;  // current directory inside it, DOS form ("\" root)
  };
  // Where a DOS name leads on the host.
  struct Location {
    std::string directory;  // host directory that holds the last component
    std::string last;       // the last component as written; empty for a directory
    std::string host;       // the existing host entry it matches, else directory/last
    bool exists = false;
  };
  const Drive* DriveOf(char letter) const;
  // 0, or the DosError that stops the name short of its last component.
  int Locate(std::string_view name, Location& where) const;
  int NewHandle(int descriptor);
  // A handle for `file` opened inside a private directory, or minus a DosError.
  int OpenInPrivateDirectory(int directory, const std::string& file, int flags);

  std::map<char, Drive> drives_;
  char current_;
  std::map<int, int> handles_;  // DOS handle to host descriptor
  PrivateDirectories private_;
};

class ProcessEnvironment final : public Environment {
 public:
  std::string Get(std::string_view name) override;
};

// Sizes of the memory tiers; a size of 0 makes extended or expanded memory
// absent. Conventional memory is what the program's own manager holds free.
struct MemorySizes {
  long extended_kb = 16384;
  long expanded_pages = 0;
  long conventional_bytes = 393216;
};

class HeapMemory final : public MemoryTiers {
 public:
  explicit HeapMemory(MemorySizes sizes = {});
  ~HeapMemory() override;

  bool XmsPresent() override;
  long XmsFreeKb() override;
  int XmsAlloc(long kb, uint16_t& handle) override;
  int XmsWrite(uint16_t handle, long offset, const uint8_t* source, long length) override;
  int XmsRead(uint16_t handle, long offset, uint8_t* destination, long length) override;
  int XmsFree(uint16_t handle) override;

  bool EmsPresent() override;
  long EmsFreePages() override;
  long EmsTotalPages() override;
  int EmsAlloc(long pages, uint16_t& handle) override;
  uint8_t* EmsMap(uint16_t handle) override;
  int EmsFree(uint16_t handle) override;

  long LargestFreeBlock() override;
  uint8_t* ConventionalAlloc(long bytes) override;
  void ConventionalFree(uint8_t* block) override;
  void GiveBackProgramMemory(long bytes) override;

 private:
  // A handle that neither tier uses; 0 never (it stands for conventional memory).
  uint16_t NewHandle();

  MemorySizes sizes_;
  long xms_used_kb_ = 0;
  long ems_used_pages_ = 0;
  long program_free_ = 0;  // conventional memory the program's manager holds free
  long system_free_ = 0;   // conventional memory given back to the system
  // Memory handed out as it comes, uncleared, as the drivers hand it out.
  struct HeapBlock {
    std::unique_ptr<uint8_t[]> bytes;
    long size = 0;
  };
  static HeapBlock NewBlock(long size);
  std::map<uint16_t, HeapBlock> xms_;
  std::map<uint16_t, HeapBlock> ems_;
  std::map<uint8_t*, HeapBlock> conventional_;
  uint16_t next_handle_ = 1;
};

}  // namespace platform::posix
