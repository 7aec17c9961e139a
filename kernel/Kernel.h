// The kernel: every record of the run in one object, over the platform.
// A test builds a fresh Kernel on the headless platform; nothing is global.
#pragma once

#include "kernel/Common.h"
#include "kernel/controls/Controls.h"
#include "kernel/graphics/Graphics.h"
#include "kernel/input/Input.h"
#include "kernel/startup/Startup.h"
#include "kernel/windows/Windows.h"
#include "platform/Platform.h"

namespace vexo {

struct Kernel {
  explicit Kernel(platform::Platform& machine) : platform(machine) {}
  ~Kernel() { RemoveStoreFiles(*this); }
  Kernel(const Kernel&) = delete;
  Kernel& operator=(const Kernel&) = delete;

  platform::Platform& platform;
  Settings settings;
  DisplayState display;
  CharacterSet font;
  ReadAhead read_ahead;
  GraphicsState graphics;
  MouseState mouse;
  KeyboardState keyboard;
  WindowState windows;
  ScreenStoreState store;
  MemoryServices memory;
  Registry registry;
  ControlState controls;
  // The pending run-time error number (0: none).
  int16_t ErrorNumber = 0;
};

}  // namespace vexo
