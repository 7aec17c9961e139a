// Where the screen store keeps a level's pieces, and their release.
#include "kernel/windows/StoreStorage.h"

#include <array>

#include "kernel/Kernel.h"

namespace vexo {

namespace {

constexpr long kKilobyte = 1024;
// Conventional memory keeps this much free for the program beyond the area.
constexpr long kConventionalReserve = 20000;
// A disk keeps this much free beyond the area's files.
constexpr long kDiskReserve = 65536;
// The staging area's address, A000:A000, as the block files record it.
constexpr uint16_t kStagingSegment = 0xAA00;

long PieceData(const StoreLevel& level) { return long{level.rows_per_bank} * level.width; }

bool TryExtended(Kernel& k, StoreLevel& level, long plane_size) {
  if (!k.store.extended_present) return false;
  uint16_t handle = 0;
  if (XmsAlloc(k, (4 * plane_size + kKilobyte - 1) / kKilobyte, handle) != 0) return false;
  const long piece = plane_size / level.banks;
  // Extended-memory moves take even lengths only.
  level.piece_size = piece + piece % 2;
  level.xms_handle = handle;
  level.kind = StorageKind::kExtended;
  return true;
}

// One block a piece; all of them or none.
bool AllocateBlocks(Kernel& k, StoreLevel& level, long piece, int16_t mode) {
  for (int p = 0; p < Pieces(level); ++p) {
    const int16_t block = AllocBlock(k, piece, mode);
    if (block == 0) {
      for (int16_t taken : level.blocks) FreeBlock(k, taken);
      level.blocks.clear();
      return false;
    }
    level.blocks.push_back(block);
  }
  level.piece_size = piece;
  level.kind = StorageKind::kBlocks;
  return true;
}

bool TryExpanded(Kernel& k, StoreLevel& level, long plane_size) {
  long total_pages = 0, free_pages = 0;
  if (EmsInfo(k, total_pages, free_pages) != 0) return false;
  const long piece = plane_size / level.banks;
  if (Pieces(level) * ExpandedPagesFor(piece) > free_pages) return false;
  return AllocateBlocks(k, level, piece, kExpandedBlock);
}

bool TryConventional(Kernel& k, StoreLevel& level, long plane_size) {
  if (4 * plane_size >= k.platform.memory.LargestFreeBlock() - kConventionalReserve) return false;
  return AllocateBlocks(k, level, plane_size / level.banks, kConventionalBlock);
}

// RAMDISK, TEMP, TMP, then the current directory of the current drive: the
// first whose drive has room for the area's files. A directory where others
// may rename entries counts as one without room: what is made there could be
// moved aside and replaced while the window is open.
bool TryFiles(Kernel& k, StoreLevel& level, long plane_size) {
  const std::string drive = CurrentDrive(k);
  const std::array<std::string, 4> candidates = {EnvironmentValue(k, "RAMDISK"), EnvironmentValue(k, "TEMP"),
                                                 EnvironmentValue(k, "TMP"), drive + ":.\\"};
  for (std::string directory : candidates) {
    if (directory.empty()) continue;
    if (directory.back() != '\\') directory += '\\';
    if (directory.size() < 2 || directory[1] != ':') directory = drive + ":" + directory;
    if (DiskFreeBytes(k, directory.substr(0, 1)) < 4 * plane_size + kDiskReserve) continue;
    if (OthersMayRenameIn(k, directory)) continue;
    // The level's files go into a directory of its own there, so that no
    // other program sharing the directory can meet, plant or remove them.
    level.directory = MakePrivateDirectory(k, directory);
    if (level.directory.empty()) return false;
    level.piece_size = PieceData(level);
    level.kind = StorageKind::kFiles;
    return true;
  }
  return false;
}

std::string PieceFileName(const StoreLevel& level, int16_t level_number, int piece) {
  return level.directory + "~S" + std::to_string(level_number) + "-" + std::to_string(piece + 1) + ".SCR";
}

}  // namespace

bool ChooseStorage(Kernel& k, StoreLevel& level, long plane_size) {
  return TryExtended(k, level, plane_size) || TryExpanded(k, level, plane_size) ||
         TryConventional(k, level, plane_size) || TryFiles(k, level, plane_size);
}

bool StorePiece(Kernel& k, int16_t level_number, StoreLevel& level, int piece,
                std::span<const uint8_t> staging) {
  if (level.piece_size > static_cast<long>(staging.size())) return false;
  switch (level.kind) {
    case StorageKind::kExtended:
      return XmsMove(k, level.piece_size, 0, reinterpret_cast<uintptr_t>(staging.data()), level.xms_handle,
                     static_cast<uintptr_t>(piece * level.piece_size)) == 0;
    case StorageKind::kBlocks: {
      uint8_t* block = MapBlock(k, level.blocks[piece]);
      if (!block) return false;
      CopyFar(staging.data(), block, level.piece_size);
      return true;
    }
    case StorageKind::kFiles: {
      std::string name = PieceFileName(level, level_number, piece);
      if (SaveBlockFile(k, name, kStagingSegment, 0, staging.first(level.piece_size),
                        BlockFileCreation::kNewOnly) != 0)
        return false;
      level.files.push_back(std::move(name));
      return true;
    }
    case StorageKind::kNone:
      break;
  }
  return false;
}

bool LoadPiece(Kernel& k, StoreLevel& level, int piece, std::span<uint8_t> staging) {
  if (level.piece_size > static_cast<long>(staging.size())) return false;
  switch (level.kind) {
    case StorageKind::kExtended:
      return XmsMove(k, level.piece_size, level.xms_handle, static_cast<uintptr_t>(piece * level.piece_size),
                     0, reinterpret_cast<uintptr_t>(staging.data())) == 0;
    case StorageKind::kBlocks: {
      const uint8_t* block = MapBlock(k, level.blocks[piece]);
      if (!block) return false;
      CopyFar(block, staging.data(), level.piece_size);
      return true;
    }
    case StorageKind::kFiles:
      return piece < static_cast<int>(level.files.size()) &&
             LoadBlockFile(k, level.files[piece], staging) == level.piece_size;
    case StorageKind::kNone:
      break;
  }
  return false;
}

void ReleaseStorage(Kernel& k, StoreLevel& level) {
  switch (level.kind) {
    case StorageKind::kExtended:
      XmsFree(k, level.xms_handle);
      break;
    case StorageKind::kBlocks:
      for (int16_t block : level.blocks) FreeBlock(k, block);
      break;
    case StorageKind::kFiles:
      for (const std::string& name : level.files) DeleteFile(k, name);
      RemovePrivateDirectory(k, level.directory);
      level.directory.clear();
      break;
    case StorageKind::kNone:
      break;
  }
  level.kind = StorageKind::kNone;
  level.blocks.clear();
  level.files.clear();
}

void RemoveStoreFiles(Kernel& k) {
  for (StoreLevel& level : k.store.levels) {
    if (level.kind == StorageKind::kFiles) ReleaseStorage(k, level);
  }
}

}  // namespace vexo
