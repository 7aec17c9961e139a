// Every sample picture cut at every byte offset, and thousands of single-byte
// corruptions, drawn through the picture control: no crash, no hang, and a
// result the readers may give.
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

// The sample files: the fuzz seeds of every picture format.
std::vector<std::filesystem::path> Samples() {
  std::vector<std::filesystem::path> files;
  for (const char* format : {"pcx", "image", "gif", "bmp"}) {
    const auto folder = std::filesystem::path(DMPSETUP_SOURCE_DIR) / "fuzz" / "corpus" / format;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
  }
  return files;
}

// What the picture control may answer for a damaged file of any kind.
const std::set<int> kAllowedResults = {0, 7, 53, 54, 55, -1, -2, -3, -4, -5, -6};

class DamagedPictures : public ::testing::Test {
 protected:
  // Draws the bytes as a picture; a block that would leave the screen raises
  // error 5, which is the block drawing's own answer.
  int Draw(std::string_view bytes) {
    machine.drive_c.Write("DAMAGED.PIC", bytes);
    std::string name = "C:\\DAMAGED.PIC";
    try {
      return vexo::ShowPicture(machine.k, name, 76, 120, 340, 336, -1, 0);
    } catch (const vexo::RuntimeError& error) {
      EXPECT_EQ(error.number, vexo::kIllegalFunctionCall);
      return 0;
    }
  }

  void SetUp() override { machine.Start(); }
  TestKernel machine;
};

TEST_F(DamagedPictures, EveryCutGivesAnAllowedResult) {
  for (const auto& sample : Samples()) {
    const std::string bytes = ReadWhole(sample);
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
      const int result = Draw(std::string_view(bytes).substr(0, cut));
      EXPECT_TRUE(kAllowedResults.count(result)) << sample.filename() << " cut at " << cut << " gave " << result;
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
      EXPECT_TRUE(kAllowedResults.count(result))
          << sample.filename() << " byte " << offset << " set to " << int(uint8_t(damaged[offset])) << " gave "
          << result;
    }
  }
}

}  // namespace
