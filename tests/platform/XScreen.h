// What an X display shows, read back with XGetImage, without Xlib's macros
// in the tests that include it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform_tests {

// An area of the screen as 0xRRGGBB colours, each channel's bits at the top
// of its byte; `kept` masks the bits the display's depth keeps (0xFFFFFF at
// 24 bits, 0xF8FCF8 at 16), to compare expected colours with.
struct ScreenArea {
  int width = 0, height = 0;
  std::vector<uint32_t> colours;
  uint32_t kept = 0;
  uint32_t At(int x, int y) const { return colours[static_cast<size_t>(y) * width + x]; }
};

// The area at (x, y) of the root window; empty when it cannot be read.
ScreenArea ReadScreen(const std::string& display, int x, int y, int width, int height);

// Resizes every top-level window shown on the display, as a window manager
// may, whatever size the window asked for; false when there is none.
bool ResizeShownWindows(const std::string& display, int width, int height);

// The first top-level window shown on the display, where it is on the
// screen and its size.
struct ShownWindow {
  unsigned long id = 0;
  int x = 0, y = 0, width = 0, height = 0;
};
std::optional<ShownWindow> FindShownWindow(const std::string& display);

// The window whose title holds `title`, found anywhere below the root (a
// window manager puts it in a frame of its own): where its inside is on the
// screen and its size.
std::optional<ShownWindow> FindTitledWindow(const std::string& display, const std::string& title);

// The root window, and whether a window manager that follows the desktop
// conventions runs (it names a check window on the root that names itself).
unsigned long RootWindowOf(const std::string& display);
bool HasWindowManager(const std::string& display);

// Moves the X pointer to (x, y) of the screen.
void WarpPointer(const std::string& display, int x, int y);

// A window's UTF-8 text property, and a property of 32-bit cardinals.
std::string Utf8Property(const std::string& display, unsigned long window, const char* name);
std::vector<uint32_t> CardinalProperty(const std::string& display, unsigned long window, const char* name);
// The names of the atoms a property lists (_NET_WM_STATE).
std::vector<std::string> AtomProperty(const std::string& display, unsigned long window, const char* name);
// A property that names a window; 0 when there is none.
unsigned long WindowProperty(const std::string& display, unsigned long window, const char* name);

}  // namespace platform_tests
