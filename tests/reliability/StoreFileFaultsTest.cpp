// The screen store's file tier when its directory fails it: a TEMP that is
// not a directory, a disk that fills up, a symbolic link at a store file's
// name, a TEMP where another user may rename entries. The window still opens
// and closes, the link's target is untouched, the pixels restored are the
// run's own, and no store file outlives the kernel, however the run ends.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/CaseName.h"
#include "tests/support/HelperProcess.h"
#include "tests/support/TestKernel.h"

namespace {

namespace fs = std::filesystem;
using testing_support::OpenDialogSizedWindow;
using testing_support::TestKernel;
using testing_support::TestOptions;

// No extended or expanded memory and too little conventional memory: every
// saved area goes to files.
TestOptions FilesOnly() {
  TestOptions options;
  options.memory = {0, 0, 1000};
  return options;
}

int StoreFilesIn(const fs::path& folder) {
  int count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().filename().string().rfind("~S", 0) == 0 && !entry.is_symlink()) ++count;
  }
  return count;
}

// Lets a write past the limit fail with EFBIG instead of ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit saved_{};
  sighandler_t old_handler_;
};

struct FaultCase {
  const char* name;
  // Prepares the TMP folder of drive C.
  std::function<void(const fs::path& tmp)> prepare;
  bool limit_file_size = false;
  // Whether the window's area is saved in spite of what was prepared.
  bool saved = false;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class StoreFileFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(StoreFileFaults, WindowOpensAndClosesAndNothingIsLeftBehind) {
  TestKernel t(FilesOnly());
  const fs::path tmp = t.drive_c.path() / "TMP";
  fs::create_directory(tmp);
  GetParam().prepare(tmp);
  t.environment.values["TEMP"] = "C:\\TMP";
  t.Start();
  {
    std::optional<FileSizeLimit> limit;
    if (GetParam().limit_file_size) limit.emplace(1000);
    OpenDialogSizedWindow(t.k);
  }
  EXPECT_EQ(t.k.windows.CurrentWindow, 1);
  EXPECT_EQ(t.k.store.StoreDepth, 1);
  EXPECT_EQ(StoreFilesIn(t.drive_c.path()), GetParam().saved ? 4 : 0)
      << "a level that could not be saved keeps no files";
  vexo::CloseWindow(t.k);
  EXPECT_EQ(t.k.windows.CurrentWindow, 0);
  EXPECT_EQ(t.k.store.StoreDepth, 0);
  EXPECT_EQ(StoreFilesIn(t.drive_c.path()), 0);
}

std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

INSTANTIATE_TEST_SUITE_P(Reliability, StoreFileFaults,
                         ::testing::Values(FaultCase{"TempIsAFile",
                                                     [](const fs::path& tmp) {
                                                       fs::remove(tmp);
                                                       std::ofstream(tmp) << "not a folder";
                                                     }},
                                           FaultCase{"DiskFillsUp", [](const fs::path&) {}, true},
                                           FaultCase{"LinkAtAStoreFileName",
                                                     [](const fs::path& tmp) {
                                                       std::ofstream(tmp.parent_path() / "TARGET.TXT")
                                                           << "keep me";
                                                       fs::create_symlink(tmp.parent_path() / "TARGET.TXT",
                                                                          tmp / "~S1-3.SCR");
                                                     },
                                                     false, true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(StoreFileFaults, LinkTargetIsUntouched) {
  TestKernel t(FilesOnly());
  const fs::path tmp = t.drive_c.path() / "TMP";
  fs::create_directory(tmp);
  std::ofstream(t.drive_c.path() / "TARGET.TXT") << "keep me";
  fs::create_symlink(t.drive_c.path() / "TARGET.TXT", tmp / "~S1-1.SCR");
  t.environment.values["TEMP"] = "C:\\TMP";
  t.Start();
  OpenDialogSizedWindow(t.k);
  vexo::CloseWindow(t.k);
  EXPECT_EQ(Contents(t.drive_c.path() / "TARGET.TXT"), "keep me");
  EXPECT_TRUE(fs::is_symlink(tmp / "~S1-1.SCR"));
}

// Two windows saved in files, then the run ends while they are open.
TEST(StoreFileFaults, NoStoreFileOutlivesTheKernelOnAnyEnd) {
  struct End {
    const char* name;
    std::vector<platform::headless::Step> script;
    std::function<void(vexo::Kernel&)> run;
  };
  const std::vector<End> ends = {
      {"the unrecoverable-error report",
       {testing_support::KeyChar('\r')},
       [](vexo::Kernel& k) {
         k.ErrorNumber = 25;
         vexo::ErrorMessageBox(k, 25, "", "");
       }},
      {"the script running out",
       {},
       [](vexo::Kernel& k) {
         int16_t x, y, buttons;
         for (;;) vexo::ReadMouse(k, x, y, buttons);
       }},
  };
  for (const End& end : ends) {
    testing_support::TempDir temp;
    TestOptions options = FilesOnly();
    options.script = end.script;
    options.more_drives = {{'T', temp.path().string()}};
    {
      TestKernel t(options);
      t.environment.values["TEMP"] = "T:\\";
      t.Start();
      OpenDialogSizedWindow(t.k);
      OpenDialogSizedWindow(t.k);
      ASSERT_EQ(StoreFilesIn(temp.path()), 8) << end.name;
      try {
        end.run(t.k);
        ADD_FAILURE() << end.name << " returned";
      } catch (const vexo::ProgramEnd& e) {
        EXPECT_EQ(e.status, 1) << end.name;
      } catch (const platform::ScriptExhausted&) {
      }
    }
    EXPECT_EQ(StoreFilesIn(temp.path()), 0) << end.name;
    EXPECT_TRUE(fs::is_empty(temp.path())) << end.name << ": the levels' directories are gone too";
  }
}

// A kernel on files only whose TEMP is drive T, with its screen in one colour.
struct FilesKernel {
  FilesKernel(const fs::path& temp, int16_t colour) : t(Options(temp)) {
    t.environment.values["TEMP"] = "T:\\";
    t.Start();
    vexo::FillBox(t.k, 0, 0, 639, 479, colour);
  }
  static TestOptions Options(const fs::path& temp) {
    TestOptions options = FilesOnly();
    options.more_drives = {{'T', temp.string()}};
    return options;
  }
  TestKernel t;
};

TEST(StoreFileFaults, TwoRunsSharingOneTempKeepTheirOwnPixels) {
  testing_support::TempDir temp;
  FilesKernel first(temp.path(), 1), second(temp.path(), 2);
  OpenDialogSizedWindow(first.t.k);
  OpenDialogSizedWindow(second.t.k);
  ASSERT_EQ(StoreFilesIn(temp.path()), 8);

  vexo::CloseWindow(first.t.k);
  EXPECT_EQ(first.t.Pixel(300, 200), 1);
  EXPECT_EQ(first.t.Pixel(584, 356), 1);
  EXPECT_EQ(StoreFilesIn(temp.path()), 4) << "the other run's files stay";
  vexo::CloseWindow(second.t.k);
  EXPECT_EQ(second.t.Pixel(300, 200), 2);
  EXPECT_EQ(second.t.Pixel(584, 356), 2);
  EXPECT_TRUE(fs::is_empty(temp.path()));
}

struct PlantCase {
  const char* name;
  // Plants something at a store file's name in `temp`, pointing at or
  // holding `precious` (a file elsewhere with "keep me" in it).
  std::function<void(const fs::path& temp, const fs::path& precious)> plant;
  const char* planted;  // the name planted
};

void PrintTo(const PlantCase& c, std::ostream* out) { *out << c.name; }

class PlantedStoreFile : public ::testing::TestWithParam<PlantCase> {};

TEST_P(PlantedStoreFile, IsNeitherWrittenNorRead) {
  testing_support::TempDir temp, elsewhere;
  const fs::path precious = elsewhere.Write("PRECIOUS.TXT", "keep me");
  GetParam().plant(temp.path(), precious);
  const fs::path planted = temp.path() / GetParam().planted;
  const std::string planted_before = Contents(planted);
  {
    FilesKernel run(temp.path(), 5);
    OpenDialogSizedWindow(run.t.k);
    EXPECT_EQ(StoreFilesIn(temp.path()), 4 + 1) << "the level's four files and the planted one";
    vexo::CloseWindow(run.t.k);
    EXPECT_EQ(run.t.Pixel(300, 200), 5) << "the area comes back from the run's own files";
  }
  EXPECT_EQ(Contents(precious), "keep me");
  EXPECT_EQ(Contents(planted), planted_before);
  EXPECT_TRUE(fs::exists(planted));
  EXPECT_EQ(StoreFilesIn(temp.path()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Reliability, PlantedStoreFile,
    ::testing::Values(PlantCase{"HardLink",
                                [](const fs::path& temp, const fs::path& precious) {
                                  fs::create_hard_link(precious, temp / "~S1-1.SCR");
                                },
                                "~S1-1.SCR"},
                      PlantCase{"WorldWritableFile",
                                [](const fs::path& temp, const fs::path&) {
                                  std::ofstream(temp / "~S1-2.SCR", std::ios::binary)
                                      << std::string("\xFD\x00\xAA\x00\x00\x04\x00\xFF\xFF\xFF\xFF", 11);
                                  fs::permissions(temp / "~S1-2.SCR", fs::perms(0666));
                                },
                                "~S1-2.SCR"}),
    testing_support::CaseName());

// The user and group no file of the test belongs to.
constexpr uid_t kNobody = 65534;

// Runs `act` in a child process as the user nobody: true when it succeeded.
bool AsAnotherUser(const std::function<bool()>& act) {
  const pid_t pid = fork();
  if (pid == 0) {
    const bool done = setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0 && act();
    _exit(done ? 0 : 1);
  }
  int status = 0;
  for (int i = 0; i < 500 && waitpid(pid, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (waitpid(pid, &status, WNOHANG) == 0) status = testing_support::StopProcess(pid);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The level's directory: TEMP when it may be used, else TMP.
TEST(StoreFileFaults, ATempOthersMayRenameEntriesInIsPassedOverAsOneWithoutRoom) {
  struct Case {
    const char* name;
    mode_t mode;
    bool owned_by_another;
    bool used;
  } const cases[] = {
      {"the user's own", 0700, false, true},
      {"readable by all", 0755, false, true},
      {"world-writable", 0777, false, false},
      {"group-writable", 0770, false, false},
      {"world-writable with the sticky bit", 01777, false, true},
      {"another user's", 0755, true, false},
      {"another user's with the sticky bit", 01777, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.owned_by_another && geteuid() != 0) continue;
    testing_support::TempDir temp;
    FilesKernel run(temp.path(), 5);
    ASSERT_EQ(chmod(temp.path().c_str(), c.mode), 0);
    if (c.owned_by_another) {
      ASSERT_EQ(chown(temp.path().c_str(), kNobody, kNobody), 0);
    }
    fs::create_directory(run.t.drive_c.path() / "TMP");
    run.t.environment.values["TMP"] = "C:\\TMP";
    OpenDialogSizedWindow(run.t.k);
    const std::string& directory = run.t.k.store.levels[1].directory;
    EXPECT_EQ(directory.rfind(c.used ? "T:\\" : "C:\\TMP\\", 0), 0u) << directory;
    EXPECT_EQ(StoreFilesIn(temp.path()), c.used ? 4 : 0);
    vexo::CloseWindow(run.t.k);
    EXPECT_EQ(run.t.Pixel(300, 200), 5);
    if (c.owned_by_another) {
      ASSERT_EQ(chown(temp.path().c_str(), 0, 0), 0);
    }
    EXPECT_TRUE(fs::is_empty(temp.path()));
  }
}

// TEMP is opened to others while the window is open (its owner's chmod), and
// another user moves the level's directory aside and puts one of theirs,
// with store files of their own, under its name. The window's area comes
// back from the run's own files, which go with their directory; the other
// user's are neither painted nor removed.
TEST(StoreFileFaults, ALevelDirectorySwappedByAnotherUserIsNeverRead) {
  if (geteuid() != 0) GTEST_SKIP() << "a second user needs the administrator";
  testing_support::TempDir temp;
  FilesKernel run(temp.path(), 5);
  OpenDialogSizedWindow(run.t.k);
  const fs::path own = fs::directory_iterator(temp.path())->path();
  ASSERT_EQ(StoreFilesIn(own), 4);
  std::vector<std::string> headers;
  for (int piece = 1; piece <= 4; ++piece) {
    const std::string bytes = Contents(own / ("~S1-" + std::to_string(piece) + ".SCR"));
    headers.push_back(bytes.substr(0, 7));
    headers.back() += std::string(bytes.size() - 7, '\xFF');  // colour 15 everywhere
  }
  ASSERT_EQ(chmod(temp.path().c_str(), 0777), 0);
  if (!AsAnotherUser([&] { return access(temp.path().c_str(), W_OK | X_OK) == 0; }))
    GTEST_SKIP() << "another user cannot reach " << temp.path() << " (TMPDIR)";
  const fs::path moved = temp.path() / "moved";
  ASSERT_TRUE(AsAnotherUser([&] {
    std::error_code error;
    fs::rename(own, moved, error);
    if (error || !fs::create_directory(own, error)) return false;
    for (int piece = 1; piece <= 4; ++piece) {
      std::ofstream(own / ("~S1-" + std::to_string(piece) + ".SCR"), std::ios::binary) << headers[piece - 1];
    }
    return StoreFilesIn(own) == 4;
  }));

  testing::internal::CaptureStderr();
  vexo::CloseWindow(run.t.k);
  const std::string warning = testing::internal::GetCapturedStderr();
  EXPECT_EQ(run.t.Pixel(300, 200), 5) << "the area comes back from the run's own files";
  EXPECT_EQ(run.t.Pixel(584, 356), 5);
  EXPECT_EQ(run.t.k.store.StoreDepth, 0);
  EXPECT_FALSE(fs::exists(moved)) << "the run's own directory goes, wherever it was moved";
  EXPECT_EQ(StoreFilesIn(own), 4) << "the other user's files stay theirs";
  EXPECT_NE(warning.find("dmpsetup: another user moved a directory of the program's own"), std::string::npos)
      << warning;
}

}  // namespace
