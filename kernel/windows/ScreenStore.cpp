// The screen store: a stack of saved screen areas, one level per open
// window. An area travels in whole bytes through the staging area in
// off-screen memory: one latched copy per bank moves all four planes, then
// each plane's slice goes to (or comes from) the level's storage as it is.
#include <algorithm>

#include "kernel/Kernel.h"
#include "kernel/graphics/Raster.h"
#include "kernel/windows/StoreStorage.h"

namespace vexo {

namespace {

// Areas this small (bytes a plane) are not worth saving.
constexpr long kSmallestSavedPlane = 64;
// A bank must fit the staging area's 24,576 bytes a plane.
constexpr long kLargestBank = 24000;

std::span<uint8_t> StagingPlane(Kernel& k, int plane) {
  return std::span<uint8_t>(Frame(k).planes[plane]).subspan(kStagingOffset);
}

void CopyBank(Kernel& k, const StoreLevel& level, int16_t row, int16_t direction) {
  CopyBlockLatched(k, level.byte_column, row, level.width, level.rows_per_bank, kStagingOffset, direction);
}

// The saved area's byte columns: one byte left of the rectangle to the byte
// holding its right edge.
struct ByteColumns {
  long first, width;
};
ByteColumns SavedByteColumns(int16_t left, int16_t right) {
  const long byte_column = std::max(0L, RoundHalfEven(left / 8.0 - 1));
  const long end_column = std::min(80L, RoundHalfEven(right / 8.0 + 1));
  return {byte_column, std::min(80L, end_column - byte_column)};
}

void SaveArea(Kernel& k, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  ScreenStoreState& store = k.store;
  if (store.StoreDepth >= store.capacity) return;
  const int16_t number = ++store.StoreDepth;
  StoreLevel& level = store.levels[number];
  level = {};

  // The byte columns, and the rows down to one below the rectangle; an even
  // number of rows.
  const long screen_rows = long{k.settings.ScreenMaxY} + 1;
  const auto [byte_column, width] = SavedByteColumns(left, right);
  const long first_row = std::max(0L, long{top});
  const long end_row = std::min(long{bottom} + 2, screen_rows);
  long rows = end_row - first_row;
  if (rows % 2 != 0) ++rows;
  rows = std::min(rows, screen_rows);

  long plane_size = width * rows;
  const long eighths = RoundHalfEven(plane_size / 8.0);
  if (eighths * 8 < plane_size) plane_size = eighths * 8 + k.settings.CharHeight;
  if (plane_size <= kSmallestSavedPlane) return;

  level.banks = plane_size > kLargestBank ? 2 : 1;
  level.byte_column = static_cast<int16_t>(byte_column);
  level.first_row = static_cast<int16_t>(first_row);
  level.width = static_cast<int16_t>(width);
  level.rows_per_bank = static_cast<int16_t>(rows / level.banks);
  level.second_bank_row = static_cast<int16_t>(first_row + rows / 2);
  if (!ChooseStorage(k, level, plane_size)) return;

  PointerHidden hidden(k);
  CopyBank(k, level, level.first_row, 0);
  for (int p = 0; p < Pieces(level); ++p) {
    if (p == 4) CopyBank(k, level, level.second_bank_row, 0);
    // A level missing a piece could only paint garbage: give it up whole.
    if (!StorePiece(k, number, level, p, StagingPlane(k, p % 4))) {
      ReleaseStorage(k, level);
      return;
    }
  }
}

void RestoreArea(Kernel& k) {
  ScreenStoreState& store = k.store;
  if (store.StoreDepth == 0) return;
  StoreLevel& level = store.levels[store.StoreDepth];
  if (level.kind != StorageKind::kNone) {
    PointerHidden hidden(k);
    // A bank is painted only when all four of its pieces came back.
    bool bank_complete = true;
    for (int p = 0; p < Pieces(level); ++p) {
      if (p == 4) {
        if (bank_complete) CopyBank(k, level, level.first_row, 1);
        bank_complete = true;
      }
      bank_complete = LoadPiece(k, level, p, StagingPlane(k, p % 4)) && bank_complete;
    }
    if (bank_complete) CopyBank(k, level, level.banks == 2 ? level.second_bank_row : level.first_row, 1);
    ReleaseStorage(k, level);
  }
  --store.StoreDepth;
}

}  // namespace

PixelColumns SavedColumns(int16_t left, int16_t right) {
  const ByteColumns columns = SavedByteColumns(left, right);
  return {static_cast<int16_t>(columns.first * 8),
          static_cast<int16_t>((columns.first + columns.width) * 8 - 1)};
}

int16_t ScreenStore(Kernel& k, int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t capacity,
                    int16_t mode) {
  ScreenStoreState& store = k.store;
  if (!store.created) {
    store.created = true;
    store.capacity = std::max<int16_t>(capacity, 0);
    store.levels.assign(static_cast<std::size_t>(store.capacity) + 1, {});
    long free_kb = 0;
    store.extended_present = XmsInfo(k, free_kb) == 0;
  }
  if (mode == 0) {
    SaveArea(k, left, top, right, bottom);
  } else if (mode == -1) {
    RestoreArea(k);
  }
  return 0;
}

}  // namespace vexo
