// QXSYS.FNT: two 8 x 8 sets, then two 8 x 14 sets. The first of each pair is
// the adapter's own set, the second a bold one made from it by widening
// every stroke one pixel to the right.
#include <stdexcept>

#include "kernel/startup/Startup.h"
#include "tools/data/DataFiles.h"

namespace data_tools {

namespace {

void AppendSet(picture_writers::Bytes& out, const uint8_t* glyphs, int bytes, bool bold) {
  for (int i = 0; i < bytes; ++i)
    out.push_back(bold ? static_cast<uint8_t>(glyphs[i] | glyphs[i] >> 1) : glyphs[i]);
}

}  // namespace

picture_writers::Bytes SystemFontFile() {
  picture_writers::Bytes out;
  AppendSet(out, vexo::kBuiltinFont8x8, 256 * 8, false);
  AppendSet(out, vexo::kBuiltinFont8x8, 256 * 8, true);
  AppendSet(out, vexo::kBuiltinFont8x14, 256 * 14, false);
  AppendSet(out, vexo::kBuiltinFont8x14, 256 * 14, true);
  if (out.size() != vexo::kSystemFontBytes) throw std::logic_error("font file size");
  return out;
}

}  // namespace data_tools
