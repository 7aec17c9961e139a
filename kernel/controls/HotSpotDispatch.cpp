// The hot-spot registry's dispatcher: bookkeeping of the 255-entry table,
// keyboard focus within the active window, and what a mouse press means
// (title bar, close box, a control, or outside the window).
//
// Sections: table lookups; the commands; mouse hit; the dispatcher.
#include <optional>

#include "kernel/Kernel.h"

namespace vexo {

namespace {

// ---------------------------------------------------------------------------
// Table lookups
// ---------------------------------------------------------------------------

bool IsFree(const HotSpot& spot) { return spot.left == 0 && spot.right == 0; }

bool HasEdges(const HotSpot& spot, const Registry& r) {
  return spot.left == r.HotSpotLeft && spot.top == r.HotSpotTop && spot.right == r.HotSpotRight &&
         spot.bottom == r.HotSpotBottom;
}

// The first entry of the current window with the request rectangle, or null.
HotSpot* FindMatching(Kernel& k) {
  Registry& r = k.registry;
  for (int i = 1; i <= kHotSpots; ++i) {
    HotSpot& spot = r.HotSpotTable[i];
    if (spot.window == k.windows.CurrentWindow && HasEdges(spot, r)) return &spot;
  }
  return nullptr;
}

// -2, -4 and -5 work on the whole table until a window has selected its run.
void WidenUnselectedRange(Registry& r) {
  if (r.RangeFirst == 0 && r.RangeLast == 0) {
    r.RangeFirst = 1;
    r.RangeLast = kHotSpots;
  }
}

bool Contains(const HotSpot& spot, int x, int y) {
  return spot.left < x && x < spot.right && spot.top < y && y < spot.bottom;
}

// ---------------------------------------------------------------------------
// The commands
// ---------------------------------------------------------------------------

void RegisterHotSpot(Kernel& k) {
  Registry& r = k.registry;
  if (!r.table_exists) {
    r.HotSpotTable = {};
    r.table_exists = true;
    r.CurrentControl = 1;
  }
  // A free entry is taken as soon as it is met, so a duplicate lying after
  // a free entry is not recognised.
  for (int i = 1; i <= kHotSpots; ++i) {
    HotSpot& spot = r.HotSpotTable[i];
    if (spot.window == k.windows.CurrentWindow && HasEdges(spot, r)) break;
    if (IsFree(spot)) {
      spot = HotSpot{r.HotSpotLeft,           r.HotSpotTop,
                     r.HotSpotRight,          r.HotSpotBottom,
                     k.windows.CurrentWindow, static_cast<int16_t>(i),
                     r.HotSpotEnabled,        r.HotSpotTabStop};
      r.NewLeft = r.NewTop = r.NewRight = r.NewBottom = 0;
      r.HotSpotEnabled = -1;
      r.HotSpotTabStop = -1;
      r.HotSpotIndex = static_cast<int16_t>(i);
      break;
    }
  }
  r.HotSpotCommand = 0;
}

int16_t RemoveWindowHotSpots(Kernel& k) {
  int16_t x, y, buttons;
  ReadMouse(k, x, y, buttons);
  for (int i = 1; i <= kHotSpots; ++i) {
    HotSpot& spot = k.registry.HotSpotTable[i];
    if (spot.window == k.windows.CurrentWindow) spot = HotSpot{};
  }
  return -2;
}

// Moves CurrentControl by `step` (+1 or -1) to the next control that takes
// the focus by Tab, wrapping within the window's run; unchanged when there
// is none.
void MoveFocus(Kernel& k, int step) {
  Registry& r = k.registry;
  WidenUnselectedRange(r);
  for (int i = r.RangeFirst; i <= r.RangeLast; ++i) {
    if (r.HotSpotTable[i].window == k.windows.CurrentWindow) {
      r.search_base = static_cast<int16_t>(i - 1);
      break;
    }
  }
  const int lowest = r.RangeFirst - r.RangeBase;
  const int highest = r.RangeLast - r.RangeBase;
  const int16_t before = r.CurrentControl;
  // One more step than the run is long also covers a start just outside it
  // (0 after a move, -1 after a close).
  for (int steps = r.RangeLast - r.RangeFirst + 2; steps > 0; --steps) {
    int control = r.CurrentControl + step;
    if (control > highest) control = lowest;
    if (control < lowest) control = highest;
    r.CurrentControl = static_cast<int16_t>(control);
    // The search base comes from the table while the range may have been
    // widened without a base, so the index can fall outside the table.
    const int index = control + r.search_base;
    if (index < 1 || index > kHotSpots) continue;
    const HotSpot& spot = r.HotSpotTable[index];
    if (spot.enabled == -1 && spot.tab_stop == -1) return;
  }
  r.CurrentControl = before;
}

void SelectWindow(Kernel& k) {
  Registry& r = k.registry;
  r.RangeFirst = r.RangeLast = r.RangeBase = 0;
  for (int i = 1; i <= kHotSpots; ++i) {
    const bool owned = r.HotSpotTable[i].window == k.windows.CurrentWindow;
    if (r.RangeFirst == 0) {
      if (owned) {
        r.RangeFirst = static_cast<int16_t>(i);
        r.RangeBase = static_cast<int16_t>(i - 1);
      }
    } else if (!owned) {
      r.RangeLast = static_cast<int16_t>(i - 1);
      return;
    }
  }
  if (r.RangeFirst != 0) r.RangeLast = kHotSpots;
}

void RegisterWindow(Kernel& k) {
  const Registry& r = k.registry;
  WindowState& w = k.windows;
  WindowTable& t = w.table;
  const int n = w.CurrentWindow;
  t.WinLefts[n] = r.HotSpotLeft;
  t.WinTops[n] = r.HotSpotTop;
  t.WinRights[n] = r.HotSpotRight;
  t.WinBottoms[n] = r.HotSpotBottom;
  t.WinFixedFlags[n] = w.NewWinFixed;
  t.WinNoCloseBoxFlags[n] = w.NewWinNoCloseBox;
  t.WinNoTitleBarFlags[n] = w.NewWinNoTitleBar;
  t.WinBorderStyles[n] = w.NewWinBorderStyle;
  t.WinTitleAligns[n] = w.request.WinTitleAlign;
}

int16_t SetEnabled(Kernel& k, int16_t enabled) {
  HotSpot* spot = FindMatching(k);
  if (!spot) return 0;
  spot->enabled = enabled;
  return -2;
}

void UpdateHotSpot(Kernel& k) {
  Registry& r = k.registry;
  if (HotSpot* spot = FindMatching(k)) {
    spot->left = r.NewLeft;
    spot->top = r.NewTop;
    spot->right = r.NewRight;
    spot->bottom = r.NewBottom;
    spot->enabled = r.HotSpotEnabled;
    spot->tab_stop = r.HotSpotTabStop;
  }
  r.HotSpotCommand = 0;
}

void JumpToControl(Kernel& k) {
  int16_t& jump_to = k.controls.request.JumpTo;
  if (jump_to < 1) jump_to = 1;
  k.registry.CurrentControl = jump_to;
  k.registry.HotSpotCommand = 0;
}

// The window number comes back in HotSpotCommand, so the command variable
// must be set again before the next call.
int16_t QueryHotSpot(Registry& r) {
  if (r.HotSpotIndex < 1 || r.HotSpotIndex > kHotSpots) return 0;
  const HotSpot& spot = r.HotSpotTable[r.HotSpotIndex];
  r.HotSpotLeft = spot.left;
  r.HotSpotTop = spot.top;
  r.HotSpotRight = spot.right;
  r.HotSpotBottom = spot.bottom;
  r.NewLeft = r.NewTop = r.NewRight = r.NewBottom = 0;
  r.HotSpotCommand = spot.window;
  r.HotSpotEnabled = spot.enabled;
  r.HotSpotTabStop = spot.tab_stop;
  return -2;
}

// ---------------------------------------------------------------------------
// Mouse hit
// ---------------------------------------------------------------------------

int16_t RefuseWithSound(Kernel& k) {
  ErrorSound(k);
  WaitMouseRelease(k);
  return 0;
}

struct WindowBox {
  int16_t left, top, right, bottom;
};

bool InTitleZone(const Kernel& k, const WindowBox& w, int offset) {
  const int x = k.mouse.last_x, y = k.mouse.last_y;
  return w.left + k.registry.title_inset + offset < x && x < w.right - offset && w.top + offset + 2 < y &&
         y < w.top + offset + 20;
}

// Runs the drag and reports its rectangle; CurrentControl 0 tells the caller
// to reopen its window there.
int16_t DragFromTitleBar(Kernel& k, const WindowBox& w, bool only_when_moved) {
  Registry& r = k.registry;
  WindowBox moved = w;
  int32_t colour = 0;
  const int16_t result = DragWindow(k, moved.left, moved.top, moved.right, moved.bottom, colour);
  if (only_when_moved && result != 13) return 0;
  r.CurrentControl = 0;
  r.MovedLeft = moved.left;
  r.MovedTop = moved.top;
  r.MovedRight = moved.right;
  r.MovedBottom = moved.bottom;
  return -2;
}

// A press on the title bar: refused for a fixed window, else a drag. Returns
// nothing when the press is to be looked at further as a close-box press.
std::optional<int16_t> TitleBarPress(Kernel& k, const WindowBox& w, int offset) {
  const int n = k.windows.CurrentWindow;
  if (k.windows.table.WinFixedFlags[n] != 0) return RefuseWithSound(k);
  switch (k.settings.MoveSizeCheck) {
    case -1:
      // The drag starts once the button is let go over the title bar.
      for (;;) {
        int16_t x, y, buttons;
        ReadMouse(k, x, y, buttons);
        if (buttons == 0) return DragFromTitleBar(k, w, true);
        if (!InTitleZone(k, w, offset)) return std::nullopt;
      }
    case 0:
      return DragFromTitleBar(k, w, false);
    default:
      return std::nullopt;
  }
}

int16_t MouseHit(Kernel& k, int offset) {
  Registry& r = k.registry;
  const int n = k.windows.CurrentWindow;
  const WindowTable& t = k.windows.table;
  const WindowBox w{t.WinLefts[n], t.WinTops[n], t.WinRights[n], t.WinBottoms[n]};

  if (t.WinNoTitleBarFlags[n] == 0) {
    if (t.WinNoCloseBoxFlags[n] == 0) r.title_inset = 20;
    if (t.WinNoCloseBoxFlags[n] == -1) r.title_inset = 3;
    if (InTitleZone(k, w, offset)) {
      if (std::optional<int16_t> result = TitleBarPress(k, w, offset)) return *result;
    }
    const int border = k.settings.Borderwid;
    const int x = k.mouse.last_x, y = k.mouse.last_y;
    if (w.left + border < x && x < w.left + border + r.title_inset && w.top + border < y &&
        y < w.top + border + 20) {
      if (t.WinNoCloseBoxFlags[n] != 0) return RefuseWithSound(k);
      int16_t mode = 0;
      if (CloseBox(k, w.left, w.top, mode) != -2) return 0;
      r.CurrentControl = -1;
      return -2;
    }
  }

  WidenUnselectedRange(r);
  const int x = k.mouse.last_x, y = k.mouse.last_y;
  for (int i = r.RangeFirst; i <= r.RangeLast; ++i) {
    const HotSpot& spot = r.HotSpotTable[i];
    if (spot.window == n && (spot.enabled == -1 || spot.enabled == -2) && Contains(spot, x, y)) {
      r.CurrentControl = static_cast<int16_t>(spot.entry - r.RangeBase);
      return -2;
    }
  }

  // The first window has nothing below it worth protecting from a click.
  if (n > 1 && (x < w.left || x > w.right || y < w.top || y > w.bottom)) RefuseWithSound(k);
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// The dispatcher
// ---------------------------------------------------------------------------

int16_t HotSpotDispatch(Kernel& k) {
  Registry& r = k.registry;
  r.DispatchResult = 0;
  // The frame offset follows the request record, which every open resets.
  const int offset = k.windows.request.WinBorderStyle == 0 ? k.settings.Borderwid : 0;
  switch (r.HotSpotCommand) {
    case kRegisterHotSpot:
      RegisterHotSpot(k);
      break;
    case kMouseHit:
      r.DispatchResult = MouseHit(k, offset);
      break;
    case kRemoveWindowHotSpots:
      r.DispatchResult = RemoveWindowHotSpots(k);
      break;
    case kFocusNext:
      MoveFocus(k, 1);
      break;
    case kFocusPrevious:
      MoveFocus(k, -1);
      break;
    case kSelectWindow:
      SelectWindow(k);
      break;
    case kRegisterWindow:
      RegisterWindow(k);
      break;
    case kEnableHotSpot:
      r.DispatchResult = SetEnabled(k, -1);
      break;
    case kDisableHotSpot:
      r.DispatchResult = SetEnabled(k, 0);
      break;
    case kUpdateHotSpot:
      UpdateHotSpot(k);
      break;
    case kJumpToControl:
      JumpToControl(k);
      break;
    case kQueryHotSpot:
      r.DispatchResult = QueryHotSpot(r);
      break;
    default:
      break;
  }
  return r.DispatchResult;
}

}  // namespace vexo
