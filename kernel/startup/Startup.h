// Kernel start-up and configuration: the kernel settings record, the display
// check and palette, character sets and the system font file, the kernel's
// file services, the configuration reader and kernel start-up, and the
// unrecoverable-error report.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexo {

struct Kernel;

// ---------------------------------------------------------------------------
// Kernel settings record
// ---------------------------------------------------------------------------

struct Settings {
  // Screen.
  int16_t ScreenMode = 0;
  int16_t ScreenMaxX = 0;
  int16_t ScreenMaxY = 0;
  int16_t Setpalette = 0;

  // Named colours.
  int32_t ColrBlack = 0, ColrDarkRed = 0, ColrDarkGreen = 0, ColrDarkYellow = 0;
  int32_t ColrDarkBlue = 0, ColrDarkMagenta = 0, ColrDarkCyan = 0, ColrDarkGrey = 0;
  int32_t ColrLightGrey = 0, ColrRed = 0, ColrGreen = 0, ColrYellow = 0;
  int32_t ColrBlue = 0, ColrMagenta = 0, ColrCyan = 0, ColrWhite = 0;

  // Colour settings.
  int32_t DeskTopcolr = 0;
  int32_t Titlebarcolr = 0;
  int32_t Titlebartextcolr = 0;
  int32_t InActTitlebarcolr = 0;
  int32_t InActTitlebartextcolr = 0;
  int32_t ActDialogBoxcolr = 0;
  int32_t ActDialogBoxtextcolr = 0;
  int32_t Controlcolr = 0;
  int32_t Controltextcolr = 0;
  int32_t Statuscolr = 0;
  int32_t Highlightcolr = 0;
  int32_t Bordercolr = 0;
  int32_t InActBordercolr = 0;
  int32_t Outlinecolr = 0;
  int32_t ChkBoxcolr = 0;
  int32_t Workspacecolr = 0;
  int32_t Scrollbarcolr = 0;
  int32_t PDMenucolr = 0;
  int32_t PDMenutextcolr = 0;

  // Derived colours.
  int32_t TextForecolr = 0;
  int32_t TextBackcolr = 0;
  int32_t ControlFacecolr = 0;
  int32_t ControlShadowcolr = 0;
  int32_t WindowFacecolr = 0;

  // Paths.
  std::string KernelPath;
  std::string IconPath;
  std::string DeskTopFile;
  std::string TmpPath;
  std::string HelpPath;
  std::string DrvPath;

  // Metrics and switches.
  int16_t Borderwid = 0;
  int16_t Mousewait = 0;
  int32_t DoubleClickTime = 0;
  int16_t MoveSizeCheck = 0;
  int16_t DefFontNum = 0;

  // Character-set fields.
  int16_t FontNum = 0;
  int16_t CharWidth = 8;
  int16_t CharHeight = 16;
  int16_t UnderlineRow = 13;
  int16_t FontLoaded = 0;
  std::vector<uint8_t> SystemFontTable;
};

// ---------------------------------------------------------------------------
// Display check and screen set-up
// ---------------------------------------------------------------------------

// Adapter flags of the display probe.
enum AdapterFlag : uint16_t {
  kAdapterHercules = 1,
  kAdapterCga = 2,
  kAdapterEgaMono = 4,
  kAdapterEgaColour = 8,
  kAdapterVgaMono = 16,
  kAdapterVgaColour = 32,
  kAdapterMcgaMono = 64,
  kAdapterMcgaColour = 128,
  kAdapterEga200Line = 256,
  kAdapterVgaMonoOnColourPort = 512,
};

struct DisplayState {
  uint16_t probe_result = 0;  // kept once nonzero
  std::array<int16_t, 8> BitWeights{};
};

// The current character set handed to the text primitives.
struct CharacterSet {
  const uint8_t* glyphs = nullptr;  // 256 glyphs of `height` bytes each
  int16_t height = 16;
};

// Whether an adapter with these probe flags can show the graphics mode
// (9 or 12).
bool AdapterAccepts(int16_t mode, uint16_t flags);

int16_t ScreenSetup(Kernel& k, int16_t mode, int16_t clear);
uint16_t ProbeDisplay(Kernel& k);
int16_t SetKernelPalette(Kernel& k);

// The kernel palette: attribute to 6-bit DAC triple.
struct DacColour {
  uint8_t r, g, b;
};
extern const std::array<DacColour, 16> kKernelPalette;

// ---------------------------------------------------------------------------
// Character sets
// ---------------------------------------------------------------------------

constexpr int kSystemFontBytes = 11264;

// The adapter's built-in code page 437 sets.
extern const uint8_t kBuiltinFont8x8[256 * 8];
extern const uint8_t kBuiltinFont8x14[256 * 14];
extern const uint8_t kBuiltinFont8x16[256 * 16];

int16_t LoadSystemFont(Kernel& k, std::string directory);
int16_t SelectFont(Kernel& k, int16_t n);

// ---------------------------------------------------------------------------
// File services (never stop the program; failures come back as results)
// ---------------------------------------------------------------------------

// The bytes ReadLine and EndOfFile have read ahead of one open handle, so
// that a file of short lines costs one platform read every few kilobytes.
// The handle's position as the file services see it is `next`; the other
// services on that handle put the platform's position there first.
struct ReadAhead {
  int16_t handle = -1;  // the handle the bytes are of; -1: none
  std::vector<uint8_t> bytes;
  std::size_t next = 0;  // the caller's position; past `end` by the bytes still to skip
  std::size_t end = 0;   // bytes held
};

// -1 when an ordinary file matches (* and ? allowed), else 0; 0 for an empty
// name or one longer than 64 characters.
int16_t FileExists(Kernel& k, std::string_view name);
// A handle, or -1.
int16_t OpenForReading(Kernel& k, std::string_view name);
// -1 when no further byte can be read, else 0; the position is kept.
int16_t EndOfFile(Kernel& k, int16_t handle);
// The bytes up to a carriage return (the byte after it skipped unread), at
// most 255 of them, a Ctrl-Z at the end dropped; empty at the end of the file.
std::string ReadLine(Kernel& k, int16_t handle);
// Bytes read (a short read is no error); 0 on failure.
long ReadBlock(Kernel& k, int16_t handle, std::span<uint8_t> buffer);
// 0, or -1 for a handle that is not open.
int16_t CloseFile(Kernel& k, int16_t handle);
// Whether SaveBlockFile may empty a file already at the name, or creates
// only a new one.
enum class BlockFileCreation { kCreateOrEmpty, kNewOnly };
// Writes the 7-byte header (FD, segment, offset, length, little-endian words)
// and the data to a new or emptied file, mode 0600, never through a link.
// 0 on success, -1 on failure (including a short write and more than 65,535
// bytes, and anything at the name for kNewOnly). The file is closed in every
// case once created, and removed when it did not take every byte.
int16_t SaveBlockFile(Kernel& k, std::string_view name, uint16_t segment, uint16_t offset,
                      std::span<const uint8_t> data,
                      BlockFileCreation creation = BlockFileCreation::kCreateOrEmpty);
// Reads what follows the header (at most 65,535 bytes) into destination.
// Bytes loaded, or -1 when the file cannot be opened.
long LoadBlockFile(Kernel& k, std::string_view name, std::span<uint8_t> destination);
// 0, or -1 when the file cannot be removed.
int16_t DeleteFile(Kernel& k, std::string_view name);
// The current drive's letter ("C").
std::string CurrentDrive(Kernel& k);
// Drive: its first letter, or the current drive for an empty text. The
// directory with a leading backslash ("\" for the root); empty for no drive.
std::string DirectoryOfDrive(Kernel& k, std::string_view drive);
// Free bytes; 0 for no such drive; more than 2,147,483,647 reads as that.
int32_t DiskFreeBytes(Kernel& k, std::string_view drive);
// The environment variable's value, empty when it is not set.
std::string EnvironmentValue(Kernel& k, std::string_view name);
// A new directory, with a name of its own, inside `parent` that only the
// user may enter: its name ending in a backslash, or empty on failure.
std::string MakePrivateDirectory(Kernel& k, std::string_view parent);
// Removes such a directory with the files left in it: 0, or -1.
int16_t RemovePrivateDirectory(Kernel& k, std::string_view name);
// Whether others may rename or remove entries of the directory.
bool OthersMayRenameIn(Kernel& k, std::string_view directory);

// ---------------------------------------------------------------------------
// Configuration and kernel start-up
// ---------------------------------------------------------------------------

int16_t KernelStartup(Kernel& k);
// 13 when done (also without a file), 51 when the file cannot be opened.
int16_t ReadConfig(Kernel& k, std::string name);
// Every setting's default, in the order the configuration reader sets them.
void SetDefaultSettings(Kernel& k);
// A number value of the configuration file: leading blanks, a sign, digits
// with a decimal point, an exponent; reading stops at the first character
// that cannot continue it; no number gives 0, too large a number infinity.
double ReadNumberText(std::string_view text);
std::string CurrentDirectory(Kernel& k);
int16_t PaintDesktop(Kernel& k, std::string name);

// ---------------------------------------------------------------------------
// Mouse start-up check and the unrecoverable-error report
// ---------------------------------------------------------------------------

// The mouse start-up step; with a run-time error pending (ErrorNumber not
// 0) it reports the error as unrecoverable and ends the program
// (ProgramEnd, status 1).
int16_t FatalErrorCheck(Kernel& k);
// The kernel's error message box: FatalErrorCheck first; with no error
// pending, an error box that shows the code, the message and the position.
int16_t ErrorMessageBox(Kernel& k, int16_t code, std::string message, std::string position);

}  // namespace vexo
