/*
 * Supplies the control tests with script steps, picture and icon files built in memory, plain
 * windows and pixel checks. A step from Frames::Capture writes the page to a PNG when the script
 * reaches it, and Frames::Pixel reads that file afterwards. Live and Page wrap the frame buffer
 * and such a page in the same PixelReader, so TextDifference works on both. The comparisons return
 * an empty string on a match and otherwise describe the first pixel that differs, which a failed
 * EXPECT_EQ then prints.
 */
#include "tests/controls/ControlTestSupport.h"

#include <sstream>

#include "tests/platform/PngReading.h"

namespace controls_test {

hl::Step Frames::Capture(const std::string& name) const {
  hl::Step s;
  s.kind = hl::Step::Kind::kFramebuffer;
  s.file = (directory_.path() / (name + ".png")).string();
  return s;
}

int Frames::Pixel(const std::string& name, int x, int y) const {
  // A page is decoded on first use and kept. A failed read is not kept, so asking before the step
  // has run does no lasting harm; a page captured again under a name already read is not seen.
  auto it = pages_.find(name);
  if (it == pages_.end()) {
    const platform_tests::PalettePng png = platform_tests::ReadPalettePng(Capture(name).file);
    if (!png.ok || png.width != platform::kScreenWidth) return -1;
    it = pages_.emplace(name, png.indices).first;
  }
  // x needs its own check, because an x past the right edge would otherwise give the index of a
  // pixel in the next row. A y that is too large is caught by the size test below.
  if (x < 0 || x >= platform::kScreenWidth || y < 0) return -1;
  const std::size_t at = static_cast<std::size_t>(y) * platform::kScreenWidth + static_cast<std::size_t>(x);
  return at < it->second.size() ? it->second[at] : -1;
}

PixelReader Live(TestKernel& t) {
  return [&t](int x, int y) { return t.Pixel(x, y); };
}

PixelReader Page(const Frames& frames, const std::string& name) {
  // The name is copied, so a temporary will do, but frames is held by reference and must outlive
  // the reader.
  return [&frames, name](int x, int y) { return frames.Pixel(name, x, y); };
}

std::string TextDifference(const PixelReader& pixel, int x, int y, std::string_view text, int font,
                           int foreground, int background) {
  const uint8_t* glyphs = vexo::kBuiltinFont8x16;
  int height = 16;
  if (font == 1) {
    glyphs = vexo::kBuiltinFont8x14;
    height = 14;
  } else if (font == 4) {
    glyphs = vexo::kBuiltinFont8x8;
    height = 8;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The cast keeps characters above 7F from giving a negative offset: DB is glyph 219, at byte
    // 3504 of the 16-row set.
    const uint8_t* glyph = glyphs + static_cast<uint8_t>(text[i]) * height;
    for (int row = 0; row < height; ++row) {
      for (int bit = 0; bit < 8; ++bit) {
        // Bit 7 is the leftmost pixel of a glyph row.
        const bool set = (glyph[row] & (0x80 >> bit)) != 0;
        const int px = x + static_cast<int>(i) * 8 + bit, py = y + row;
        const int want = set ? foreground : background;
        const int got = pixel(px, py);
        if (got != want) {
          std::ostringstream out;
          out << "character " << i << " ('" << text[i] << "') at (" << px << ", " << py << "): colour " << got
              << ", expected " << want;
          return out.str();
        }
      }
    }
  }
  return "";
}

std::string PageDifference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
  if (got.size() != want.size()) return "pages of different sizes";
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (got[i] != want[i]) {
      std::ostringstream out;
      // The index is turned back into a position: on a page 640 wide, 641 is (1, 1). The braces
      // below widen the bytes to int, which would otherwise print as characters.
      out << "(" << i % platform::kScreenWidth << ", " << i / platform::kScreenWidth << "): colour "
          << int{got[i]} << ", expected " << int{want[i]};
      return out.str();
    }
  }
  return "";
}

void OpenPlainWindow(TestKernel& t, int left, int top, int right, int bottom, int32_t colour,
                     const std::string& title) {
  // The request belongs to the kernel, so fields not set here keep what they already hold.
  vexo::WindowRequest& w = t.k.windows.request;
  w.WinLeft = static_cast<int16_t>(left);
  w.WinTop = static_cast<int16_t>(top);
  w.WinRight = static_cast<int16_t>(right);
  w.WinBottom = static_cast<int16_t>(bottom);
  w.WinColr = colour;
  w.WinTitle = title;
  vexo::OpenWindow(t.k);
}

namespace {

// Writes the low byte first: 100 becomes 64 00 in hex.
void PutWord(std::string& out, int value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void PutLong(std::string& out, long value) {
  PutWord(out, static_cast<int>(value & 0xFFFF));
  PutWord(out, static_cast<int>((value >> 16) & 0xFFFF));
}

}  // namespace

std::string QxihFile(int width, int height, int colour) {
  // Bytes for one row of one plane, rounded up: a width of 12 takes 2.
  const int slice = (width + 7) / 8;
  std::string block;
  PutWord(block, width);
  PutWord(block, height);
  for (int row = 0; row < height; ++row) {
    for (int plane = 0; plane < 4; ++plane) {
      // Each row holds its four planes in turn, and plane n carries bit n of the colour. Colour 5
      // fills planes 0 and 2 with ones and leaves 1 and 3 zero.
      block.append(static_cast<std::size_t>(slice), (colour >> plane) & 1 ? '\xFF' : '\0');
    }
  }
  if (block.size() % 2) block.push_back('\0');
  std::string out = "qxIH";
  PutWord(out, 100);
  PutWord(out, 2);
  PutWord(out, 0);
  PutWord(out, width);
  PutWord(out, height);
  // The length counts 16-bit words: an 8 x 2 picture has 4 + 8 = 12 bytes and is written as 6.
  PutWord(out, static_cast<int>(block.size() / 2));
  out.append(16, '\0');
  return out + block;
}

std::string IconFile(int colour) {
  constexpr int kSide = 32;
  std::string out;
  PutWord(out, 0);
  PutWord(out, 1);
  PutWord(out, 1);
  out.push_back(static_cast<char>(kSide));
  out.push_back(static_cast<char>(kSide));
  out.push_back(16);
  out.push_back(0);
  PutWord(out, 1);
  PutWord(out, 4);
  // Four bits a pixel give 512 bytes of colour, one bit a pixel gives 128 of mask; with header and
  // palette the image is 744 bytes long.
  const long colour_rows = kSide * kSide / 2, mask_rows = kSide * kSide / 8;
  PutLong(out, 40 + 64 + colour_rows + mask_rows);
  // The image starts after the 6-byte directory header and its single 16-byte entry.
  PutLong(out, 22);
  // Bitmap information header: only the bit count is read.
  std::string info(40, '\0');
  info[0] = 40;
  info[14] = 4;
  out += info;
  out.append(64, '\0');
  // One byte holds two pixels, so the colour fills both halves: 4 becomes 44 in hex.
  const char pair = static_cast<char>((colour << 4) | colour);
  out.append(static_cast<std::size_t>(colour_rows), pair);
  out.append(static_cast<std::size_t>(mask_rows), '\0');
  return out;
}

std::vector<hl::Step> Keys(std::string_view characters) {
  std::vector<hl::Step> out;
  for (char c : characters) out.push_back(testing_support::KeyChar(c));
  return out;
}

// The second argument is the key's scan code. Shift+Tab shares code 15 with Tab but arrives as an
// extended key, without a character.
hl::Step Tab() { return testing_support::Key('\t', 15); }
hl::Step ShiftTab() { return testing_support::ExtendedKey(15); }
hl::Step Esc() { return testing_support::Key(27, 1); }
hl::Step Enter() { return testing_support::Key('\r', 28); }
hl::Step Space() { return testing_support::Key(' ', 57); }

}  // namespace controls_test
