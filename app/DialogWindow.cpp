// The window of the dialog's look, which the chooser has too.
#include "app/Program.h"

namespace dmpsetup {

void OpenDialogLookWindow(vexo::Kernel& k, int16_t left, int16_t top, int16_t right, int16_t bottom,
                          std::string_view title) {
  vexo::WindowRequest& w = k.windows.request;
  w.WinLeft = left;
  w.WinTop = top;
  w.WinRight = right;
  w.WinBottom = bottom;
  w.WinFixed = -1;
  w.WinNoCloseBox = -1;
  w.WinBorderStyle = -1;
  w.WinColr = 7;
  w.WinClientStyle = 0;
  w.WinTitleAlign = 0;
  w.WinSpare4 = -1;
  w.WinSpare1 = 0;
  w.WinSpare2 = 0;
  w.WinSpare7 = 0;
  w.WinTitle = title;
  vexo::OpenWindow(k);
}

}  // namespace dmpsetup
