// Where the screen store keeps a level's pieces, and their release.
#include "kernel/Kernel.h"

namespace vexo {

namespace {

void DeleteLevelFiles(Kernel& k, StoreLevel& level) {
  for (const std::string& name : level.files) DeleteFile(k, name);
  level.files.clear();
}

}  // namespace

void RemoveStoreFiles(Kernel& k) {
  for (StoreLevel& level : k.store.levels) {
    if (level.kind != StorageKind::kFiles) continue;
    DeleteLevelFiles(k, level);
    level.kind = StorageKind::kNone;
  }
}

}  // namespace vexo
