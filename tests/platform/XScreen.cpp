#include "tests/platform/XScreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>

namespace platform_tests {

namespace {

// A channel of a pixel by its mask, its bits moved to the top of a byte.
uint32_t Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask), bits = std::popcount(mask);
  const uint32_t value = static_cast<uint32_t>((pixel & mask) >> shift);
  return bits >= 8 ? value >> (bits - 8) : value << (8 - bits);
}

uint32_t KeptBits(unsigned long mask) { return Channel(mask, mask); }

}  // namespace

ScreenArea ReadScreen(const std::string& display, int x, int y, int width, int height) {
  ScreenArea area;
  ::Display* x_display = XOpenDisplay(display.c_str());
  if (!x_display) return area;
  XImage* image = XGetImage(x_display, DefaultRootWindow(x_display), x, y, width, height, AllPlanes, ZPixmap);
  if (image) {
    area.width = width;
    area.height = height;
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

}  // namespace platform_tests
