// Where the screen store keeps a level's pieces: choosing the tier, moving
// pieces between the staging area and the tier, and releasing what a level
// holds.
#pragma once

#include <cstdint>
#include <span>

#include "kernel/windows/Windows.h"

namespace vexo {

// One piece a plane and bank.
inline int Pieces(const StoreLevel& level) { return level.banks * 4; }

// Tries extended memory, expanded memory, conventional memory and files in
// that order for a level of `plane_size` bytes a plane (banks, width and rows
// already set) and records the first that has room. False when none has.
bool ChooseStorage(Kernel& k, StoreLevel& level, long plane_size);

// Moves piece p from (to) one plane's staging area into (out of) the level's
// storage. False when the move fails.
bool StorePiece(Kernel& k, int16_t level_number, StoreLevel& level, int piece,
                std::span<const uint8_t> staging);
bool LoadPiece(Kernel& k, StoreLevel& level, int piece, std::span<uint8_t> staging);

// Frees the memory or deletes the files of the level; its kind becomes none.
void ReleaseStorage(Kernel& k, StoreLevel& level);

}  // namespace vexo
