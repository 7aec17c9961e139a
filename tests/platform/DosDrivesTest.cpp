/*
 * Checks DosDrives, which maps DOS names with drive letters onto host directories, mostly by doing
 * something through a DOS name and then looking at the result on the host filesystem. The fixture
 * gives each test two temporary directories as drives C and D, so a test may change them freely.
 * Names are resolved first, then come wildcard matching, finding, file handles, private
 * directories, deletion, messages and free space. Open, Create, CreateNew, Read, Write and Seek
 * return errors as negative codes because their good results are handles, counts or positions;
 * Close, Delete and RemovePrivateDirectory return 0 or a positive code.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/posix/DosDrivesNames.h"
#include "platform/posix/Posix.h"
#include "tests/support/TestKernel.h"

namespace {

namespace fs = std::filesystem;
using platform::posix::DosDrives;
using testing_support::TempDir;

// A file that cannot be opened reads as an empty string, so comparing with non-empty text also
// proves that the file exists.
std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The host names mix upper and lower case on purpose, so that a lookup in another spelling has to
// find the real entry rather than just join strings.
class DosDrivesTest : public ::testing::Test {
 protected:
  // The last argument is the drive that names without a letter refer to. The files are written
  // after the drives are set up, so the tests rely on names being looked up at the time of each
  // call.
  DosDrivesTest() : drives({{'C', c.path().string()}, {'D', d.path().string()}}, 'C') {
    c.Write("ZORP/dmp16.pcx", "picture");
    c.Write("Sub/Deeper/note.txt", "note");
    d.Write("readme", "d");
  }
  // Joins the spelling exactly as given, with no lookup, so an expected path must carry the host's
  // own case.
  std::string Host(const std::string& relative) const { return (c.path() / relative).string(); }

  // The directories must be declared before the drives: members are initialised in this order, and
  // the constructor takes both paths. Destruction runs the other way, so the drives go first.
  TempDir c, d;
  DosDrives drives;
};

TEST_F(DosDrivesTest, NamesResolveInsideTheirDriveIgnoringCase) {
  // An empty host means the name is refused. The last part of a name may be missing, but a
  // directory before it may not: C:..\..\NEW stops at the root and gives NEW there, while
  // C:\..\..\..\etc\passwd stops at the same root and fails because there is no etc in it.
  struct Case {
    const char* name;
    std::string host;
  } const cases[] = {
      {"C:\\ZORP\\DMP16.PCX", Host("ZORP/dmp16.pcx")},
      {"zorp/dmp16.pcx", Host("ZORP/dmp16.pcx")},
      {"C:ZORP\\DMP16.PCX", Host("ZORP/dmp16.pcx")},
      {"c:\\zorp\\.\\..\\ZORP\\dmp16.PCX", Host("ZORP/dmp16.pcx")},
      {"\\SUB\\DEEPER\\NOTE.TXT", Host("Sub/Deeper/note.txt")},
      // A name that does not exist yet keeps its spelling in an existing directory.
      {"C:\\SUB\\NEW.TXT", Host("Sub/NEW.TXT")},
      {"D:README", (d.path() / "readme").string()},
      // ".." never climbs above the drive's root.
      {"..\\..\\ZORP\\DMP16.PCX", Host("ZORP/dmp16.pcx")},
      {"C:\\..\\..\\..\\etc\\passwd", ""},
      {"C:..\\..\\NEW", Host("NEW")},
      {"/../../tmp", Host("tmp")},
      {"C:\\", c.path().string()},
      // No such drive, no such directory, not a DOS name.
      {"Q:\\ZORP\\DMP16.PCX", ""},
      {"C:\\NOWHERE\\DMP16.PCX", ""},
      {"C:\\ZORP\\DMP16.PCX\\X", ""},
      {"1:\\X", ""},
      {"C:\\A:B", ""},
  };
  for (const Case& t : cases) EXPECT_EQ(drives.HostPath(t.name), t.host) << t.name;
  // The length 9 keeps the NUL and the X in the string. Without it the name would end at C:\ZORP,
  // an existing directory, and would resolve.
  EXPECT_EQ(drives.HostPath(std::string("C:\\ZORP\0X", 9)), "");
}

TEST_F(DosDrivesTest, CurrentDirectoryAnchorsRelativeNamesAndStaysInTheDrive) {
  // Drive 0 stands for the current drive.
  EXPECT_EQ(drives.DirectoryOfDrive(0), "\\");
  ASSERT_TRUE(drives.ChangeDirectory('C', "SUB\\DEEPER"));
  // The directory is reported in the host's spelling, not in the one passed to ChangeDirectory.
  EXPECT_EQ(drives.DirectoryOfDrive('c'), "\\Sub\\Deeper");
  EXPECT_EQ(drives.HostPath("NOTE.TXT"), Host("Sub/Deeper/note.txt"));
  EXPECT_EQ(drives.HostPath("..\\..\\ZORP\\DMP16.PCX"), Host("ZORP/dmp16.pcx"));
  // Two of the four steps up reach the root from \Sub\Deeper; the other two stay there.
  EXPECT_EQ(drives.HostPath("..\\..\\..\\..\\X"), Host("X"));
  EXPECT_EQ(drives.HostPath("\\ZORP\\DMP16.PCX"), Host("ZORP/dmp16.pcx"));
  EXPECT_TRUE(drives.FindFirst("note.txt"));
  ASSERT_TRUE(drives.ChangeDirectory('C', "..\\..\\..\\.."));
  EXPECT_EQ(drives.DirectoryOfDrive('C'), "\\");
  EXPECT_FALSE(drives.ChangeDirectory('C', "ZORP\\DMP16.PCX"));
  EXPECT_FALSE(drives.ChangeDirectory('C', "NOWHERE"));
  EXPECT_FALSE(drives.ChangeDirectory('Q', "\\"));
  // An unknown drive gives an empty string, which cannot be confused with a root, reported as a
  // single backslash.
  EXPECT_EQ(drives.DirectoryOfDrive('Q'), "");
  EXPECT_EQ(drives.CurrentDrive(), 'C');
}

TEST(DosPattern, MatchesFieldByFieldAsDosDoes) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } const cases[] = {
      {"*.ICN", "printer.icn", true},
      {"*.ICN", "PRINTER.ICO", false},
      {"*.ICN", "icn", false},
      {"~S1-?.SCR", "~s1-4.scr", true},
      {"~S1-?.SCR", "~S1-.SCR", true},
      {"~S1-?.SCR", "~S1-10.SCR", false},
      {"~S1-?.SCR", "~S2-1.SCR", false},
      {"*", "README", true},
      {"*", "readme.txt", false},
      {"*.*", "readme", true},
      {"*.*", "a.b", true},
      {"A*Z.TXT", "ABC.TXT", true},
      {"VEXO.INI", "vexo.ini", true},
      {"VEXO.INI", "vexo.ini.bak", false},
      {"?.C", "ab.c", false},
      {"??.C", "a.c", true},
      {"DMP16.PCX", "dmp16.pcx", true},
      {"DMP16", "dmp16.pcx", false},
  };
  for (const Case& t : cases) {
    EXPECT_EQ(platform::posix::MatchesDosPattern(t.pattern, t.name), t.matches) << t.pattern << " " << t.name;
  }
}

TEST_F(DosDrivesTest, OnlyOrdinaryFilesAreFound) {
  // This makes folder.icn a directory, so both the wildcard and the exact name would match it if
  // directories counted.
  fs::create_directories(c.path() / "ICON" / "folder.icn");
  EXPECT_FALSE(drives.FindFirst("ICON\\*.ICN"));
  EXPECT_FALSE(drives.FindFirst("ICON\\FOLDER.ICN"));
  c.Write("ICON/printer.ICN", "");
  EXPECT_TRUE(drives.FindFirst("icon\\*.icn"));
  EXPECT_TRUE(drives.FindFirst("C:\\ICON\\PRINTER.ICN"));
  // A name must end in a file part, and a wildcard is accepted in that last part, not in a
  // directory before it.
  EXPECT_FALSE(drives.FindFirst("C:\\ICON\\"));
  EXPECT_FALSE(drives.FindFirst("C:\\*\\PRINTER.ICN"));
  EXPECT_FALSE(drives.FindFirst("Q:*.*"));
}

TEST_F(DosDrivesTest, FilesOpenReadSeekAndClose) {
  const int first = drives.Open("ZORP\\DMP16.PCX");
  const int second = drives.Open("\\SUB\\DEEPER\\NOTE.TXT");
  // Handles start at 5, since DOS programs have 0 to 4 as their standard devices.
  EXPECT_EQ(first, 5);
  EXPECT_EQ(second, 6);
  uint8_t buffer[16] = {};
  EXPECT_EQ(drives.Read(first, buffer), 7);
  EXPECT_EQ(std::string(buffer, buffer + 7), "picture");
  EXPECT_EQ(drives.Read(first, buffer), 0);
  EXPECT_EQ(drives.Seek(first, 3, 0), 3);
  // Origin 2 counts from the end: 7 bytes less 1 is position 6. Origin 7 does not exist and is
  // refused.
  EXPECT_EQ(drives.Seek(first, -1, 2), 6);
  EXPECT_EQ(drives.Seek(first, 0, 7), -platform::kDosInvalidFunction);
  // A file from Open is for reading; writing needs a handle from Create or CreateNew.
  EXPECT_EQ(drives.Write(first, buffer), -platform::kDosAccessDenied);
  EXPECT_EQ(drives.Close(first), 0);
  EXPECT_EQ(drives.Close(first), platform::kDosInvalidHandle);
  EXPECT_EQ(drives.Read(first, buffer), -platform::kDosInvalidHandle);
  // Handle 6 is still open here, so 5 is the one that was freed by Close.
  EXPECT_EQ(drives.Open("zorp\\dmp16.pcx"), 5) << "the lowest free handle is taken";
  EXPECT_EQ(drives.Open("ZORP"), -platform::kDosAccessDenied);
  EXPECT_EQ(drives.Open("ZORP\\*.PCX"), -platform::kDosFileNotFound);
  EXPECT_EQ(drives.Open("NOWHERE\\X"), -platform::kDosPathNotFound);
  EXPECT_EQ(drives.Open("Q:X"), -platform::kDosInvalidDrive);
}

TEST_F(DosDrivesTest, CreateMakesPrivateEmptiedFilesAndFollowsNoLink) {
  c.Write("OLD.SCR", "old contents");
  // Starting from 0644 shows that Create also tightens the permissions of a file that already
  // exists.
  fs::permissions(c.path() / "OLD.SCR", fs::perms(0644));
  const int handle = drives.Create("old.scr");
  ASSERT_GE(handle, 5);
  const uint8_t bytes[] = {1, 2, 3};
  EXPECT_EQ(drives.Write(handle, bytes), 3);
  EXPECT_EQ(drives.Close(handle), 0);
  // The old text was longer than three bytes, so an exact match proves that it was cut off and not
  // just overwritten at the start.
  EXPECT_EQ(Contents(c.path() / "OLD.SCR"), "\x01\x02\x03");
  EXPECT_EQ(fs::status(c.path() / "OLD.SCR").permissions() & fs::perms::all, fs::perms(0600));

  const int fresh = drives.Create("C:\\SUB\\NEW.SCR");
  ASSERT_GE(fresh, 5);
  drives.Close(fresh);
  EXPECT_EQ(fs::status(c.path() / "Sub" / "NEW.SCR").permissions() & fs::perms::all, fs::perms(0600));

  const fs::path target = d.path() / "readme";
  fs::create_symlink(target, c.path() / "LINK.SCR");
  EXPECT_LT(drives.Create("LINK.SCR"), 0);
  EXPECT_EQ(Contents(target), "d");

  // Opening a pipe that has nobody at the other end would normally wait, and the test would hang
  // here.
  ASSERT_EQ(mkfifo((c.path() / "PIPE.SCR").c_str(), 0600), 0);
  EXPECT_LT(drives.Create("PIPE.SCR"), 0) << "a pipe at the name neither blocks nor is written";
  EXPECT_LT(drives.Open("PIPE.SCR"), 0);
  EXPECT_EQ(drives.Create("NOWHERE\\X.SCR"), -platform::kDosPathNotFound);
}

TEST_F(DosDrivesTest, CreateNewRefusesAnythingAlreadyAtTheName) {
  c.Write("PLANTED.SCR", "planted");
  fs::permissions(c.path() / "PLANTED.SCR", fs::perms(0666));
  // The hard link shares its data with D's readme, so emptying the file through this name would
  // show up there.
  fs::create_hard_link(d.path() / "readme", c.path() / "HARD.SCR");
  fs::create_symlink(d.path() / "readme", c.path() / "LINK.SCR");
  // A plain creating open would follow this link and make the missing target, which is why its
  // absence is checked below.
  fs::create_symlink(d.path() / "nothing", c.path() / "DANGLING.SCR");
  fs::create_directory(c.path() / "DIR.SCR");
  for (const char* name : {"PLANTED.SCR", "planted.scr", "HARD.SCR", "LINK.SCR", "DANGLING.SCR", "DIR.SCR"}) {
    EXPECT_EQ(drives.CreateNew(name), -platform::kDosFileExists) << name;
  }
  EXPECT_EQ(Contents(c.path() / "PLANTED.SCR"), "planted");
  EXPECT_EQ(Contents(d.path() / "readme"), "d");
  EXPECT_FALSE(fs::exists(d.path() / "nothing"));

  const int handle = drives.CreateNew("C:\\SUB\\NEW.SCR");
  ASSERT_GE(handle, 5);
  const uint8_t bytes[] = {7};
  EXPECT_EQ(drives.Write(handle, bytes), 1);
  drives.Close(handle);
  EXPECT_EQ(Contents(c.path() / "Sub" / "NEW.SCR"), "\x07");
  EXPECT_EQ(fs::status(c.path() / "Sub" / "NEW.SCR").permissions() & fs::perms::all, fs::perms(0600));
  EXPECT_EQ(drives.CreateNew("NOWHERE\\X.SCR"), -platform::kDosPathNotFound);
}

TEST_F(DosDrivesTest, PrivateDirectoriesAreUniqueTheUsersAloneAndGoWithTheirFiles) {
  const std::string first = drives.MakePrivateDirectory("C:\\SUB\\");
  const std::string second = drives.MakePrivateDirectory("c:sub");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  // Finding the prefix at position 0 means the result begins with the argument as it was spelled,
  // with a backslash added where it lacked one.
  EXPECT_EQ(first.rfind("C:\\SUB\\", 0), 0u) << first;
  EXPECT_EQ(second.rfind("c:sub\\", 0), 0u) << second;
  EXPECT_EQ(first.back(), '\\');
  const fs::path first_host = drives.HostPath(first), second_host = drives.HostPath(second);
  EXPECT_NE(first_host, second_host);
  for (const fs::path& made : {first_host, second_host}) {
    EXPECT_EQ(made.parent_path(), c.path() / "Sub");
    EXPECT_TRUE(fs::is_directory(made));
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms(0700));
  }

  // The returned name ends in a backslash, so a file name can be appended directly.
  const int handle = drives.CreateNew(first + "~S1-1.SCR");
  ASSERT_GE(handle, 5);
  drives.Close(handle);
  EXPECT_TRUE(fs::exists(first_host / "~S1-1.SCR"));
  EXPECT_EQ(drives.RemovePrivateDirectory(first), 0);
  EXPECT_FALSE(fs::exists(first_host));
  EXPECT_NE(drives.RemovePrivateDirectory(first), 0);

  // A link is not taken for the directory, nor is its target emptied.
  fs::create_directory_symlink(c.path() / "ZORP", c.path() / "ZLINK");
  EXPECT_NE(drives.RemovePrivateDirectory("C:\\ZLINK"), 0);
  EXPECT_TRUE(fs::exists(c.path() / "ZORP" / "dmp16.pcx"));

  EXPECT_EQ(drives.MakePrivateDirectory("C:\\NOWHERE\\"), "");
  EXPECT_EQ(drives.MakePrivateDirectory("C:\\ZORP\\DMP16.PCX"), "") << "a file is no directory";
  EXPECT_EQ(drives.MakePrivateDirectory("Q:\\"), "");
}

// Moved aside and another directory put under its name: every operation on
// a name inside it still reaches the directory that was made.
TEST_F(DosDrivesTest, APrivateDirectoryMovedAsideAndReplacedIsStillTheOneUsed) {
  const std::string made = drives.MakePrivateDirectory("C:\\SUB\\");
  ASSERT_FALSE(made.empty());
  // The host path has to be taken before the rename, while the name and the directory still belong
  // together.
  const fs::path host = drives.HostPath(made), moved = c.path() / "Sub" / "MOVED";
  fs::rename(host, moved);
  fs::create_directory(host);
  std::ofstream(host / "THEIRS.SCR") << "theirs";

  const int handle = drives.CreateNew(made + "OURS.SCR");
  ASSERT_GE(handle, 5);
  const uint8_t bytes[] = {7};
  EXPECT_EQ(drives.Write(handle, bytes), 1);
  drives.Close(handle);
  EXPECT_EQ(Contents(moved / "OURS.SCR"), "\x07");
  EXPECT_FALSE(fs::exists(host / "OURS.SCR"));
  const int reread = drives.Open(made + "OURS.SCR");
  EXPECT_GE(reread, 5);
  drives.Close(reread);
  // THEIRS.SCR does exist at the host path, but not in the directory that was made, so it is not
  // found.
  EXPECT_EQ(drives.Open(made + "THEIRS.SCR"), -platform::kDosFileNotFound);
  EXPECT_EQ(drives.Delete(made + "THEIRS.SCR"), platform::kDosFileNotFound);

  testing::internal::CaptureStderr();
  // Removal succeeds on the moved directory, takes OURS.SCR with it, leaves the replacement alone
  // and reports the move on stderr.
  EXPECT_EQ(drives.RemovePrivateDirectory(made), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("moved a directory of the program's own"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(moved));
  EXPECT_EQ(Contents(host / "THEIRS.SCR"), "theirs");
}

TEST_F(DosDrivesTest, DeleteRemovesFilesButNotDirectoriesOrLinkTargets) {
  fs::create_symlink(d.path() / "readme", c.path() / "LINK");
  // Deleting a link takes away the link itself and leaves the file on D.
  EXPECT_EQ(drives.Delete("link"), 0);
  EXPECT_TRUE(fs::exists(d.path() / "readme"));
  EXPECT_EQ(drives.Delete("ZORP\\DMP16.PCX"), 0);
  EXPECT_FALSE(fs::exists(c.path() / "ZORP" / "dmp16.pcx"));
  EXPECT_EQ(drives.Delete("ZORP\\DMP16.PCX"), platform::kDosFileNotFound);
  EXPECT_EQ(drives.Delete("ZORP"), platform::kDosAccessDenied);
  EXPECT_TRUE(fs::is_directory(c.path() / "ZORP"));
}

TEST_F(DosDrivesTest, UnreadableFilesAreReportedWithTheHostPathAndReason) {
  // A directory under the file's name gives a read failure with a reason other than a missing
  // file.
  fs::create_directories(c.path() / "VEXO.INI");
  struct Case {
    const char* name;
    std::string line;
  } const cases[] = {
      {"C:\\NONE.PCX",
       "cannot read C:\\NONE.PCX (" + Host("NONE.PCX") + "): No such file or directory; it is left out"},
      {"C:\\VEXO.INI", "cannot read C:\\VEXO.INI (" + Host("VEXO.INI") + "): Is a directory; it is left out"},
      {"Q:\\X.PCX", "cannot read Q:\\X.PCX: the name leads to no drive; it is left out"},
  };
  // The second argument ends the message by telling the user what follows from the failure. A name
  // without a drive has no host path to show.
  for (const Case& t : cases) {
    testing::internal::CaptureStderr();
    drives.ReportUnreadable(t.name, "it is left out");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "dmpsetup: " + t.line + "\n") << t.name;
  }
}

TEST_F(DosDrivesTest, FreeSpaceIsTheHostDirectorysAndZeroForNoDrive) {
  EXPECT_GT(drives.DiskFreeBytes(0), 0);
  EXPECT_GT(drives.DiskFreeBytes('d'), 0);
  EXPECT_EQ(drives.DiskFreeBytes('Q'), 0);
  // A drive may be set up on a directory that does not exist; it then reports no free space.
  DosDrives missing({{'E', (c.path() / "gone").string()}}, 'E');
  EXPECT_EQ(missing.DiskFreeBytes('E'), 0);
}

}  // namespace
