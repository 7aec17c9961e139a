// GIF pictures of up to 16 colours: the first image of the file, LZW
// decoded, drawn row by row (in the four passes of an interlaced image) as
// colour indices into the frame buffer.
#include <memory>

#include "kernel/Kernel.h"
#include "kernel/graphics/PictureReaders.h"
#include "kernel/graphics/PixelRows.h"

namespace vexo {

namespace {

constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kImageSeparator = 0x2C;
constexpr int kMaxCodeBits = 12;
constexpr int kTableSize = 1 << kMaxCodeBits;

// Codes of variable width, packed from bit 0 up, read across the data
// sub-blocks of the image.
class CodeReader {
 public:
  explicit CodeReader(PictureFile& file) : file_(file) {}

  // True with the next code; false when the data or the file end first.
  bool Next(int width, int& code) {
    while (bits_ < width) {
      if (block_left_ == 0) {
        uint8_t length = 0;
        if (data_ended_ || !file_.ReadByte(length) || length == 0) {
          data_ended_ = true;
          return false;
        }
        block_left_ = length;
      }
      uint8_t byte = 0;
      if (!file_.ReadByte(byte)) return false;
      --block_left_;
      pending_ |= static_cast<uint32_t>(byte) << bits_;
      bits_ += 8;
    }
    code = static_cast<int>(pending_ & ((1u << width) - 1));
    pending_ >>= width;
    bits_ -= width;
    return true;
  }

 private:
  PictureFile& file_;
  int block_left_ = 0;
  bool data_ended_ = false;
  uint32_t pending_ = 0;
  int bits_ = 0;
};

// Which image row each decoded row is: in order, or in the four interlace
// passes (rows 0, 8, 16 ...; 4, 12 ...; 2, 6 ...; 1, 3 ...).
class RowOrder {
 public:
  RowOrder(int height, bool interlaced) : height_(height), interlaced_(interlaced) {}
  bool Done() const { return row_ >= height_; }
  int Row() const { return row_; }
  void Advance() {
    if (!interlaced_) {
      ++row_;
      return;
    }
    static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    row_ += kStep[pass_];
    while (row_ >= height_ && pass_ < 3) row_ = kStart[++pass_];
  }

 private:
  int height_;
  bool interlaced_;
  int pass_ = 0;
  int row_ = 0;
};

bool SkipSubBlocks(PictureFile& file) {
  for (uint8_t length = 0;;) {
    if (!file.ReadByte(length)) return false;
    if (length == 0) return true;
    if (!file.Skip(length)) return false;
  }
}

}  // namespace

int16_t DecodeGifFile(Kernel& k, std::string_view name, const PixelClip& clip, int origin_x, int origin_y,
                      GifWorkArea& work) {
  if (clip.Empty()) return 0;
  PictureFile file(k.platform.files, work.input);
  if (const int error = file.Open(name)) return static_cast<int16_t>(kReaderDosErrorBase + error);

  std::array<uint8_t, 13> screen{};
  if (!file.Read(std::span(screen).first(3))) return ReadFailure(file);
  if (screen[0] != 'G' || screen[1] != 'I' || screen[2] != 'F') return kReaderBadSignature;
  if (!file.Read(std::span(screen).subspan(3))) return ReadFailure(file);
  const uint8_t screen_flags = screen[10];
  const int table_entries = 2 << (screen_flags & 7);
  if (table_entries > 16) return kReaderBadSize;
  if ((screen_flags & 0x80) && !file.Skip(3L * table_entries)) return ReadFailure(file);

  for (;;) {
    uint8_t introducer = 0;
    if (!file.ReadByte(introducer)) return ReadFailure(file);
    if (introducer == kImageSeparator) break;
    if (introducer != kExtensionIntroducer) return kReaderRefused;
    uint8_t label = 0;
    if (!file.ReadByte(label) || !SkipSubBlocks(file)) return ReadFailure(file);
  }

  std::array<uint8_t, 9> descriptor{};
  if (!file.Read(descriptor)) return ReadFailure(file);
  const int image_left = Le16(&descriptor[0]), image_top = Le16(&descriptor[2]);
  const int width = Le16(&descriptor[4]), height = Le16(&descriptor[6]);
  const uint8_t image_flags = descriptor[8];
  if ((image_flags & 0x80) || image_left + width > kGifMaxRight) return kReaderRefused;
  uint8_t minimum_bits = 0;
  if (!file.ReadByte(minimum_bits)) return ReadFailure(file);
  if (minimum_bits < 1 || minimum_bits >= kMaxCodeBits) return kReaderBadCode;
  if (width == 0 || height == 0) return 0;

  const int clear = 1 << minimum_bits, end = clear + 1;
  for (int c = 0; c < clear; ++c) work.suffix[c] = work.first[c] = static_cast<uint8_t>(c);
  int code_bits = minimum_bits + 1;
  int next = clear + 2;
  int previous = -1;

  platform::FrameBuffer& frame = Frame(k);
  const bool interlaced = image_flags & 0x40;
  const int screen_x = origin_x + image_left, screen_top = origin_y + image_top;
  RowOrder rows(height, interlaced);
  uint8_t* const row = work.row.data();
  int x = 0;
  CodeReader codes(file);

  while (!rows.Done()) {
    if (!interlaced && screen_top + rows.Row() > clip.bottom) return 0;
    int code = 0;
    if (!codes.Next(code_bits, code)) return ReadFailure(file);
    if (code == clear) {
      code_bits = minimum_bits + 1;
      next = clear + 2;
      previous = -1;
      continue;
    }
    if (code == end) return 0;
    if (code > next || (code == next && previous < 0)) return kReaderBadCode;

    // The code's string onto the stack, last pixel first. A code not yet in
    // the table is the previous string followed by its own first pixel.
    int depth = 0;
    int walk = code;
    if (code == next) {
      work.stack[depth++] = work.first[previous];
      walk = previous;
    }
    while (walk > end) {
      work.stack[depth++] = work.suffix[walk];
      walk = work.prefix[walk];
    }
    work.stack[depth++] = static_cast<uint8_t>(walk);
    const uint8_t head = static_cast<uint8_t>(walk);

    if (previous >= 0 && next < kTableSize) {
      work.prefix[next] = static_cast<uint16_t>(previous);
      work.suffix[next] = head;
      work.first[next] = work.first[previous];
      ++next;
      if (next == (1 << code_bits) && code_bits < kMaxCodeBits) ++code_bits;
    }
    previous = code;

    while (depth > 0) {
      row[x++] = work.stack[--depth];
      if (x < width) continue;
      WriteIndexRow(frame, clip, screen_x, screen_top + rows.Row(), row, width);
      x = 0;
      rows.Advance();
      if (rows.Done() || (!interlaced && screen_top + rows.Row() > clip.bottom)) return 0;
    }
  }
  return 0;
}

int16_t DrawGifFile(Kernel& k, std::string name, int16_t left, int16_t top, int16_t right, int16_t bottom,
                    int16_t origin_x, int16_t origin_y) {
  const auto work = std::make_unique<GifWorkArea>();
  return DecodeGifFile(k, name, ScreenClip(k, left, top, right, bottom), origin_x, origin_y, *work);
}

}  // namespace vexo
