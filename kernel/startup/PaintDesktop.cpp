/*
 * Paints the desktop with a PCX picture or, when no file matches the name, with a plain colour. A
 * missing picture is reported and still gives 0, while an unreadable one gives kBadFileMode and no
 * fill.
 */
#include <algorithm>

#include "kernel/Kernel.h"

namespace vexo {

namespace {

constexpr int kTallestDesktop = 480;
constexpr std::string_view kWithoutPicture = "no desk-top picture is shown";

}  // namespace

int16_t PaintDesktop(Kernel& k, std::string name) {
  if (FileExists(k, name) != 0) {
    HideMouse(k);
    std::string header(kPcxHeaderBufferBytes, '\0');
    const bool readable = ReadPcxHeader(k, name, header) == -1;
    const PcxReader& pcx = k.graphics.pcx;
    const auto width_less_1 = static_cast<int16_t>(pcx.xmax - pcx.xmin);
    const auto height_less_1 = static_cast<int16_t>(std::min(pcx.ymax - pcx.ymin, kTallestDesktop));
    if (readable) DecodePcx(k, 0, 1, width_less_1, height_less_1, 0);
    // Shown again before the branch, so both outcomes undo the HideMouse above.
    ShowMouse(k);
    if (readable) return 0;
    ReportUnshownPicture(k, name, kBadFileMode, kWithoutPicture);
    return kBadFileMode;
  }
  // A blank name means no picture was asked for, so it goes unreported.
  if (!TrimText(name).empty()) ReportUnshownPicture(k, name, kFileNotFound, kWithoutPicture);
  if (k.settings.DeskTopcolr != -1) {
    FillBox(k, 0, 0, k.settings.ScreenMaxX, k.settings.ScreenMaxY, k.settings.DeskTopcolr);
  }
  return 0;
}

}  // namespace vexo
