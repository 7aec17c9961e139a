/*
 * Looks at an X display from outside the program that draws on it, and acts on it in small ways:
 * resizing windows and moving the pointer. Each connection is opened by display name and closed
 * before the function that opened it returns, so calls pass on only values and window ids. A
 * display that can't be opened gives an empty, zero or false result. The typed property readers
 * all decode what one private lookup returns. The X error handler belongs to the whole process, so
 * code that swaps it must flush its errors before putting the old one back.
 */
#include "tests/platform/XScreen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>

namespace platform_tests {

namespace {

// A channel of a pixel by its mask, its bits moved to the top of a byte.
uint32_t Channel(unsigned long pixel, unsigned long mask) {
  // Counting the trailing zeros of 0 gives the type's full width, and shifting by that is
  // undefined.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask), bits = std::popcount(mask);
  const uint32_t value = static_cast<uint32_t>((pixel & mask) >> shift);
  // A 5-bit channel at its fullest, 31, becomes 31 << 3 = 248; a 10-bit one loses its two lowest
  // bits, 1023 >> 2 = 255.
  return bits >= 8 ? value >> (bits - 8) : value << (8 - bits);
}

// With the mask as its own pixel every bit of the channel is set, so the result marks the bits
// that survive: 0xFF for 8 bits, 0xF8 for 5.
uint32_t KeptBits(unsigned long mask) { return Channel(mask, mask); }

// A window property's items, or nothing when it has none of that type and
// format.
std::vector<unsigned char> Property(const std::string& display, unsigned long window, const char* name,
                                    const char* type, int want_format, unsigned long& items) {
  std::vector<unsigned char> bytes;
  // Callers index the bytes by this count, so it must be 0 on every path that returns none.
  items = 0;
  ::Display* x_display = XOpenDisplay(display.c_str());
  if (!x_display) return bytes;
  // The window may have gone (a window manager's stale check window).
  auto* const previous = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
  Atom actual;
  int format = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // The length is in 32-bit units, so one request covers 4 MiB. A property of another type comes
  // back with no items, which is why the actual type needs no check.
  if (XGetWindowProperty(x_display, window, XInternAtom(x_display, name, False), 0, 1 << 20, False,
                         XInternAtom(x_display, type, False), &actual, &format, &items, &after,
                         &data) == Success &&
      data && format == want_format) {
    // Xlib hands 32-bit items over as longs.
    const size_t size = format == 32 ? sizeof(long) : static_cast<size_t>(format / 8);
    // Four 32-bit items take 32 bytes where long has 8.
    bytes.assign(data, data + items * size);
  } else {
    // A property of the right type but another format leaves a count here with no bytes copied.
    items = 0;
  }
  if (data) XFree(data);
  // Brings in any error still on its way while the silent handler is set; Xlib's default handler
  // would end the process.
  XSync(x_display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(x_display);
  return bytes;
}

}  // namespace

ScreenArea ReadScreen(const std::string& display, int x, int y, int width, int height) {
  ScreenArea area;
  ::Display* x_display = XOpenDisplay(display.c_str());
  if (!x_display) return area;
  XImage* image = XGetImage(x_display, DefaultRootWindow(x_display), x, y, width, height, AllPlanes, ZPixmap);
  if (image) {
    area.width = width;
    area.height = height;
    // The bits of 0xRRGGBB this display can hold: 0xFFFFFF at 8 bits a channel, 0xF8FCF8 at 5-6-5.
    // Expected colours are masked with it before they are compared.
    area.kept =
        KeptBits(image->red_mask) << 16 | KeptBits(image->green_mask) << 8 | KeptBits(image->blue_mask);
    area.colours.reserve(static_cast<size_t>(width) * height);
    for (int row = 0; row < height; ++row)
      for (int column = 0; column < width; ++column) {
        const unsigned long pixel = XGetPixel(image, column, row);
        area.colours.push_back(Channel(pixel, image->red_mask) << 16 |
                               Channel(pixel, image->green_mask) << 8 | Channel(pixel, image->blue_mask));
      }
    XDestroyImage(image);
  }
  XCloseDisplay(x_display);
  return area;
}

// True means that at least one viewable child of the root was sent the request, not that it now
// has that size: a window manager may change or refuse it.
bool ResizeShownWindows(const std::string& display, int width, int height) {
  ::Display* x_display = XOpenDisplay(display.c_str());
  if (!x_display) return false;
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  bool resized = false;
  if (XQueryTree(x_display, DefaultRootWindow(x_display), &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(x_display, children[i], &attributes) && attributes.map_state == IsViewable) {
        XResizeWindow(x_display, children[i], static_cast<unsigned>(width), static_cast<unsigned>(height));
        resized = true;
      }
    }
    XFree(children);
  }
  XSync(x_display, False);
  XCloseDisplay(x_display);
  return resized;
}

// Takes the first viewable child of the root, the lowest in stacking order. Under a window manager
// that reparents, that is a frame and not the program's own window.
std::optional<ShownWindow> FindShownWindow(const std::string& display) {
  ::Display* x_display = XOpenDisplay(display.c_str());
  if (!x_display) return std::nullopt;
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  std::optional<ShownWindow> found;
  if (XQueryTree(x_display, DefaultRootWindow(x_display), &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count && !found; ++i) {
      XWindowAttributes attributes;
      ::Window child = 0;
      int x = 0, y = 0;
      // The attributes give a position relative to the parent and outside the border; translating
      // 0, 0 gives the inside's corner on the root.
      if (XGetWindowAttributes(x_display, children[i], &attributes) && attributes.map_state == IsViewable &&
          XTranslateCoordinates(x_display, children[i], root, 0, 0, &x, &y, &child))
        found = ShownWindow{children[i], x, y, attributes.width, attributes.height};
    }
    XFree(children);
  }
  XCloseDisplay(x_display);
  return found;
}

namespace {

// Searches depth first, a window before its children, because window managers put a program's
// window inside frames of their own. The title need only contain the text, and the window need not
// be viewable.
std::optional<ShownWindow> FindTitledBelow(::Display* x_display, ::Window window, const std::string& title) {
  char* name = nullptr;
  if (XFetchName(x_display, window, &name) && name) {
    const bool match = std::string(name).find(title) != std::string::npos;
    XFree(name);
    XWindowAttributes attributes;
    ::Window child = 0;
    int x = 0, y = 0;
    // A borderless window at 1, 20 inside a borderless frame at 319, 259 is reported at 320, 279.
    // If it vanishes before this succeeds, the search goes on.
    if (match && XGetWindowAttributes(x_display, window, &attributes) &&
        XTranslateCoordinates(x_display, window, DefaultRootWindow(x_display), 0, 0, &x, &y, &child))
      return ShownWindow{window, x, y, attributes.width, attributes.height};
  }
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  std::optional<ShownWindow> found;
  if (XQueryTree(x_display, window, &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count && !found; ++i) found = FindTitledBelow(x_display, children[i], title);
    if (children) XFree(children);
  }
  return found;
}

}  // namespace

std::optional<ShownWindow> FindTitledWindow(const std::string& display, const std::string& title) {
  ::Display* x_display = XOpenDisplay(display.c_str());
  if (!x_display) return std::nullopt;
  // Windows come and go while the tree is walked.
  auto* const previous = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
  std::optional<ShownWindow> found = FindTitledBelow(x_display, DefaultRootWindow(x_display), title);
  XSync(x_display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(x_display);
  return found;
}

// The id is the server's, so it stays valid after this connection closes; 0 means the display
// could not be opened.
unsigned long RootWindowOf(const std::string& display) {
  ::Display* x_display = XOpenDisplay(display.c_str());
  if (!x_display) return 0;
  const ::Window root = DefaultRootWindow(x_display);
  XCloseDisplay(x_display);
  return root;
}

bool HasWindowManager(const std::string& display) {
  const unsigned long check = WindowProperty(display, RootWindowOf(display), "_NET_SUPPORTING_WM_CHECK");
  // The check window must name itself too. An id left on the root by a manager that has ended
  // fails here, as its window is gone and reads as 0.
  return check != 0 && WindowProperty(display, check, "_NET_SUPPORTING_WM_CHECK") == check;
}

void WarpPointer(const std::string& display, int x, int y) {
  ::Display* x_display = XOpenDisplay(display.c_str());
  if (!x_display) return;
  // With no source window the move is unconditional, and x and y count from the root's corner.
  XWarpPointer(x_display, None, DefaultRootWindow(x_display), 0, 0, 0, 0, x, y);
  XSync(x_display, False);
  XCloseDisplay(x_display);
}

std::string Utf8Property(const std::string& display, unsigned long window, const char* name) {
  unsigned long items = 0;
  const std::vector<unsigned char> bytes = Property(display, window, name, "UTF8_STRING", 8, items);
  return {bytes.begin(), bytes.end()};
}

unsigned long WindowProperty(const std::string& display, unsigned long window, const char* name) {
  unsigned long items = 0;
  const std::vector<unsigned char> bytes = Property(display, window, name, "WINDOW", 32, items);
  // No window has the id 0, so it can stand for a property that is missing or doesn't hold exactly
  // one window.
  return items == 1 ? *reinterpret_cast<const unsigned long*>(bytes.data()) : 0;
}

std::vector<std::string> AtomProperty(const std::string& display, unsigned long window, const char* name) {
  unsigned long items = 0;
  const std::vector<unsigned char> bytes = Property(display, window, name, "ATOM", 32, items);
  std::vector<std::string> names;
  ::Display* x_display = items ? XOpenDisplay(display.c_str()) : nullptr;
  if (!x_display) return names;
  const auto* atoms = reinterpret_cast<const unsigned long*>(bytes.data());
  for (unsigned long i = 0; i < items; ++i) {
    char* atom_name = XGetAtomName(x_display, atoms[i]);
    if (atom_name) {
      names.emplace_back(atom_name);
      XFree(atom_name);
    }
  }
  XCloseDisplay(x_display);
  return names;
}

std::vector<uint32_t> CardinalProperty(const std::string& display, unsigned long window, const char* name) {
  unsigned long items = 0;
  const std::vector<unsigned char> bytes = Property(display, window, name, "CARDINAL", 32, items);
  std::vector<uint32_t> values;
  const auto* longs = reinterpret_cast<const unsigned long*>(bytes.data());
  // Each value fills only the low 32 bits of its long, so the cast loses nothing. A missing
  // property gives an empty list.
  for (unsigned long i = 0; i < items; ++i) values.push_back(static_cast<uint32_t>(longs[i]));
  return values;
}

}  // namespace platform_tests
