#include "kernel/Kernel.h"

namespace vexo {

namespace {

// The store keeps one level for every window number the table can hold
// above the desk-top.
constexpr int16_t kStoreLevels = 8;

void PushWindow(Kernel& k, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  WindowState& w = k.windows;
  const int16_t below = w.CurrentWindow;
  // Every slot of the table is taken: there is no number left to give out.
  if (below >= kWindowSlots - 1) return;
  // After a move the window below stays as it is: it was not redrawn active
  // when the moved window was popped either.
  if (w.WindowMoved == 0) ShowWindowActivation(k, below, false);
  w.CurrentWindow = static_cast<int16_t>(below + 1);
  w.table.SavedControls[below] = k.registry.CurrentControl;
  w.WindowMoved = 0;
  ScreenStore(k, left, top, right, bottom, kStoreLevels, 0);
}

void PopWindow(Kernel& k, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  WindowState& w = k.windows;
  ScreenStore(k, left, top, right, bottom, kStoreLevels, -1);
  IssueHotSpotCommand(k, kRemoveWindowHotSpots);
  if (w.CurrentWindow > 0) --w.CurrentWindow;
  IssueHotSpotCommand(k, kSelectWindow);
  k.registry.CurrentControl = w.table.SavedControls[w.CurrentWindow];
  if (w.WindowMoved == 0) ShowWindowActivation(k, w.CurrentWindow, true);
}

}  // namespace

int16_t StackWindow(Kernel& k, int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t& mode) {
  if (mode == 0) {
    PushWindow(k, left, top, right, bottom);
  } else if (mode == -1) {
    PopWindow(k, left, top, right, bottom);
  }
  mode = 0;
  return 0;
}

int16_t CloseWindow(Kernel& k) {
  WindowRequest& request = k.windows.request;
  int16_t pop = -1;
  StackWindow(k, request.WinLeft, request.WinTop, request.WinRight, request.WinBottom, pop);
  if (request.WinKeep == 0) request.WinTitleAlign = 0;
  return 0;
}

}  // namespace vexo
