/*
 * Checks the stack of saved screen areas: a save copies a rectangle's four colour planes into the
 * first storage tier with room (extended, expanded, conventional, then files), and a restore puts
 * the newest level back and releases its storage. The usual path is to fill the screen with a
 * pattern, save, paint over the area, restore and compare the whole page. Levels count from 1, and
 * a level is cut into one or two banks of rows with four pieces each, so piece numbers run to 4 or
 * 8.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "tests/support/TestKernel.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::TestKernel;
using testing_support::TestOptions;
using vexo::StorageKind;

constexpr int16_t kSave = 0;
constexpr int16_t kRestore = -1;
// The stack capacity, passed with each call; only the value in a kernel's first call takes effect.
constexpr int16_t kLevels = 8;

struct Rect {
  int16_t left, top, right, bottom;
};
constexpr Rect kDialog{64, 80, 584, 356};
constexpr Rect kFullScreen{0, 0, 639, 479};

// The directory the file tier chose, where the level made its own: the
// level's directory without its last component.
std::string ChosenDirectory(const vexo::StoreLevel& level) {
  const std::string& own = level.directory;
  if (own.size() < 2 || own.back() != '\\') return {};
  return own.substr(0, own.rfind('\\', own.size() - 2) + 1);
}

std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TestOptions WithMemory(long extended_kb, long expanded_pages, long conventional_bytes) {
  TestOptions options;
  options.memory = {extended_kb, expanded_pages, conventional_bytes};
  return options;
}

// Too little of every memory tier: the file tier takes the area.
TestOptions NoMemory() { return WithMemory(0, 0, 1000); }

// A kernel in mode 12 whose whole screen (and the row below it) holds a
// pattern no two saved areas share.
class Screen {
 public:
  explicit Screen(TestOptions options = {}, int16_t mode = 12) : tk(std::move(options)) {
    tk.Start();
    if (mode != 12) {
      vexo::ScreenSetup(tk.k, mode, -1);
      vexo::ReadConfig(tk.k, "");
    }
    // The fixed seed gives the same pattern on each run. 481 rows are filled because a save can
    // reach one row below the visible 480.
    std::mt19937 random(12345);
    for (auto& plane : tk.k.platform.display.Frame().planes) {
      for (int i = 0; i < 481 * 80; ++i) plane[i] = static_cast<uint8_t>(random());
    }
  }
  void Save(Rect r) { vexo::ScreenStore(tk.k, r.left, r.top, r.right, r.bottom, kLevels, kSave); }
  // The rectangle is passed as zeros because the level remembers its own position and size.
  void Restore() { vexo::ScreenStore(tk.k, 0, 0, 0, 0, kLevels, kRestore); }
  // Paints over the rectangle as a window would.
  void Cover(Rect r, int32_t colour = 4) { vexo::FillBox(tk.k, r.left, r.top, r.right, r.bottom, colour); }
  // One byte per pixel in rows of 640, so row 240 starts at 640 * 240. The row below the screen is
  // not part of it.
  std::vector<uint8_t> Page() { return tk.machine.VisiblePage(); }
  const vexo::StoreLevel& Level(int n) { return tk.k.store.levels[n]; }
  fs::path CFile(const std::string& relative) { return tk.drive_c.path() / relative; }
  // Piece p's file of level n, in the level's own directory, on the host.
  fs::path LevelFile(int n, int piece) {
    // Level 2, piece 8 is named ~S2-8.SCR. Tests that look for a file after Restore build its path
    // before, while the level still describes it.
    return LevelFileOf(tk, Level(n), "~S" + std::to_string(n) + "-" + std::to_string(piece) + ".SCR");
  }
  static fs::path LevelFileOf(TestKernel& t, const vexo::StoreLevel& level, const std::string& name) {
    return t.drives.HostPath(level.directory + name);
  }

  TestKernel tk;
};

TEST(ScreenStore, DialogAreaIsOneBankOfFourPieces) {
  Screen s;
  s.Save(kDialog);
  ASSERT_EQ(s.tk.k.store.StoreDepth, 1);
  const vexo::StoreLevel& level = s.Level(1);
  // Columns are bytes of 8 pixels, and one extra is taken on the left: 64 / 8 - 1 = 7. The right
  // edge is in byte 584 / 8 = 73, so the width is 73 - 7 + 1 = 67.
  EXPECT_EQ(level.byte_column, 7);
  EXPECT_EQ(level.width, 67);
  EXPECT_EQ(level.first_row, 80);
  // Rows 80 to 356 are 277, made even.
  EXPECT_EQ(level.rows_per_bank, 278);
  EXPECT_EQ(level.banks, 1);
  EXPECT_EQ(level.kind, StorageKind::kExtended);
  // 67 x 278 = 18,626 is no multiple of 8: 18,624 + the character height.
  EXPECT_EQ(level.piece_size, 18624 + 16);
}

TEST(ScreenStore, FullScreenIsTwoBanksOf240Rows) {
  Screen s;
  s.Save(kFullScreen);
  const vexo::StoreLevel& level = s.Level(1);
  // There is no extra column to the left of pixel 0, so the start stays at 0.
  EXPECT_EQ(level.byte_column, 0);
  EXPECT_EQ(level.width, 80);
  EXPECT_EQ(level.banks, 2);
  EXPECT_EQ(level.rows_per_bank, 240);
  EXPECT_EQ(level.second_bank_row, 240);
}

TEST(ScreenStore, RowsStopAtTheBottomOfThe350LineScreen) {
  Screen s({}, 9);
  s.Save(kDialog);
  // 349 - 80 + 1 = 270 rows; the part of the rectangle below the screen is dropped.
  EXPECT_EQ(s.Level(1).rows_per_bank, 270);
}

TEST(ScreenStore, OddRowCountAtTheBottomTakesTheRowBelowThePage) {
  Screen s;
  auto& plane3 = s.tk.k.platform.display.Frame().planes[3];
  const std::vector<uint8_t> below(plane3.begin() + 480 * 80, plane3.begin() + 481 * 80);
  s.Save({64, 81, 584, 479});
  const vexo::StoreLevel& level = s.Level(1);
  EXPECT_EQ(level.banks, 2);
  EXPECT_EQ(level.rows_per_bank, 200) << "399 rows made 400";
  // The second bank follows the first directly: 81 + 200 = 281.
  EXPECT_EQ(level.second_bank_row, 281);
  const std::vector<uint8_t> before = s.Page();
  s.Cover({64, 81, 584, 479});
  // Cover stops at row 479, so row 480 is wiped by hand; otherwise the last check would pass even
  // if nothing had been restored there.
  std::fill(plane3.begin() + 480 * 80, plane3.begin() + 481 * 80, 0);
  s.Restore();
  EXPECT_EQ(s.Page(), before);
  // Only byte columns 7 to 73 were saved, so only those can come back.
  EXPECT_TRUE(std::equal(below.begin() + 7, below.begin() + 74, plane3.begin() + 480 * 80 + 7));
}

struct TierCase {
  const char* name;
  TestOptions options;
  StorageKind kind;
  int16_t block_kind;      // of the first block, for the block tiers
  bool small_area = true;  // a 256-byte area fits every tier
};

// GoogleTest finds this by argument lookup and prints the case name in failure messages instead of
// raw bytes.
void PrintTo(const TierCase& c, std::ostream* out) { *out << c.name; }

class EveryTier : public ::testing::TestWithParam<TierCase> {};

TEST_P(EveryTier, RoundTripRestoresTheVisiblePageAndReleasesEverything) {
  std::vector<Rect> areas = {kDialog, kFullScreen};
  // In the "full" cases this small area would still fit the tier that is meant to refuse, and so
  // would end up in the wrong kind of storage.
  if (GetParam().small_area) areas.push_back({300, 200, 340, 230});
  for (const Rect area : areas) {
    Screen s(GetParam().options);
    // Set for the memory tiers too, so the final check also proves that they left no file behind.
    s.tk.environment.values["TEMP"] = "C:\\TMP";
    fs::create_directory(s.CFile("TMP"));
    const int show_level = s.tk.k.mouse.show_level;
    const long xms_free = s.tk.memory.XmsFreeKb(), ems_free = s.tk.memory.EmsFreePages();
    const std::vector<uint8_t> before = s.Page();
    s.Save(area);
    EXPECT_EQ(s.Level(1).kind, GetParam().kind);
    if (GetParam().kind == StorageKind::kBlocks) {
      EXPECT_EQ(s.tk.k.memory.MemoryBlockTable[s.Level(1).blocks[0]].kind, GetParam().block_kind);
    }
    s.Cover(area);
    // Without a visible change here, the comparison after the restore would prove nothing.
    ASSERT_NE(s.Page(), before);
    s.Restore();
    EXPECT_EQ(s.Page(), before) << GetParam().name << " " << area.right;
    EXPECT_EQ(s.tk.k.store.StoreDepth, 0);
    EXPECT_EQ(s.tk.k.mouse.show_level, show_level);
    EXPECT_EQ(s.tk.memory.XmsFreeKb(), xms_free);
    EXPECT_EQ(s.tk.memory.EmsFreePages(), ems_free);
    for (int n = 1; n <= vexo::kMemoryBlocks; ++n) EXPECT_EQ(s.tk.k.memory.MemoryBlockTable[n].in_use, 0);
    EXPECT_TRUE(fs::is_empty(s.CFile("TMP")));
  }
}

// Sizes are chosen against the dialog's four pieces of 18,640 bytes, 74,560 in all: 1 KB, one 16
// KB page or 50,000 bytes is too little, so the area moves on to the next tier.
INSTANTIATE_TEST_SUITE_P(
    ScreenStore, EveryTier,
    ::testing::Values(TierCase{"extended", WithMemory(16384, 0, 0), StorageKind::kExtended, 0},
                      TierCase{"expanded", WithMemory(0, 64, 0), StorageKind::kBlocks, 1},
                      TierCase{"conventional", WithMemory(0, 0, 393216), StorageKind::kBlocks, 2},
                      TierCase{"files", NoMemory(), StorageKind::kFiles, 0},
                      // Each tier present but too small hands the area down.
                      TierCase{"extended full", WithMemory(1, 64, 0), StorageKind::kBlocks, 1, false},
                      TierCase{"expanded full", WithMemory(1, 1, 393216), StorageKind::kBlocks, 2, false},
                      TierCase{"conventional full", WithMemory(1, 1, 50000), StorageKind::kFiles, 0, false}),
    [](const auto& param_info) {
      std::string name = param_info.param.name;
      // Test names may not contain spaces, so "extended full" becomes extended_full.
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

TEST(ScreenStore, BlocksAlreadyTakenAreFreedWhenATierRunsOut) {
  Screen s(WithMemory(0, 200, 0));
  s.tk.environment.values["TEMP"] = "C:\\";
  // This leaves 2 of the 100 table entries but 102 of the 200 pages. The save needs four blocks,
  // so it runs out of entries, not of memory, after taking 99 and 100.
  for (int n = 1; n <= 98; ++n) ASSERT_NE(vexo::AllocBlock(s.tk.k, 16, 1), 0);
  s.Save(kDialog);
  EXPECT_EQ(s.Level(1).kind, StorageKind::kFiles) << "expanded memory got two blocks of four";
  EXPECT_EQ(s.tk.k.memory.MemoryBlockTable[99].in_use, 0);
  EXPECT_EQ(s.tk.k.memory.MemoryBlockTable[100].in_use, 0);
  EXPECT_EQ(s.tk.memory.EmsFreePages(), 200 - 98);
}

TEST(ScreenStore, FileTierWritesFourBlockFilesInTempAndDeletesThem) {
  Screen s(NoMemory());
  s.tk.environment.values["TEMP"] = "C:\\TMP";
  fs::create_directory(s.CFile("TMP"));
  s.Save(kDialog);
  EXPECT_EQ(ChosenDirectory(s.Level(1)), "C:\\TMP\\");
  // The level's own directory in TMP, open to the user alone.
  const fs::path own = s.LevelFile(1, 1).parent_path();
  EXPECT_EQ(own.parent_path(), s.CFile("TMP"));
  EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms(0700));
  for (int piece = 1; piece <= 4; ++piece) {
    const fs::path file = s.LevelFile(1, piece);
    const std::string bytes = Contents(file);
    // A 7-byte header and then the plane's bytes: the file holds the exact 18,626, not the rounded
    // piece size.
    ASSERT_EQ(bytes.size(), 7u + 67 * 278) << file;
    // FD, segment AA00, offset 0, length 18,626 (48C2 hex).
    EXPECT_EQ(bytes.substr(0, 7), std::string("\xFD\x00\xAA\x00\x00\xC2\x48", 7));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0600));
  }
  EXPECT_FALSE(fs::exists(s.LevelFile(1, 5)));
  s.Save(kFullScreen);
  // The full screen has two banks of four pieces, so 8 is its last file.
  const fs::path second = s.LevelFile(2, 8);
  EXPECT_TRUE(fs::exists(second));
  EXPECT_NE(second.parent_path(), own) << "each level has a directory of its own";
  s.Restore();
  EXPECT_FALSE(fs::exists(second.parent_path())) << "the level's directory goes with its files";
  EXPECT_TRUE(fs::exists(s.LevelFile(1, 1)));
  s.Restore();
  EXPECT_TRUE(fs::is_empty(s.CFile("TMP")));
}

TEST(ScreenStore, FileTierDirectoryChoice) {
  // RAMDISK, TEMP and TMP are tried in that order, and one naming a missing drive is passed over;
  // with none usable the current directory is taken. A missing closing backslash is added, a path
  // without a drive gets C:, and letter case is kept.
  struct Case {
    const char* ramdisk;
    const char* temp;
    const char* tmp;
    const char* directory;
  } const cases[] = {
      {"", "C:\\TMP", "", "C:\\TMP\\"},
      {"", "TMP", "", "C:TMP\\"},
      {"", "c:\\tmp\\", "", "c:\\tmp\\"},
      // No drive R: (no room at all), so TEMP is next.
      {"R:\\", "C:\\TMP", "", "C:\\TMP\\"},
      {"C:\\TMP", "R:\\", "", "C:\\TMP\\"},
      {"", "R:\\", "TMP", "C:TMP\\"},
      {"", "", "", "C:.\\"},
      {"R:\\", "Q:\\", "P:\\", "C:.\\"},
  };
  for (const Case& t : cases) {
    Screen s(NoMemory());
    fs::create_directory(s.CFile("TMP"));
    s.tk.environment.values = {{"RAMDISK", t.ramdisk}, {"TEMP", t.temp}, {"TMP", t.tmp}};
    s.Save(kDialog);
    EXPECT_EQ(ChosenDirectory(s.Level(1)), t.directory) << t.ramdisk << "|" << t.temp << "|" << t.tmp;
    EXPECT_EQ(s.Level(1).files.size(), 4u);
  }
}

TEST(ScreenStore, FileTierFollowsTheCurrentDirectory) {
  Screen s(NoMemory());
  fs::create_directories(s.CFile("WORK/TMP"));
  ASSERT_TRUE(s.tk.drives.ChangeDirectory('C', "WORK"));
  s.tk.environment.values["TEMP"] = "TMP";
  s.Save(kDialog);
  EXPECT_TRUE(fs::exists(s.LevelFile(1, 1)));
  // The first parent is the level's own directory and the second is TMP, found under WORK because
  // the path had no leading backslash.
  EXPECT_EQ(s.LevelFile(1, 1).parent_path().parent_path(), s.CFile("WORK/TMP"));
}

TEST(ScreenStore, ALinkAtAFileNameInTheChosenDirectoryIsNeverMet) {
  Screen s(NoMemory());
  TempDir elsewhere;
  const fs::path target = elsewhere.Write("precious", "keep me");
  fs::create_directory(s.CFile("TMP"));
  // The link has the name of level 1's second piece, but sits in TMP itself, one directory above
  // where that piece is written.
  fs::create_symlink(target, s.CFile("TMP/~S1-2.SCR"));
  s.tk.environment.values["TEMP"] = "C:\\TMP";
  const std::vector<uint8_t> before = s.Page();
  s.Save(kDialog);
  EXPECT_EQ(Contents(target), "keep me");
  EXPECT_EQ(s.Level(1).kind, StorageKind::kFiles);
  s.Cover(kDialog);
  s.Restore();
  EXPECT_EQ(s.Page(), before);
  EXPECT_EQ(Contents(target), "keep me");
  EXPECT_TRUE(fs::is_symlink(s.CFile("TMP/~S1-2.SCR")));
  EXPECT_EQ(s.tk.k.store.StoreDepth, 0);
}

TEST(ScreenStore, ABankWithAMissingPieceIsNotPainted) {
  Screen s(NoMemory());
  s.tk.environment.values["TEMP"] = "C:\\";
  const std::vector<uint8_t> before = s.Page();
  s.Save(kFullScreen);
  s.Cover(kFullScreen);
  const fs::path own = s.LevelFile(1, 7).parent_path();
  // Piece 7 is the third of bank 2, which holds pieces 5 to 8.
  fs::remove(s.LevelFile(1, 7));
  s.Restore();
  const std::vector<uint8_t> after = s.Page();
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + 640 * 240, after.begin())) << "bank 1 came back";
  // 4 is Cover's default colour. The three pieces still present are not drawn, since a picture
  // short of one plane would have wrong colours.
  EXPECT_TRUE(std::all_of(after.begin() + 640 * 240, after.end(), [](uint8_t c) { return c == 4; }))
      << "bank 2 stays as it was";
  EXPECT_FALSE(fs::exists(own)) << "the level's files and directory are gone";
}

TEST(ScreenStore, SmallAreasAndAFullStackAreCountedOrIgnoredAsTheyShouldBe) {
  Screen s;
  // Although it restores nothing, this first call fixes the capacity at 2; the 8 in later calls is
  // ignored.
  vexo::ScreenStore(s.tk.k, 0, 0, 0, 0, 2, kRestore);
  EXPECT_EQ(s.tk.k.store.StoreDepth, 0) << "restore with an empty stack does nothing";
  // Columns 0 and 1 and 9 rows made 10 come to 20 bytes. Nothing is stored, yet the level counts,
  // so that each save still pairs with a restore.
  vexo::ScreenStore(s.tk.k, 0, 0, 8, 8, kLevels, kSave);  // 2 bytes x 10 rows
  EXPECT_EQ(s.tk.k.store.StoreDepth, 1);
  EXPECT_EQ(s.Level(1).kind, StorageKind::kNone);
  s.Save(kDialog);
  // The stack is full, so this save adds no level and the next Restore takes back the one before
  // it.
  s.Save(kDialog);
  EXPECT_EQ(s.tk.k.store.StoreDepth, 2) << "the first call's capacity holds";
  s.Restore();
  s.Cover({0, 0, 8, 8});
  const std::vector<uint8_t> covered = s.Page();
  s.Restore();
  EXPECT_EQ(s.Page(), covered) << "a level holding nothing draws nothing";
  EXPECT_EQ(s.tk.k.store.StoreDepth, 0);
  s.Restore();
  EXPECT_EQ(s.tk.k.store.StoreDepth, 0);
}

TEST(ScreenStore, FilesLeftAtTheEndAreDeletedWithTheKernel) {
  Screen s(NoMemory());
  s.tk.environment.values["TEMP"] = "C:\\";
  {
    vexo::Kernel second(s.tk.platform);
    // This kernel is not started like the first, so it borrows the first one's settings before
    // saving.
    second.settings = s.tk.k.settings;
    vexo::ScreenStore(second, kDialog.left, kDialog.top, kDialog.right, kDialog.bottom, kLevels, kSave);
    vexo::ScreenStore(second, kDialog.left, kDialog.top, kDialog.right, kDialog.bottom, kLevels, kSave);
    EXPECT_TRUE(fs::exists(Screen::LevelFileOf(s.tk, second.store.levels[2], "~S2-4.SCR")));
  }
  // The inner kernel has gone out of scope with two levels still saved, and its destruction
  // removed their files and directories.
  EXPECT_TRUE(fs::is_empty(s.tk.drive_c.path()));
}

}  // namespace
