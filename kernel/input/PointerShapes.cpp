/*
 * Turns a pointer drawn as text into mask words and hands it to the platform. The text of 32 rows
 * of 16 digits is packed into a 64-byte block, the block is unpacked into the shape kept in the
 * kernel's mouse state, and that shape is then set. FatalErrorCheck calls ResetMouse before it
 * sets the arrow here.
 */
#include "kernel/Kernel.h"

namespace vexo {

namespace {

constexpr std::size_t kShapeTextLength = 512;
constexpr std::size_t kMaskBlockBytes = 64;

// Words are stored low byte first: bytes FF 9F read back as 0x9FFF. The inner casts keep a char
// above 0x7F from being sign-extended into the other byte.
uint16_t WordAt(std::string_view block, std::size_t word) {
  return static_cast<uint16_t>(static_cast<uint8_t>(block[2 * word]) |
                               static_cast<uint8_t>(block[2 * word + 1]) << 8);
}

}  // namespace

const char kArrowShapeText[] =
    // Screen mask.
    "1111111111111111"
    "1001111111111111"
    "1000111111111111"
    "1000011111111111"
    "1000001111111111"
    "1000000111111111"
    "1000000011111111"
    "1000000001111111"
    "1000000000111111"
    "1000000000011111"
    "1000000000011111"
    "1000000011111111"
    "1001100001111111"
    "1111100001111111"
    "1111110000111111"
    "1111110000111111"
    // Pointer mask.
    "0000000000000000"
    "0000000000000000"
    "0010000000000000"
    "0011000000000000"
    "0011100000000000"
    "0011110000000000"
    "0011111000000000"
    "0011111100000000"
    "0011111110000000"
    "0011111111000000"
    "0011111000000000"
    "0010011000000000"
    "0000001100000000"
    "0000001100000000"
    "0000000110000000"
    "0000000000000000";

void SetPointerShape(Kernel& k, int16_t hot_x, int16_t hot_y, std::string_view mask_block) {
  if (!k.mouse.MousePresent || mask_block.size() < kMaskBlockBytes) return;
  platform::PointerShape& shape = k.mouse.shape;
  for (std::size_t row = 0; row < 16; ++row) {
    shape.screen_mask[row] = WordAt(mask_block, row);
    shape.pointer_mask[row] = WordAt(mask_block, 16 + row);
  }
  shape.hot_x = hot_x;
  shape.hot_y = hot_y;
  k.platform.pointer.SetShape(shape);
}

int16_t PointerBitsToMasks(std::string_view text, int16_t, int16_t, std::string& mask_block) {
  // The block gets its full size before the length test, so a text of the wrong length leaves 64
  // zero bytes along with the -1.
  mask_block.assign(kMaskBlockBytes, '\0');
  if (text.size() != kShapeTextLength) return -1;
  for (std::size_t line = 0; line < 32; ++line) {
    uint16_t word = 0;
    for (std::size_t column = 0; column < 16; ++column) {
      // The leftmost digit is bit 15: "1001111111111111" gives 0x9FFF.
      if (text[16 * line + column] == '1') word |= static_cast<uint16_t>(0x8000 >> column);
    }
    mask_block[2 * line] = static_cast<char>(word & 0xFF);
    mask_block[2 * line + 1] = static_cast<char>(word >> 8);
  }
  return 0;
}

void SetArrowPointer(Kernel& k) {
  std::string mask_block;
  PointerBitsToMasks(kArrowShapeText, 1, 1, mask_block);
  HideMouse(k);
  SetPointerShape(k, 1, 1, mask_block);
  ShowMouse(k);
}

}  // namespace vexo
