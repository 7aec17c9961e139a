// The window manager: the window request record and window table, opening,
// frames and title bars, the window stack with closing and moving, the
// screen-area store with its memory services, and the message box.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/Common.h"

namespace vexo {

struct Kernel;

// ---------------------------------------------------------------------------
// Window request record and window table
// ---------------------------------------------------------------------------

constexpr int kWindowTitleLength = 60;
constexpr int kMaxWindows = 7;   // application windows 1 ... 7
constexpr int kWindowSlots = 9;  // table entries 0 ... 8

struct WindowRequest {
  int16_t WinSpare1 = 0;
  int16_t WinSpare2 = 0;
  int16_t WinReserved1 = 0;
  int16_t WinSpare3 = 0;
  int16_t WinKeep = 0;
  int16_t WinSpare4 = 0;
  int16_t WinReserved2 = 0;
  int16_t WinSpare5 = 0;
  int16_t WinLeft = 0;
  int16_t WinTop = 0;
  int16_t WinRight = 0;
  int16_t WinBottom = 0;
  int16_t WinFixed = 0;
  int16_t WinNoCloseBox = 0;
  int16_t WinNoTitleBar = 0;
  int16_t WinBorderStyle = 0;
  int32_t WinColr = 0;
  int16_t WinSpare6 = 0;
  int16_t WinClientStyle = 0;
  int16_t WinSpare7 = 0;
  int16_t WinSpare8 = 0;
  int16_t WinTitleAlign = 0;
  FixedText<kWindowTitleLength> WinTitle;
};

struct WindowTable {
  std::array<std::string, kWindowSlots> WinTitles;
  std::array<int32_t, kWindowSlots> WinColrs{};
  std::array<int16_t, kWindowSlots> WinLefts{};
  std::array<int16_t, kWindowSlots> WinTops{};
  std::array<int16_t, kWindowSlots> WinRights{};
  std::array<int16_t, kWindowSlots> WinBottoms{};
  std::array<int16_t, kWindowSlots> WinFixedFlags{};
  std::array<int16_t, kWindowSlots> WinNoCloseBoxFlags{};
  std::array<int16_t, kWindowSlots> WinNoTitleBarFlags{};
  std::array<int16_t, kWindowSlots> WinBorderStyles{};
  std::array<int16_t, kWindowSlots> WinTitleAligns{};
  std::array<int16_t, kWindowSlots> SavedControls{};
};

struct WindowState {
  WindowRequest request;
  WindowTable table;
  int16_t CurrentWindow = 0;
  // Handed from OpenWindow to the registry's store-window command.
  int16_t NewWinFixed = 0;
  int16_t NewWinNoCloseBox = 0;
  int16_t NewWinNoTitleBar = 0;
  int16_t NewWinBorderStyle = 0;
  int16_t OverflowShowing = 0;
  int16_t WindowMoved = 0;
};

// Nine empty entries; entry 0, the desk-top, frameless and untitled.
void ResetWindowTable(Kernel& k);
// Width of window n's thick frame: Borderwid for frame style 0, else 0.
int16_t FrameInset(const Kernel& k, int16_t n);

// ---------------------------------------------------------------------------
// Opening, frames and title bars, stack, closing and moving
// ---------------------------------------------------------------------------

int16_t OpenWindow(Kernel& k);
int16_t CloseWindow(Kernel& k);
// mode 0 push, -1 pop; set to 0 on return.
int16_t StackWindow(Kernel& k, int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t& mode);
// 13 dropped (rectangle replaced), 27 cancelled; colour set to 11.
int16_t DragWindow(Kernel& k, int16_t& left, int16_t& top, int16_t& right, int16_t& bottom, int32_t& colour);

int16_t DrawWindowBorder(Kernel& k, int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t width,
                         int32_t colour);
int16_t Draw3DPanel(Kernel& k, int16_t x, int16_t y, int16_t width, int16_t height, int16_t sunken,
                    int16_t outline, int32_t colour);
// mode 0 active, -1 inactive.
int16_t DrawTitleBar(Kernel& k, int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t mode,
                     std::string_view title);
// mode -1 draws (and is set to 0); mode 0 follows a press: -2 released
// inside, -1 left the box, 0 not on the box.
int16_t CloseBox(Kernel& k, int16_t left, int16_t top, int16_t& mode);
// Redraws window n's frame and title bar in the active or inactive look.
void ShowWindowActivation(Kernel& k, int16_t n, bool active);

// ---------------------------------------------------------------------------
// Screen-area store and its memory services
// ---------------------------------------------------------------------------

enum class StorageKind { kNone, kExtended, kBlocks, kFiles };

// One saved area: banks x 4 pieces (bank 1 planes 0 ... 3, then bank 2),
// each rows_per_bank rows of width bytes.
struct StoreLevel {
  int16_t byte_column = 0;
  int16_t first_row = 0;
  int16_t second_bank_row = 0;
  int16_t width = 0;
  int16_t rows_per_bank = 0;
  int16_t banks = 0;
  StorageKind kind = StorageKind::kNone;
  long piece_size = 0;  // bytes moved per piece to and from memory
  uint16_t xms_handle = 0;
  std::vector<int16_t> blocks;     // one per piece
  std::string directory;           // the level's own, of its files, ending in "\"
  std::vector<std::string> files;  // the pieces written so far
};

struct ScreenStoreState {
  bool created = false;
  int16_t StoreDepth = 0;
  int16_t capacity = 0;
  bool extended_present = false;
  std::vector<StoreLevel> levels;  // index 1 ... capacity
};

constexpr int kMemoryBlocks = 100;
// Kinds of memory block, and the modes of AllocBlock.
constexpr int16_t kExpandedBlock = 1;
constexpr int16_t kConventionalBlock = 2;

struct MemoryBlock {
  int16_t in_use = 0;  // the entry's own number, 0 = free
  int16_t kind = 0;    // 1 expanded memory, 2 conventional memory
  long size = 0;       // pages or paragraphs
  uint16_t ems_handle = 0;
  uint8_t* address = nullptr;
};

struct MemoryServices {
  std::array<MemoryBlock, kMemoryBlocks + 1> MemoryBlockTable{};  // 1 ... 100
};

// mode 0 saves the rectangle's area as a new level, -1 puts the top level
// back and releases it. Capacity counts on the first call only. Returns 0.
int16_t ScreenStore(Kernel& k, int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t capacity,
                    int16_t mode);
// The pixel columns, first to last, of the area the store saves for a
// rectangle from left to right: whole bytes from the one left of it.
struct PixelColumns {
  int16_t first, last;
};
PixelColumns SavedColumns(int16_t left, int16_t right);
// Deletes every store file still on disk and the directories that hold them
// (the kernel's destructor calls it, so every way the program ends does).
void RemoveStoreFiles(Kernel& k);

// 0 with the free kilobytes when extended memory is present, else -1.
int16_t XmsInfo(Kernel& k, long& free_kb);
// 0, or the driver's error code.
int16_t XmsAlloc(Kernel& k, long kb, uint16_t& handle);
// Length must be even. Handle 0 on a side means its offset is a
// conventional address. 0, or the driver's error code.
int16_t XmsMove(Kernel& k, long length, uint16_t source_handle, uintptr_t source_offset,
                uint16_t destination_handle, uintptr_t destination_offset);
int16_t XmsFree(Kernel& k, uint16_t handle);
// 0 when expanded memory is usable (at least one free page), -1 when absent,
// else the manager's error code.
int16_t EmsInfo(Kernel& k, long& total_pages, long& free_pages);
// mode 1: ceil(size / 16384) expanded-memory pages; mode 2: ceil(size / 16)
// conventional paragraphs. The block number 1 ... 100, or 0.
int16_t AllocBlock(Kernel& k, long size, int16_t mode);
// Expanded-memory pages that hold `bytes`.
long ExpandedPagesFor(long bytes);
// Where the block's bytes can be addressed; nullptr for a number not in use.
uint8_t* MapBlock(Kernel& k, int16_t block);
// 0, or -1 for a number not in use.
int16_t FreeBlock(Kernel& k, int16_t block);
void CopyFar(const uint8_t* source, uint8_t* destination, long length);

// ---------------------------------------------------------------------------
// Message box
// ---------------------------------------------------------------------------

// lines[0]: the caller's icon file (negative kinds); lines[1...]: the text.
// fonts[i]: character set of line i. Returns 13, 27 or -1.
int16_t MessageBox(Kernel& k, std::vector<std::string>& lines, std::vector<int16_t>& fonts,
                   std::string& title, int16_t& kind);

}  // namespace vexo
