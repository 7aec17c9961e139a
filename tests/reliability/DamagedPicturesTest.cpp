// Sample pictures damaged: cut inside their header, palette or data, cut at
// every byte offset, and thousands of single-byte corruptions, drawn through
// the picture control. Each cut gives the result its place in the file
// calls for, nothing else is drawn outside the picture's rectangle, and no
// damage crashes, hangs or raises a run-time error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/support/TestKernel.h"

namespace {

using testing_support::TestKernel;

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path Sample(const std::string& format_and_file) {
  return std::filesystem::path(DMPSETUP_SOURCE_DIR) / "fuzz" / "corpus" / format_and_file;
}

// The sample files: the fuzz seeds of every picture format.
std::vector<std::filesystem::path> Samples() {
  std::vector<std::filesystem::path> files;
  for (const char* format : {"pcx", "image", "gif", "bmp"}) {
    for (const auto& entry : std::filesystem::directory_iterator(Sample(format)))
      files.push_back(entry.path());
  }
  return files;
}

// Icons and "qxIH" images are drawn at the rectangle's corner unclipped.
bool Clipped(const std::filesystem::path& sample) { return sample.parent_path().filename() != "image"; }

// What the picture control may answer for a damaged file of any kind.
const std::set<int> kAllowedResults = {0, 7, 53, 54, 55, -1, -2, -3, -4, -5, -6};

// The picture's rectangle: whole bytes of the frame buffer's rows, so that
// a PCX picture starts at its left edge too.
constexpr int kLeft = 80, kTop = 120, kRight = 343, kBottom = 336;

class DamagedPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    machine.Start();
    vexo::FillBox(machine.k, 0, 0, 639, 479, 9);
    before = machine.machine.Frame();
  }

  // Draws the bytes as a picture in the rectangle, without a frame.
  int Draw(std::string_view bytes) {
    machine.drive_c.Write("DAMAGED.PIC", bytes);
    std::string name = "C:\\DAMAGED.PIC";
    return vexo::ShowPicture(machine.k, name, kLeft, kTop, kRight, kBottom, 0, 0);
  }

  // Whether every plane byte outside the rectangle is as it was before the
  // first drawing.
  bool OutsideUntouched() {
    const platform::FrameBuffer& now = machine.machine.Frame();
    for (int plane = 0; plane < 4; ++plane)
      for (int y = 0; y < 480; ++y)
        for (int byte = 0; byte < platform::kBytesPerRow; ++byte) {
          const bool inside = y >= kTop && y <= kBottom && byte >= kLeft / 8 && byte <= kRight / 8;
          const int at = y * platform::kBytesPerRow + byte;
          if (!inside && now.planes[plane][at] != before.planes[plane][at]) return false;
        }
    return true;
  }

  TestKernel machine;
  platform::FrameBuffer before;
};

// A cut ends the file inside one of its parts. GIF and BMP: the file ended
// too early (-1). PCX: a header that cannot be read is refused (54), the
// 16-colour palette being part of it; data that end early are drawn as far
// as they go (0). "qxIH": a block shorter than the header says is refused
// (54). Icon: whatever part is missing, the file is not an image (55).
TEST_F(DamagedPictures, ACutGivesTheResultOfThePartItFallsIn) {
  struct Case {
    const char* sample;
    const char* part;
    size_t cut;
    int result;
  };
  const Case cases[] = {
      {"gif/plain.gif", "whole", 158, 0},
      {"gif/plain.gif", "screen descriptor", 8, -1},
      {"gif/plain.gif", "global table", 30, -1},
      {"gif/plain.gif", "image data", 100, -1},
      {"gif/interlaced.gif", "whole", 169, 0},
      {"gif/interlaced.gif", "screen descriptor", 8, -1},
      {"gif/interlaced.gif", "global table", 30, -1},
      {"gif/interlaced.gif", "image data", 100, -1},
      {"bmp/four-bit.bmp", "whole", 166, 0},
      {"bmp/four-bit.bmp", "information header", 30, -1},
      {"bmp/four-bit.bmp", "colour table", 80, -1},
      {"bmp/four-bit.bmp", "pixel rows", 140, -1},
      {"bmp/one-bit.bmp", "whole", 90, 0},
      {"bmp/one-bit.bmp", "information header", 30, -1},
      {"bmp/one-bit.bmp", "colour table", 58, -1},
      {"bmp/one-bit.bmp", "pixel rows", 80, -1},
      {"bmp/rle4.bmp", "whole", 146, 0},
      {"bmp/rle4.bmp", "information header", 30, -1},
      {"bmp/rle4.bmp", "colour table", 80, -1},
      {"bmp/rle4.bmp", "run-length data", 130, -1},
      {"pcx/four-planes.pcx", "whole", 231, 0},
      {"pcx/four-planes.pcx", "header", 100, 54},
      {"pcx/four-planes.pcx", "palette", 40, 54},
      {"pcx/four-planes.pcx", "data", 180, 0},
      {"pcx/one-plane.pcx", "whole", 143, 0},
      {"pcx/one-plane.pcx", "header", 100, 54},
      {"pcx/one-plane.pcx", "palette", 40, 54},
      {"pcx/one-plane.pcx", "data", 135, 0},
      {"image/block.icn", "whole", 96, 0},
      {"image/block.icn", "header", 20, 54},
      {"image/block.icn", "block", 60, 54},
      {"image/icon.icn", "whole", 766, 0},
      {"image/icon.icn", "directory entry", 10, 55},
      {"image/icon.icn", "colour table", 90, 55},
      {"image/icon.icn", "pixel rows", 400, 55},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sample) + ", cut in the " + c.part + " at " + std::to_string(c.cut));
    const std::string bytes = ReadWhole(Sample(c.sample));
    ASSERT_LE(c.cut, bytes.size());
    EXPECT_EQ(Draw(std::string_view(bytes).substr(0, c.cut)), c.result);
    EXPECT_TRUE(OutsideUntouched());
  }
}

TEST_F(DamagedPictures, EveryCutGivesAnAllowedResultInsideTheRectangle) {
  for (const auto& sample : Samples()) {
    const std::string bytes = ReadWhole(sample);
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
      const int result = Draw(std::string_view(bytes).substr(0, cut));
      EXPECT_TRUE(kAllowedResults.count(result))
          << sample.filename() << " cut at " << cut << " gave " << result;
      ASSERT_TRUE(OutsideUntouched()) << sample.filename() << " cut at " << cut;
    }
  }
}

TEST_F(DamagedPictures, SingleByteCorruptionsGiveAllowedResults) {
  std::mt19937 random(20261223);
  for (const auto& sample : Samples()) {
    const std::string bytes = ReadWhole(sample);
    for (int trial = 0; trial < 300; ++trial) {
      std::string damaged = bytes;
      const size_t offset = random() % damaged.size();
      damaged[offset] = static_cast<char>(random() % 256);
      const int result = Draw(damaged);
      EXPECT_TRUE(kAllowedResults.count(result)) << sample.filename() << " byte " << offset << " set to "
                                                 << int(uint8_t(damaged[offset])) << " gave " << result;
      if (Clipped(sample)) {
        ASSERT_TRUE(OutsideUntouched())
            << sample.filename() << " byte " << offset << " set to " << int(uint8_t(damaged[offset]));
      }
    }
  }
}

}  // namespace
