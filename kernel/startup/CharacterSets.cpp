#include "kernel/Kernel.h"

namespace vexo {

namespace {

// A glyph source: a built-in set (kBuiltin..., minus its height) or the
// offset of a kernel set in the system font table.
constexpr int kBuiltin8x16 = -16, kBuiltin8x14 = -14, kBuiltin8x8 = -8;

// Sets 1 to 6: the set that serves each with the font file loaded, and the
// built-in set of the same height that serves it without.
struct FontChoice {
  int16_t font_num;
  int source;
  int16_t fallback_num;
  int fallback_source;
};

constexpr FontChoice kFontChoices[6] = {
    {1, kBuiltin8x14, 1, kBuiltin8x14}, {2, 4096, 1, kBuiltin8x14}, {3, 7680, 1, kBuiltin8x14},
    {4, kBuiltin8x8, 4, kBuiltin8x8},   {5, 0, 4, kBuiltin8x8},     {6, 2048, 4, kBuiltin8x8},
};

int16_t HeightOfSource(int source) {
  if (source < 0) return static_cast<int16_t>(-source);
  return source < 4096 ? 8 : 14;
}

const uint8_t* GlyphsOfSource(const Kernel& k, int source) {
  switch (source) {
    case kBuiltin8x16:
      return kBuiltinFont8x16;
    case kBuiltin8x14:
      return kBuiltinFont8x14;
    case kBuiltin8x8:
      return kBuiltinFont8x8;
    default:
      return k.settings.SystemFontTable.data() + source;
  }
}

}  // namespace

int16_t SelectFont(Kernel& k, int16_t n) {
  HideMouse(k);
  Settings& s = k.settings;
  const bool loaded = s.FontLoaded == -1 && s.SystemFontTable.size() >= static_cast<size_t>(kSystemFontBytes);
  int16_t font_num;
  int source;
  if (n >= 1 && n <= 6) {
    const FontChoice& choice = kFontChoices[n - 1];
    font_num = loaded ? choice.font_num : choice.fallback_num;
    source = loaded ? choice.source : choice.fallback_source;
  } else if (s.ScreenMode == 12) {
    font_num = 0;
    source = kBuiltin8x16;
  } else {
    font_num = 1;
    source = kBuiltin8x14;
  }
  const int16_t height = HeightOfSource(source);
  s.FontNum = font_num;
  s.CharWidth = 8;
  s.CharHeight = height;
  s.UnderlineRow = height == 16 ? 13 : height == 14 ? 12 : 8;
  k.font.glyphs = GlyphsOfSource(k, source);
  k.font.height = height;
  ShowMouse(k);
  return 0;
}

}  // namespace vexo
