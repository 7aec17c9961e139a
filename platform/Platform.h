// The machine as the kernel sees it: display, pointer device, keyboard,
// clock, speaker, text screen, printer, DOS drives and files, environment
// and the memory tiers. The kernel includes only this header (and the
// headers it names); the backends in sdl/, headless/, web/ and posix/
// implement it.
//
// Contracts shared by every backend:
//  - Every input or clock read (PointerDevice::Read, KeyboardDevice::*,
//    Clock::Ticks) pumps the backend's events and presents a changed frame.
//    A run of reads that finds nothing new lets the backend wait (SDL: on its
//    event queue with a short timeout; headless: the next script step; web:
//    yielding to the browser until an event arrives).
//  - The pointer is never drawn into the frame buffer; the backend composes it
//    over the visible page while it is visible.
//  - Backends report the end of a run from a read by throwing: QuitRequested
//    (the window was closed), DisplayFailed (the display went away),
//    ScriptExhausted (headless script used up) or Interrupted (a
//    termination signal arrived, see Signals.h).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/Files.h"
#include "platform/Memory.h"

namespace platform {

constexpr int kPlaneBytes = 65536;
constexpr int kBytesPerRow = 80;
constexpr int kScreenWidth = 640;

// The planar 16-colour frame buffer: plane k holds bit k of each pixel's
// colour index; row y starts at byte y * 80; bit 7 is the leftmost pixel.
// The visible page is the first 80 * height bytes of each plane.
struct FrameBuffer {
  std::array<std::array<uint8_t, kPlaneBytes>, 4> planes{};
};

// One palette register as the DAC holds it: 6-bit intensities.
struct Rgb6 {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb6&) const = default;
};

// The adapter's standard 16-colour palette, which every mode set restores.
Rgb6 StandardPaletteColour(int attribute);
std::array<Rgb6, 16> StandardPalette();

// 6-bit DAC value to 8 bits: (v << 2) | (v >> 4).
constexpr uint8_t DacTo8(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// The pointer as the mouse driver holds it: 16 rows of screen mask and
// pointer mask, bit 15 the leftmost pixel, and the hot spot.
struct PointerShape {
  std::array<uint16_t, 16> screen_mask{};
  std::array<uint16_t, 16> pointer_mask{};
  int hot_x = 0, hot_y = 0;
  bool operator==(const PointerShape&) const = default;
};

class Display {
 public:
  virtual ~Display() = default;
  // Adapter flags as the display check classifies them: 32 (VGA colour)
  // when a display is available, 0 when none can be opened.
  virtual uint16_t ProbeFlags() = 0;
  // 0 text, 9 (640 x 350) or 12 (640 x 480). A mode set restores the
  // standard palette and leaves the frame buffer as it is.
  virtual void SetMode(int mode) = 0;
  virtual int Mode() const = 0;
  virtual void SetPaletteRegister(int attribute, Rgb6 colour) = 0;
  virtual Rgb6 PaletteRegister(int attribute) const = 0;
  virtual FrameBuffer& Frame() = 0;
};

// The mouse driver: position in screen pixels, buttons as bits (1 left,
// 2 right, 4 middle).
class PointerDevice {
 public:
  virtual ~PointerDevice() = default;
  // Whether a pointing device is installed at all.
  virtual bool Present() = 0;
  // Pointer to the screen centre, range the whole screen, pointer hidden.
  virtual void Reset() = 0;
  virtual void Read(int& x, int& y, int& buttons) = 0;
  virtual void Move(int x, int y) = 0;
  virtual void SetHorizontalRange(int left, int right) = 0;
  virtual void SetVerticalRange(int top, int bottom) = 0;
  virtual void SetShape(const PointerShape& shape) = 0;
  // The pointer is composed over the visible page while visible.
  virtual void SetVisible(bool visible) = 0;
};

// One keystroke as the PC keyboard gives it: character code (0 for an
// extended key) and scan code.
struct Keystroke {
  uint8_t character = 0;
  uint8_t scan = 0;
};

class KeyboardDevice {
 public:
  virtual ~KeyboardDevice() = default;
  // Takes the next keystroke the device has typed, if any.
  virtual bool NextKeystroke(Keystroke& key) = 0;
  virtual bool AltHeld() = 0;
};

// PC clock ticks since midnight: about 18.2 a second, 1,573,040 a day.
constexpr uint32_t kTicksPerDay = 1573040;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint32_t Ticks() = 0;
};

class Speaker {
 public:
  virtual ~Speaker() = default;
  // Plays a square-wave tone and returns when it has sounded.
  virtual void Tone(double hz, int milliseconds) = 0;
};

// Lines written while the display is in text mode.
class TextScreen {
 public:
  virtual ~TextScreen() = default;
  virtual void Write(std::string_view bytes) = 0;
  virtual void Clear() = 0;
};

class Printer {
 public:
  // Run-time error numbers of printer failures.
  enum Failure : int {
    kDeviceTimeout = 24,
    kDeviceFault = 25,
    kOutOfPaper = 27,
    kDeviceIoError = 57,
    kDeviceUnavailable = 68,
    kPermissionDenied = 70,
  };
  virtual ~Printer() = default;
  // Sends every byte to the printer target, opened for this call.
  // Returns 0, or the Failure that kept the bytes from arriving. Throws
  // PrinterAbandoned or Interrupted when the wait for the target ends so.
  virtual int Write(std::span<const uint8_t> bytes) = 0;
};

// What ended a wait for the printer that the user gave up: the dialog's
// Cancel pressed (a click, or Space or Enter while it has the focus), Esc,
// the window closed, or the connection to its display lost.
enum class WaitEnd { kCancel, kEsc, kClosed, kDisplayLost };

// The machine's side of a printer's wait: while the target takes the bytes,
// the printer calls ServeWhilePrinting between short waits of its own, so
// that a window stays served. The kernel never sees it.
class PrinterWaiter {
 public:
  virtual ~PrinterWaiter() = default;
  // Handles the machine's pending events (repaints, and after a while a
  // sign that the program waits for the printer); waited_ms: since the
  // write began. False when the user gave up on the printer (GivenUpBy
  // tells how): the printer gives up.
  virtual bool ServeWhilePrinting(int waited_ms) = 0;
  virtual WaitEnd GivenUpBy() const { return WaitEnd::kClosed; }
  // What the printer reports while it is waited for ("media-empty", "off
  // line"); empty when it reports nothing.
  virtual void PrinterReports(std::string_view) {}
  // The wait is over.
  virtual void PrintingDone() = 0;
  // The bytes did not arrive: the reason the user reads on standard error,
  // shortly ("error 68: cannot open /dev/lp0: ..."), for a window to show.
  virtual void PrintingFailed(std::string_view) {}
};

class Environment {
 public:
  virtual ~Environment() = default;
  // The variable's value, empty when it is not set.
  virtual std::string Get(std::string_view name) = 0;
};

// Everything the kernel reaches of the machine.
struct Platform {
  Display& display;
  PointerDevice& pointer;
  KeyboardDevice& keyboard;
  Clock& clock;
  Speaker& speaker;
  TextScreen& text;
  Printer& printer;
  FileSystem& files;
  Environment& environment;
  MemoryTiers& memory;
};

// A run ends at a read: the user closed the window.
struct QuitRequested {};
// A headless run ends at a read: the script is used up.
struct ScriptExhausted {};
// A run ends: termination signal `number` arrived.
struct Interrupted {
  int number;
};
// A run ends at a read: the connection to the display was lost, or the
// display could not serve the window; the machine has said so on standard
// error.
struct DisplayLost {};
// A run ends while the printer waits: the user gave up on it (closed the
// window, or gave up and then did not retry); the printer has said so on
// standard error.
struct PrinterAbandoned {};

}  // namespace platform
