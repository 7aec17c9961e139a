// Mouse services and pointer shapes, keyboard services and the clock.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace vexo {

struct Kernel;

// ---------------------------------------------------------------------------
// Mouse
// ---------------------------------------------------------------------------

struct MouseState {
  uint8_t MousePresent = 0;
  int show_level = -1;  // the pointer shows at 0
  // The position and buttons of the last ReadMouse.
  int16_t last_x = 0, last_y = 0, last_buttons = 0;
  // The shape installed last.
  platform::PointerShape shape;
};

// Button bits.
constexpr int16_t kLeftButton = 1;
constexpr int16_t kRightButton = 2;
constexpr int16_t kMiddleButton = 4;

int16_t ResetMouse(Kernel& k, int16_t& present);
void ReadMouse(Kernel& k, int16_t& x, int16_t& y, int16_t& buttons);
void MoveMouse(Kernel& k, int16_t x, int16_t y);
void HideMouse(Kernel& k);
void ShowMouse(Kernel& k);
void SetMouseRange(Kernel& k, int16_t left, int16_t top, int16_t right, int16_t bottom);
// mask_block: 64 bytes, 16 little-endian words of screen mask then 16 of
// pointer mask.
void SetPointerShape(Kernel& k, int16_t hot_x, int16_t hot_y, std::string_view mask_block);
int16_t PointerBitsToMasks(std::string_view text, int16_t hot_x, int16_t hot_y, std::string& mask_block);
void SetArrowPointer(Kernel& k);
void MouseCall(Kernel& k, int16_t& function, int16_t& b, int16_t& c, int16_t& d);

// The arrow as shape text: 16 lines of screen mask, then 16 of pointer mask.
extern const char kArrowShapeText[];

// ---------------------------------------------------------------------------
// Keyboard
// ---------------------------------------------------------------------------

// The type-ahead ring: 16 slots, at most 15 keystrokes waiting.
struct KeyboardState {
  std::array<platform::Keystroke, 16> ring{};
  int head = 0;
  int tail = 0;
};

// Scan codes the kernel names.
constexpr uint8_t kScanTab = 15;

int16_t KeysWaiting(Kernel& k);
int16_t PeekKey(Kernel& k);
void FlushKeyboard(Kernel& k);
int16_t AltKeyDown(Kernel& k);
std::string ReadKeyString(Kernel& k);
int16_t PollKey(Kernel& k);

// ---------------------------------------------------------------------------
// Clock
// ---------------------------------------------------------------------------

uint32_t ReadTicks(Kernel& k);
// Ticks from `since` to `now`, across the return to 0 at midnight.
uint32_t ElapsedTicks(uint32_t since, uint32_t now);

}  // namespace vexo
