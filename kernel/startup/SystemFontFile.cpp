#include "kernel/Kernel.h"

namespace vexo {

int16_t LoadSystemFont(Kernel& k, std::string directory) {
  Settings& s = k.settings;
  s.FontLoaded = 0;
  std::string name = TrimText(directory);
  name += name.ends_with('\\') ? "QXSYS.FNT" : "\\QXSYS.FNT";
  constexpr std::string_view kWithout = "the screen's own character sets are used";
  if (FileExists(k, name) == 0) {
    k.platform.files.ReportUnreadable(name, kWithout);
    return 0;
  }

  // The table keeps its size (and its storage) once loaded, so a kernel set
  // in force never points at freed memory. A short file leaves zeros.
  s.SystemFontTable.assign(kSystemFontBytes + 2, 0);
  const int16_t handle = OpenForReading(k, name);
  if (handle < 0) {
    k.platform.files.ReportUnreadable(name, kWithout);
    return 0;
  }
  ReadBlock(k, handle, std::span<uint8_t>(s.SystemFontTable.data(), kSystemFontBytes));
  CloseFile(k, handle);
  s.FontLoaded = -1;
  return 13;
}

}  // namespace vexo
