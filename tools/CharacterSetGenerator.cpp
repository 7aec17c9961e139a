// Writes the C++ source of the three built-in code page 437 character sets
// (8 x 8, 8 x 14, 8 x 16) from the console fonts of Debian's console-data.
//
//   character-set-generator FONT_DIR OUTPUT.cpp
//
// The 8 x 16 set is default8x16.psf.gz, whose Unicode table places its
// glyphs in code page 437 order. The 8 x 14 and 8 x 8 sets come from the
// code page 865 fonts, which differ from 437 only at 9B, 9D and AF; those
// three glyphs are taken from the ISO 8859-1 fonts of the same design by
// their Unicode table. The result is checked against the ISO fonts: every
// code page 437 character those fonts hold must have the same glyph.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct PsfFont {
  int glyph_count = 0;
  int height = 0;
  std::vector<uint8_t> glyphs;                 // glyph_count * height bytes, one byte a row
  std::vector<std::vector<uint32_t>> unicode;  // per glyph; empty without a table
};

std::vector<uint8_t> ReadGzip(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file) throw std::runtime_error("cannot open " + path);
  std::vector<uint8_t> bytes;
  uint8_t chunk[8192];
  int got;
  while ((got = gzread(file, chunk, sizeof chunk)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  const bool failed = got < 0;
  gzclose(file);
  if (failed) throw std::runtime_error("cannot read " + path);
  return bytes;
}

uint32_t Little16(const std::vector<uint8_t>& b, size_t at) { return b.at(at) | b.at(at + 1) << 8; }
uint32_t Little32(const std::vector<uint8_t>& b, size_t at) {
  return Little16(b, at) | Little16(b, at + 2) << 16;
}

// Decodes one UTF-8 character of a PSF2 Unicode table.
uint32_t NextUtf8(const std::vector<uint8_t>& b, size_t& at) {
  const uint8_t lead = b.at(at++);
  int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  uint32_t code = more == 3 ? lead & 0x07 : more == 2 ? lead & 0x0F : more == 1 ? lead & 0x1F : lead;
  while (more-- > 0) code = code << 6 | (b.at(at++) & 0x3F);
  return code;
}

// PSF1: 36 04, mode, height; 256 or 512 glyphs; a 16-bit Unicode table
// (FFFF ends a glyph's entry, FFFE starts its sequences) when mode has bit 1 or 2.
// PSF2: 72 B5 4A 86, header of eight 32-bit words; a UTF-8 table (FF ends an
// entry, FE starts sequences) when flag bit 0 is set.
PsfFont ReadPsf(const std::string& path) {
  const std::vector<uint8_t> b = ReadGzip(path);
  PsfFont font;
  size_t table = 0;
  bool has_table = false;
  bool psf2 = false;
  if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) {
    font.glyph_count = b[2] & 1 ? 512 : 256;
    font.height = b[3];
    has_table = (b[2] & 0x06) != 0;
    font.glyphs.assign(b.begin() + 4, b.begin() + 4 + font.glyph_count * font.height);
    table = 4 + static_cast<size_t>(font.glyph_count) * font.height;
  } else if (b.size() >= 32 && Little32(b, 0) == 0x864AB572) {
    psf2 = true;
    const uint32_t header_size = Little32(b, 8);
    has_table = (Little32(b, 12) & 1) != 0;
    font.glyph_count = static_cast<int>(Little32(b, 16));
    const uint32_t bytes_per_glyph = Little32(b, 20);
    font.height = static_cast<int>(Little32(b, 24));
    if (Little32(b, 28) != 8 || bytes_per_glyph != static_cast<uint32_t>(font.height))
      throw std::runtime_error(path + ": not an 8-pixel-wide font");
    const size_t end = header_size + static_cast<size_t>(font.glyph_count) * bytes_per_glyph;
    if (end > b.size()) throw std::runtime_error(path + ": truncated");
    font.glyphs.assign(b.begin() + header_size, b.begin() + end);
    table = end;
  } else {
    throw std::runtime_error(path + ": not a PSF font");
  }
  if (font.glyphs.size() != static_cast<size_t>(font.glyph_count) * font.height)
    throw std::runtime_error(path + ": truncated");
  if (!has_table) return font;

  font.unicode.resize(font.glyph_count);
  size_t at = table;
  for (auto& entry : font.unicode) {
    bool in_sequence = false;  // a sequence (combining characters) names no single character
    for (;;) {
      uint32_t code;
      if (psf2) {
        const uint8_t byte = b.at(at);
        if (byte == 0xFF) {
          ++at;
          break;
        }
        if (byte == 0xFE) {
          ++at;
          in_sequence = true;
          continue;
        }
        code = NextUtf8(b, at);
      } else {
        code = Little16(b, at);
        at += 2;
        if (code == 0xFFFF) break;
        if (code == 0xFFFE) {
          in_sequence = true;
          continue;
        }
      }
      if (!in_sequence) entry.push_back(code);
    }
  }
  return font;
}

const uint8_t* GlyphOf(const PsfFont& font, int index) { return &font.glyphs[index * font.height]; }

// The glyph index of the first of these Unicode characters that the font's
// table names, or -1.
int IndexOf(const PsfFont& font, const std::vector<uint32_t>& characters) {
  for (uint32_t code : characters)
    for (int i = 0; i < static_cast<int>(font.unicode.size()); ++i)
      if (std::find(font.unicode[i].begin(), font.unicode[i].end(), code) != font.unicode[i].end()) return i;
  return -1;
}

void Require(bool condition, const std::string& message) {
  if (!condition) throw std::runtime_error(message);
}

// The Unicode characters of each code page 437 code, taken from the 8 x 16
// font's table once a few known places have shown that it is in 437 order.
std::vector<std::vector<uint32_t>> Cp437Characters(const PsfFont& font, const std::string& name) {
  Require(font.glyph_count >= 256 && font.unicode.size() >= 256, name + ": no Unicode table");
  const std::map<int, uint32_t> anchors = {{0x01, 0x263A}, {0x41, 'A'},    {0x80, 0x00C7},
                                           {0x9B, 0x00A2}, {0x9D, 0x00A5}, {0xAF, 0x00BB},
                                           {0xC9, 0x2554}, {0xE0, 0x03B1}, {0xFE, 0x25A0}};
  for (auto [code, character] : anchors) {
    const auto& entry = font.unicode[code];
    Require(std::find(entry.begin(), entry.end(), character) != entry.end(),
            name + ": glyphs are not in code page 437 order");
  }
  return {font.unicode.begin(), font.unicode.begin() + 256};
}

// A code page 865 font turned into code page 437 with glyphs of an ISO
// 8859-1 font of the same design and height.
std::vector<uint8_t> Cp437FromCp865(const PsfFont& cp865, const PsfFont& iso,
                                    const std::vector<std::vector<uint32_t>>& cp437,
                                    const std::string& name) {
  Require(cp865.glyph_count >= 256 && iso.height == cp865.height, name + ": fonts do not match");
  std::vector<uint8_t> set(cp865.glyphs.begin(), cp865.glyphs.begin() + 256 * cp865.height);
  for (int code : {0x9B, 0x9D, 0xAF}) {
    const int index = IndexOf(iso, cp437[code]);
    Require(index >= 0, name + ": the ISO font has no glyph for code " + std::to_string(code));
    std::copy_n(GlyphOf(iso, index), cp865.height, set.begin() + code * cp865.height);
  }
  int compared = 0;
  for (int code = 1; code < 256; ++code) {
    const int index = IndexOf(iso, cp437[code]);
    if (index < 0) continue;
    ++compared;
    Require(std::equal(GlyphOf(iso, index), GlyphOf(iso, index) + cp865.height,
                       set.begin() + code * cp865.height),
            name + ": glyph " + std::to_string(code) + " differs from the ISO font");
  }
  Require(compared >= 128, name + ": too few glyphs to check against the ISO font");
  return set;
}

void WriteSet(std::ofstream& out, const char* name, const std::vector<uint8_t>& set, int height) {
  out << "const uint8_t " << name << "[256 * " << height << "] = {\n";
  char hex[8];
  for (int code = 0; code < 256; ++code) {
    out << "   ";
    for (int row = 0; row < height; ++row) {
      std::snprintf(hex, sizeof hex, " 0x%02X,", set[code * height + row]);
      out << hex;
    }
    std::snprintf(hex, sizeof hex, "  // %02X", code);
    out << hex << "\n";
  }
  out << "};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FONT_DIR OUTPUT.cpp\n", argv[0]);
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  try {
    const PsfFont f16 = ReadPsf(dir + "default8x16.psf.gz");
    Require(f16.height == 16, "default8x16.psf.gz: not 16 rows high");
    const std::vector<std::vector<uint32_t>> cp437 = Cp437Characters(f16, "default8x16.psf.gz");
    const std::vector<uint8_t> set16(f16.glyphs.begin(), f16.glyphs.begin() + 256 * 16);
    const std::vector<uint8_t> set14 = Cp437FromCp865(ReadPsf(dir + "cp865-8x14.psf.gz"),
                                                      ReadPsf(dir + "iso01.f14.psf.gz"), cp437, "8 x 14");
    const std::vector<uint8_t> set8 =
        Cp437FromCp865(ReadPsf(dir + "cp865-8x8.psf.gz"), ReadPsf(dir + "iso01.f08.psf.gz"), cp437, "8 x 8");
    Require(set14.size() == 256 * 14 && set8.size() == 256 * 8, "unexpected set heights");

    std::ofstream out(argv[2], std::ios::binary);
    out << "// Generated by tools/CharacterSetGenerator.cpp from Debian's console-data\n"
           "// fonts (GPL-2.0). Do not edit.\n"
           "#include \"kernel/startup/Startup.h\"\n\n"
           "namespace vexo {\n\n";
    WriteSet(out, "kBuiltinFont8x8", set8, 8);
    WriteSet(out, "kBuiltinFont8x14", set14, 14);
    WriteSet(out, "kBuiltinFont8x16", set16, 16);
    out << "}  // namespace vexo\n";
    if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}
