/*
 * Drives the vexo file calls end to end: a test puts host files on the temporary drive C through
 * tk.drive_c, then opens, reads, saves or deletes them under DOS names through tk.k. Each test has
 * a kernel and drive of its own from the fixture, so files and handles do not carry over. The long
 * reading test compares ReadLine with ExpectedLine, a second form of the same rules working on a
 * string in memory. The last test puts a stub in place of the file system to reach a disk size
 * that no real drive need have.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <random>

#include "tests/support/TestKernel.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TestKernel;

// A file that is missing or cannot be opened reads as an empty string, so a comparison fails
// cleanly instead of the test stopping.
std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class FileServices : public ::testing::Test {
 protected:
  // Every line ReadLine gives until the end of the file.
  std::vector<std::string> Lines(const std::string& name) {
    std::vector<std::string> lines;
    const int16_t handle = vexo::OpenForReading(tk.k, name);
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // a vector cannot do.
    EXPECT_GE(handle, 0);
    while (vexo::EndOfFile(tk.k, handle) == 0) lines.push_back(vexo::ReadLine(tk.k, handle));
    EXPECT_EQ(vexo::CloseFile(tk.k, handle), 0);
    return lines;
  }

  TestKernel tk;
};

// The answer is -1 for found and 0 for not found, and a name that cannot be looked up gives 0 as
// well, not an error.
TEST_F(FileServices, FileExistsFindsOrdinaryFilesOnly) {
  fs::create_directories(tk.drive_c.path() / "ICON" / "FOLDER.ICN");
  EXPECT_EQ(vexo::FileExists(tk.k, "ICON\\*.ICN"), 0) << "only a directory matches";
  // The host name is in lower case while the patterns are in upper case, so these lookups also
  // show that case does not matter.
  tk.drive_c.Write("ICON/printer.icn", "");
  EXPECT_EQ(vexo::FileExists(tk.k, "ICON\\*.ICN"), -1);
  EXPECT_EQ(vexo::FileExists(tk.k, "C:\\ICON\\PRINTER.ICN"), -1);
  EXPECT_EQ(vexo::FileExists(tk.k, ""), 0);
  // A file of this name is put on the drive first, so the 0 below comes from the length of the
  // path and not from a missing file.
  const std::string long_name = "ICON\\" + std::string(60, 'A');  // 65 characters
  tk.drive_c.Write("ICON/" + std::string(60, 'A'), "");
  EXPECT_EQ(vexo::FileExists(tk.k, long_name), 0);
  // Without its first letter the path has 64 characters and begins with CON\, where nothing was
  // written.
  EXPECT_EQ(vexo::FileExists(tk.k, long_name.substr(1)), 0);
  EXPECT_EQ(vexo::FileExists(tk.k, "Q:\\ICON\\*.ICN"), 0);
}

TEST_F(FileServices, ReadLineSplitsAtCarriageReturnsIn255BytePieces) {
  tk.drive_c.Write("CRLF.TXT", "first line\r\nsecond\r\n");
  EXPECT_EQ(Lines("CRLF.TXT"), (std::vector<std::string>{"first line", "second"}));

  // Ten lines of 7 bytes and thirty of 8 make 310 bytes without a carriage return. A line feed
  // ends nothing, so ReadLine cuts at 255: (310 + 254) / 255 gives 2 pieces, of 255 and 55 bytes.
  std::string lf_only;
  for (int i = 0; i < 40; ++i) lf_only += "line " + std::to_string(i) + "\n";
  tk.drive_c.Write("LF.TXT", lf_only);
  const std::vector<std::string> pieces = Lines("LF.TXT");
  ASSERT_EQ(pieces.size(), (lf_only.size() + 254) / 255);
  EXPECT_EQ(pieces[0], lf_only.substr(0, 255));
  EXPECT_EQ(pieces[1], lf_only.substr(255));

  // Ctrl-Z is dropped at the end of a line but does not end the file: "b" and "last" are still
  // read after the first one.
  tk.drive_c.Write("CTRLZ.TXT", "a\x1A\r\nb\r\nlast\x1A");
  EXPECT_EQ(Lines("CTRLZ.TXT"), (std::vector<std::string>{"a", "b", "last"}));
}

// The line rules on a text held in memory: from `at`, the bytes up to a
// carriage return within 255, the byte after it skipped; `at` moves on.
std::string ExpectedLine(const std::string& text, std::size_t& at) {
  // Needs at <= text.size(), or substr throws; the caller checks this before each call.
  const std::string piece = text.substr(at, 255);
  const std::size_t cr = piece.find('\r');
  std::string line = piece.substr(0, cr);
  // For "ab\r\ncd" the return is at 2, so at moves by 4 to the "c". After a return alone the
  // skipped byte is the first of the next line. After a return that is the last byte, at ends one
  // past the size of the text.
  at += cr == std::string::npos ? piece.size() : cr + 2;
  if (!line.empty() && line.back() == '\x1A') line.pop_back();
  return line;
}

TEST_F(FileServices, ReadLineKeepsTheLineRulesAndThePositionAcrossAWholeFile) {
  // Lines of every length up to 600 bytes, some ended by CR LF, some by a
  // CR alone, some with Ctrl-Z before the end; more than the bytes read
  // ahead at a time, and ending in a lone carriage return.
  std::mt19937 random(7);
  std::string text;
  while (text.size() < 100000) {
    // The order in which the two arguments draw from random() is left open by the language, so
    // compilers may build different texts from the one seed. The checks below therefore compare
    // with ExpectedLine and not with fixed lines.
    text += std::string(random() % 600, static_cast<char>('a' + random() % 26));
    if (random() % 5 == 0) text += '\x1A';
    text += random() % 3 == 0 ? "\r" : "\r\n";
  }
  text += "tail\r";
  tk.drive_c.Write("LONG.TXT", text);

  const int16_t handle = vexo::OpenForReading(tk.k, "LONG.TXT");
  ASSERT_GE(handle, 0);
  std::size_t at = 0;
  int lines = 0;
  while (vexo::EndOfFile(tk.k, handle) == 0) {
    ASSERT_LT(at, text.size()) << "the end of the file is seen where the text ends";
    // ExpectedLine moves at past the line, so from here on at is where the kernel's own position
    // must be after ReadLine.
    const std::string expected = ExpectedLine(text, at);
    ASSERT_EQ(vexo::ReadLine(tk.k, handle), expected) << "line " << lines;
    // Every 50 lines a block read goes on from where the line left off.
    if (++lines % 50 == 0 && at < text.size()) {
      // ReadBlock must start at the byte after the last line, not at the point up to which
      // ReadLine has read ahead. Fewer than three bytes may be left near the end, so both the
      // comparison and the step use the count returned.
      uint8_t block[3] = {};
      const long got = vexo::ReadBlock(tk.k, handle, block);
      ASSERT_EQ(std::string(reinterpret_cast<char*>(block), static_cast<std::size_t>(got)),
                text.substr(at, 3));
      at += static_cast<std::size_t>(got);
    }
  }
  // Not an equality, because the skip after the final lone carriage return takes at one past the
  // end.
  EXPECT_GE(at, text.size());
  EXPECT_GT(lines, 300);
  EXPECT_EQ(vexo::ReadLine(tk.k, handle), "");
  EXPECT_EQ(vexo::CloseFile(tk.k, handle), 0);
}

TEST_F(FileServices, EndOfFileKeepsThePosition) {
  tk.drive_c.Write("AB.TXT", "ab");
  const int16_t handle = vexo::OpenForReading(tk.k, "AB.TXT");
  // Finding out whether a byte is left must not use it up: the read that follows still gets both
  // bytes, beginning with 'a'.
  EXPECT_EQ(vexo::EndOfFile(tk.k, handle), 0);
  uint8_t two[2] = {};
  EXPECT_EQ(vexo::ReadBlock(tk.k, handle, two), 2);
  EXPECT_EQ(two[0], 'a');
  EXPECT_EQ(vexo::EndOfFile(tk.k, handle), -1);
  // A read at the end gives 0 bytes, which is not an error; the failures in this test are -1.
  EXPECT_EQ(vexo::ReadBlock(tk.k, handle, two), 0);
  vexo::CloseFile(tk.k, handle);
  EXPECT_EQ(vexo::EndOfFile(tk.k, handle), -1) << "a closed handle reads nothing";
  EXPECT_EQ(vexo::CloseFile(tk.k, handle), -1);
  EXPECT_EQ(vexo::OpenForReading(tk.k, "NONE.TXT"), -1);
}

TEST_F(FileServices, BlockFileHasItsHeaderAndLoadsBack) {
  const uint8_t data[] = {0x11, 0x22, 0x33, 0x44};
  ASSERT_EQ(vexo::SaveBlockFile(tk.k, "C:\\BLOCK.BIN", 0xAA00, 0x1234, data), 0);
  const fs::path file = tk.drive_c.path() / "BLOCK.BIN";
  // After the byte FD come the two numbers and the length, each low byte first: 0xAA00 as 00 AA,
  // 0x1234 as 34 12, 4 as 04 00. The length 11 is passed because the zero bytes would otherwise
  // end the string early.
  EXPECT_EQ(Contents(file), std::string("\xFD\x00\xAA\x34\x12\x04\x00\x11\x22\x33\x44", 11));
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0600));
  uint8_t back[8] = {};
  EXPECT_EQ(vexo::LoadBlockFile(tk.k, "block.bin", back), 4);
  // The fifth byte is compared too: it must keep its 0, as only the four data bytes may be
  // written.
  EXPECT_EQ(std::vector<uint8_t>(back, back + 5), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0}));
  uint8_t two[2] = {};
  EXPECT_EQ(vexo::LoadBlockFile(tk.k, "block.bin", two), 2) << "no more than the destination holds";
  EXPECT_EQ(vexo::LoadBlockFile(tk.k, "NONE.BIN", back), -1);
  EXPECT_EQ(vexo::SaveBlockFile(tk.k, "C:\\NOWHERE\\BLOCK.BIN", 0, 0, data), -1);
  EXPECT_EQ(vexo::DeleteFile(tk.k, "BLOCK.BIN"), 0);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(vexo::DeleteFile(tk.k, "BLOCK.BIN"), -1);
}

TEST_F(FileServices, DrivesDirectoriesAndEnvironment) {
  EXPECT_EQ(vexo::CurrentDrive(tk.k), "C");
  // No letter means the current drive, and a letter works in either case, with or without the
  // colon. An unknown drive gives an empty string or 0 bytes.
  EXPECT_EQ(vexo::DirectoryOfDrive(tk.k, ""), "\\");
  EXPECT_EQ(vexo::DirectoryOfDrive(tk.k, "c:"), "\\");
  EXPECT_EQ(vexo::DirectoryOfDrive(tk.k, "Q"), "");
  EXPECT_GT(vexo::DiskFreeBytes(tk.k, ""), 0);
  EXPECT_EQ(vexo::DiskFreeBytes(tk.k, "Q"), 0);
  tk.environment.values["TEMP"] = "C:\\TMP";
  EXPECT_EQ(vexo::EnvironmentValue(tk.k, "TEMP"), "C:\\TMP");
  EXPECT_EQ(vexo::EnvironmentValue(tk.k, "RAMDISK"), "");
}

// A drive far larger than 32 bits count.
class HugeDisk final : public platform::FileSystem {
 public:
  bool FindFirst(std::string_view) override { return false; }
  // Calls that return a handle, a count or a position give an error as a negative code, while
  // those that return only a status give the code itself, hence the differing signs.
  int Open(std::string_view) override { return -platform::kDosFileNotFound; }
  int Create(std::string_view) override { return -platform::kDosAccessDenied; }
  int CreateNew(std::string_view) override { return -platform::kDosAccessDenied; }
  std::string MakePrivateDirectory(std::string_view) override { return {}; }
  int RemovePrivateDirectory(std::string_view) override { return platform::kDosPathNotFound; }
  bool OthersMayRenameIn(std::string_view) override { return false; }
  long Read(int, std::span<uint8_t>) override { return -platform::kDosInvalidHandle; }
  long Write(int, std::span<const uint8_t>) override { return -platform::kDosInvalidHandle; }
  long Seek(int, long, int) override { return -platform::kDosInvalidHandle; }
  int Close(int) override { return platform::kDosInvalidHandle; }
  int Delete(std::string_view) override { return platform::kDosFileNotFound; }
  char CurrentDrive() override { return 'C'; }
  std::string DirectoryOfDrive(char) override { return "\\"; }
  // The shift is done in 64 bits, as 5 << 40 does not fit an int.
  int64_t DiskFreeBytes(char) override { return int64_t{5} << 40; }
  void ReportUnreadable(std::string_view, std::string_view) override {}
};

TEST_F(FileServices, FreeSpaceBeyond32BitsSaturates) {
  HugeDisk disk;
  // The entries go by position, and only the file system is exchanged. disk and machine are
  // declared before k and so outlive it.
  platform::Platform machine{tk.machine, tk.machine, tk.machine, tk.machine,     tk.machine,
                             tk.machine, tk.printer, disk,       tk.environment, tk.memory};
  vexo::Kernel k(machine);
  // The low 32 bits of 5 << 40 are all zero, so plain truncation would report a full disk; the
  // largest positive value is wanted instead.
  EXPECT_EQ(vexo::DiskFreeBytes(k, "C"), std::numeric_limits<int32_t>::max());
}

}  // namespace
