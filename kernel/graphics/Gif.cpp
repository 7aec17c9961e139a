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

// The first image's place and coding, from its descriptor.
struct ImageHeader {
  int left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
  int minimum_bits = 0;
};

// Reads the screen descriptor, skips the global colour table and the
// extensions before the first image, and reads that image's descriptor and
// code size. 0 with the header filled, or the reader's result.
int16_t ReadImageHeader(PictureFile& file, ImageHeader& image) {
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
  image.left = Le16(&descriptor[0]);
  image.top = Le16(&descriptor[2]);
  image.width = Le16(&descriptor[4]);
  image.height = Le16(&descriptor[6]);
  const uint8_t image_flags = descriptor[8];
  image.interlaced = image_flags & 0x40;
  if ((image_flags & 0x80) || image.left + image.width > kGifMaxRight) return kReaderRefused;
  uint8_t minimum_bits = 0;
  if (!file.ReadByte(minimum_bits)) return ReadFailure(file);
  if (minimum_bits < 1 || minimum_bits >= kMaxCodeBits) return kReaderBadCode;
  image.minimum_bits = minimum_bits;
  return 0;
}

// The LZW string table: each code taken gives its string on the work
// area's stack, last pixel first, and adds the next entry to the table.
class LzwDecoder {
 public:
  enum class Step { kString, kClear, kEnd, kBadCode };

  LzwDecoder(GifWorkArea& work, int minimum_bits)
      : work_(work), minimum_bits_(minimum_bits), clear_(1 << minimum_bits), end_(clear_ + 1) {
    for (int c = 0; c < clear_; ++c) work_.suffix[c] = work_.first[c] = static_cast<uint8_t>(c);
    Restart();
  }

  int CodeBits() const { return code_bits_; }

  // kString with the code's string, `depth` pixels on the stack.
  Step Take(int code, int& depth) {
    if (code == clear_) {
      Restart();
      return Step::kClear;
    }
    // The walk below stores bytes, which may alias the members: it runs on
    // copies.
    const int end = end_, next = next_, previous = previous_;
    if (code == end) return Step::kEnd;
    if (code > next || (code == next && previous < 0)) return Step::kBadCode;
    GifWorkArea& work = work_;

    // A code not yet in the table is the previous string followed by its
    // own first pixel.
    int pixels = 0;
    int walk = code;
    if (code == next) {
      work.stack[pixels++] = work.first[previous];
      walk = previous;
    }
    while (walk > end) {
      work.stack[pixels++] = work.suffix[walk];
      walk = work.prefix[walk];
    }
    work.stack[pixels++] = static_cast<uint8_t>(walk);
    const uint8_t head = static_cast<uint8_t>(walk);
    depth = pixels;

    if (previous >= 0 && next < kTableSize) {
      work.prefix[next] = static_cast<uint16_t>(previous);
      work.suffix[next] = head;
      work.first[next] = work.first[previous];
      next_ = next + 1;
      if (next_ == (1 << code_bits_) && code_bits_ < kMaxCodeBits) ++code_bits_;
    }
    previous_ = code;
    return Step::kString;
  }

 private:
  void Restart() {
    code_bits_ = minimum_bits_ + 1;
    next_ = clear_ + 2;
    previous_ = -1;
  }

  GifWorkArea& work_;
  const int minimum_bits_, clear_, end_;
  int code_bits_ = 0;
  int next_ = 0;
  int previous_ = -1;
};

// Decoded pixels gathered into image rows, each full row written into the
// frame buffer inside the clip, in the rows' order.
class RowWriter {
 public:
  RowWriter(platform::FrameBuffer& frame, const PixelClip& clip, int screen_x, int screen_top,
            const ImageHeader& image, uint8_t* row)
      : frame_(frame),
        clip_(clip),
        screen_x_(screen_x),
        screen_top_(screen_top),
        width_(image.width),
        interlaced_(image.interlaced),
        rows_(image.height, image.interlaced),
        row_(row) {}

  // Whether a row the clip may show is still to come: false when every row
  // is written or, in order, the next row lies below the clip.
  bool Wanted() const { return !rows_.Done() && (interlaced_ || screen_top_ + rows_.Row() <= clip_.bottom); }

  // Appends a string from the stack, its first pixel on top; false when no
  // row is wanted any more.
  bool Append(const uint8_t* stack, int depth) {
    uint8_t* const row = row_;
    const int width = width_;
    int x = x_;
    while (depth > 0) {
      row[x++] = stack[--depth];
      if (x < width) continue;
      WriteIndexRow(frame_, clip_, screen_x_, screen_top_ + rows_.Row(), row, width);
      x = 0;
      rows_.Advance();
      if (!Wanted()) return false;
    }
    x_ = x;
    return true;
  }

 private:
  platform::FrameBuffer& frame_;
  const PixelClip& clip_;
  const int screen_x_, screen_top_, width_;
  const bool interlaced_;
  RowOrder rows_;
  uint8_t* const row_;
  int x_ = 0;
};

}  // namespace

int16_t DecodeGifFile(Kernel& k, std::string_view name, const PixelClip& clip, int origin_x, int origin_y,
                      GifWorkArea& work) {
  if (clip.Empty()) return 0;
  PictureFile file(k.platform.files, work.input);
  if (const int error = file.Open(name)) return static_cast<int16_t>(kReaderDosErrorBase + error);
  ImageHeader image;
  if (const int16_t result = ReadImageHeader(file, image)) return result;
  if (image.width == 0 || image.height == 0) return 0;

  LzwDecoder strings(work, image.minimum_bits);
  RowWriter rows(Frame(k), clip, origin_x + image.left, origin_y + image.top, image, work.row.data());
  CodeReader codes(file);
  // Only a row written changes what is wanted, and Append tells.
  if (!rows.Wanted()) return 0;
  for (;;) {
    int code = 0;
    if (!codes.Next(strings.CodeBits(), code)) return ReadFailure(file);
    int depth = 0;
    switch (strings.Take(code, depth)) {
      case LzwDecoder::Step::kClear:
        continue;
      case LzwDecoder::Step::kEnd:
        return 0;
      case LzwDecoder::Step::kBadCode:
        return kReaderBadCode;
      case LzwDecoder::Step::kString:
        break;
    }
    if (!rows.Append(work.stack.data(), depth)) return 0;
  }
}

int16_t DrawGifFile(Kernel& k, std::string_view name, int16_t left, int16_t top, int16_t right,
                    int16_t bottom, int16_t origin_x, int16_t origin_y) {
  const auto work = std::make_unique<GifWorkArea>();
  return DecodeGifFile(k, name, ScreenClip(k, left, top, right, bottom), origin_x, origin_y, *work);
}

}  // namespace vexo
