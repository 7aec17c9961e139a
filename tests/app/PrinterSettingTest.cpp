// The setting file that keeps the user's choice of printer: saved, read
// back, forgotten, malformed, and a directory it cannot be written in.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <iostream>
#include <sstream>

#include "app/PrinterChoice.h"
#include "tests/support/TestKernel.h"
#include "tests/support/Unprivileged.h"

namespace {

namespace fs = std::filesystem;
using dmpsetup::ReadSavedPrinter;
using dmpsetup::SavePrinter;

// Binary mode keeps CR LF and a byte-order mark as they are, so comparisons are byte for byte. A
// file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Sorted because directory_iterator gives no fixed order. Names that begin with a dot are listed
// too, which is how the tests notice a temporary file that a save left behind.
std::vector<std::string> Entries(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PrinterSetting, SavedReadBackAndForgotten) {
  testing_support::TempDir home;
  // With no configuration directory given (the first argument), the path falls back to .config
  // below the home directory.
  const fs::path file = dmpsetup::UserSettingFile(nullptr, home.path().c_str());
  EXPECT_EQ(file, home.path() / ".config/dmpsetup/dmpsetup.conf");
  SavePrinter(file, "queue:dmp");
  // Every directory made on the way is the user's alone.
  for (const fs::path& made : {home.path() / ".config", home.path() / ".config/dmpsetup"}) {
    // The mask 07777 takes in the set-id and sticky bits as well, so the mode must be 0700
    // exactly.
    struct stat info {};
    ASSERT_EQ(stat(made.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u) << made;
  }
  // Listing the folder, instead of only looking for the file, also shows that the save left
  // nothing else there.
  EXPECT_EQ(Entries(file.parent_path()), std::vector<std::string>{"dmpsetup.conf"});
  // One stream collects the complaints of every read in this test, so the single check at the end
  // covers them all.
  std::ostringstream complaints;
  auto saved = ReadSavedPrinter({file}, complaints);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->value, "queue:dmp");
  EXPECT_EQ(saved->file, file);

  SavePrinter(file, "/dev/usb/lp1");
  saved = ReadSavedPrinter({file}, complaints);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->value, "/dev/usb/lp1");

  // An empty value means forget. The file held nothing but what the first save put there, so the
  // file itself goes and not just its printer line.
  SavePrinter(file, "");
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(ReadSavedPrinter({file}, complaints));
  // Forgetting what is not saved is no error.
  SavePrinter(file, "");
  EXPECT_EQ(complaints.str(), "");
}

TEST(PrinterSetting, TheUsersFileAfterTheSystemWideOnes) {
  testing_support::TempDir dir;
  // The arguments are the user's configuration directory, the home directory and the
  // colon-separated system-wide list. That list names the most important directory first, while
  // the result has the most important file last: "first:relative:second" gives second, first, then
  // the user's. The relative entry is dropped, hence three files and not four.
  const std::vector<fs::path> files =
      dmpsetup::SettingFiles((dir.path() / "home").c_str(), nullptr,
                             ((dir.path() / "first").string() + ":relative:" + (dir.path() / "second").string()).c_str());
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0], dir.path() / "second/dmpsetup/dmpsetup.conf");
  EXPECT_EQ(files[1], dir.path() / "first/dmpsetup/dmpsetup.conf");
  EXPECT_EQ(files[2], dir.path() / "home/dmpsetup/dmpsetup.conf");
  // With neither variable given, the defaults are /etc/xdg and .config below the home directory,
  // again with the user's file last.
  EXPECT_EQ(dmpsetup::SettingFiles(nullptr, "/home/u", nullptr),
            (std::vector<fs::path>{"/etc/xdg/dmpsetup/dmpsetup.conf", "/home/u/.config/dmpsetup/dmpsetup.conf"}));
  // A relative XDG_CONFIG_HOME is not used.
  EXPECT_EQ(dmpsetup::UserSettingFile("config", "/home/u"), "/home/u/.config/dmpsetup/dmpsetup.conf");
  // With neither directory known there is no place for a user's file, and the empty path says so.
  EXPECT_EQ(dmpsetup::UserSettingFile(nullptr, nullptr), "");

  // files[0] and files[1] now hold different printers and files[2] does not exist yet. The later
  // file wins, so queue:office is expected until the save below creates files[2]. A file that is
  // not there causes no complaint.
  dir.Write("second/dmpsetup/dmpsetup.conf", "printer = /dev/usb/lp0\n");
  dir.Write("first/dmpsetup/dmpsetup.conf", "# the office's printer\nprinter=queue:office\n");
  std::ostringstream complaints;
  EXPECT_EQ(ReadSavedPrinter(files, complaints)->value, "queue:office");
  SavePrinter(files[2], "/dev/usb/lp2");
  EXPECT_EQ(ReadSavedPrinter(files, complaints)->value, "/dev/usb/lp2");
  EXPECT_EQ(ReadSavedPrinter(files, complaints)->file, files[2]);
  EXPECT_EQ(complaints.str(), "");
}

// A wrong line is left out with one line that names it; the rest of the
// file is used.
TEST(PrinterSetting, AWrongLineIsOneLineAndTheRestOfTheFileIsUsed) {
  // Together the cases fix the reading rules. Blank and comment lines count in the line number, so
  // "colour = red" after "# mine" and an empty line is reported at 3. A '#' starts a comment only
  // at the start of a line or after a blank, so "|lp -d#x" stays whole. Of several good printer
  // lines the last one counts, and a wrong line after a good one does not cancel it.
  const struct {
    const char* name;
    std::string text;
    std::string value;      // what the file gives; empty: nothing
    std::string complaint;  // after "dmpsetup: FILE"; empty: none
  } cases[] = {
      {"unknown key", "# mine\n\ncolour = red\nprinter = /dev/usb/lp1\n", "/dev/usb/lp1",
       ":3: unknown setting colour; the line is left out\n"},
      {"a key with a control character", "\x1b[2J = x\n", "", ":1: unknown setting $'\\033''[2J'; the line is left out\n"},
      {"no equals sign", "printer /dev/usb/lp1\n", "", ":1: expected printer = TARGET; the line is left out\n"},
      {"a relative path after a good line", "printer = /dev/usb/lp1\nprinter = lp1\n", "/dev/usb/lp1",
       ":2: printer = lp1: a path must be absolute (a device such as /dev/usb/lp0, or a file); the line is left "
       "out\n"},
      {"a queue name with a space", "printer = queue:a b\n", "",
       ":1: printer = 'queue:a b': a CUPS queue's name has no space, '/' or '#'; the line is left out\n"},
      {"an empty value", "printer =\n", "", ":1: printer = '': the value is empty; the line is left out\n"},
      {"a comment for a value", "printer = # none\n", "", ":1: printer = '': the value is empty; the line is left out\n"},
      {"a comment after blanks", "printer = /dev/usb/lp0  # my cable\n", "/dev/usb/lp0", ""},
      {"a # inside a value", "printer = |lp -d#x\n", "|lp -d#x", ""},
      {"the key in any case, blanks and tabs", "\n  \t\nPrInTeR\t=\t/dev/usb/lp2\t\n", "/dev/usb/lp2", ""},
      {"a byte-order mark", "\xEF\xBB\xBFprinter = /dev/usb/lp3\r\n", "/dev/usb/lp3", ""},
      {"the last printer line counts", "printer = /dev/usb/lp1\nPRINTER = queue:dmp\n", "queue:dmp", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    const fs::path file = dir.Write("dmpsetup.conf", c.text);
    std::ostringstream complaints;
    const auto saved = ReadSavedPrinter({file}, complaints);
    // No saved printer is compared as an empty string, which the table uses for "nothing".
    EXPECT_EQ(saved ? saved->value : "", c.value);
    // The whole stream is compared, so a second complaint, or one where none is due, fails the
    // case too.
    EXPECT_EQ(complaints.str(), c.complaint.empty() ? "" : "dmpsetup: " + file.string() + c.complaint);
    // What the chooser shows: the same problems, without the prefix.
    EXPECT_EQ(dmpsetup::ReadSettings({file}, nullptr).problems.size(), c.complaint.empty() ? 0u : 1u);
  }
}

// A file that cannot be used, or that someone else may have written, is
// left out with one line: the system-wide choice stands.
TEST(PrinterSetting, AFileThatCannotBeUsedOrTrustedIsOneLineAndLeftOut) {
  // The expected complaints below spell this number out, so the two must change together.
  const uid_t stranger = 12345;
  // Each make puts the user's file, or its folder, into one state. Some states would hurt a
  // careless reader: opening a FIFO waits for a writer, and /dev/zero never ends. The 1 GB file is
  // sparse, since truncate only sets its length, so it costs no disk space and still exceeds the
  // 64 KB limit.
  const struct {
    const char* name;
    std::function<void(const fs::path& file)> make;
    // FOLDER stands for the folder of the user's file, whose path is known only once the temporary
    // directory exists.
    std::string complaint;  // after "dmpsetup: FILE: "; empty: the file is used
  } cases[] = {
      {"a directory", [](const fs::path& f) { fs::create_directories(f); }, "a directory, not a file"},
      {"unreadable", [](const fs::path& f) { std::ofstream(f) << "printer = /dev/usb/lp1\n"; chmod(f.c_str(), 0); },
       "Permission denied"},
      {"a FIFO", [](const fs::path& f) { mkfifo(f.c_str(), 0644); }, "a FIFO, not a regular file"},
      {"/dev/zero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }, "a device, not a regular file"},
      {"1 GB", [](const fs::path& f) { std::ofstream(f).close(); truncate(f.c_str(), 1L << 30); }, "larger than 64 KB"},
      {"another user's",
       [&](const fs::path& f) { std::ofstream(f) << "printer = /dev/usb/lp1\n"; chown(f.c_str(), stranger, stranger); },
       "it belongs to another user (uid 12345)"},
      {"writable by its group",
       [](const fs::path& f) { std::ofstream(f) << "printer = /dev/usb/lp1\n"; chmod(f.c_str(), 0664); },
       "others may change it (mode 0664)"},
      {"in a folder anyone may change",
       [](const fs::path& f) { std::ofstream(f) << "printer = /dev/usb/lp1\n"; chmod(f.parent_path().c_str(), 0777); },
       "others may change its folder FOLDER (mode 0777)"},
      {"in a folder of another user's",
       [&](const fs::path& f) { std::ofstream(f) << "printer = /dev/usb/lp1\n"; chown(f.parent_path().c_str(), stranger, 0); },
       "its folder FOLDER belongs to another user (uid 12345)"},
      {"in a sticky folder anyone may write to",
       [](const fs::path& f) { std::ofstream(f) << "printer = /dev/usb/lp1\n"; chmod(f.parent_path().c_str(), 01777); },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    // The reading below is done as an ordinary user, who must be able to pass through this
    // directory. Setting the modes with chmod, here and below, makes them independent of the umask
    // the tests run under.
    chmod(dir.path().c_str(), 0755);
    // The system-wide file names lp0 and the user's file lp1, so the value that is read tells
    // which of the two was used.
    const fs::path system = dir.Write("xdg/dmpsetup/dmpsetup.conf", "printer = /dev/usb/lp0\n");
    const fs::path user = dir.path() / "home/dmpsetup/dmpsetup.conf";
    fs::create_directories(user.parent_path());
    for (const fs::path& d : {dir.path() / "xdg", dir.path() / "xdg/dmpsetup", dir.path() / "home",
                              dir.path() / "home/dmpsetup"})
      chmod(d.c_str(), 0755);
    chmod(system.c_str(), 0644);
    // This comes after the chmod calls above because some cases set the folder's mode or owner
    // themselves, and a later chmod to 0755 would undo a mode such as 0777.
    c.make(user);
    struct stat made {};
    // Only root can give a file away, so the chown cases need a check that it worked. The file's
    // owner is looked at first, then the folder's, with the same struct filled again: one case
    // changes the file and the other the folder, and either one being the stranger's is enough to
    // run the case.
    if (std::string_view(c.name).find("another user") != std::string_view::npos &&
        (lstat(user.c_str(), &made) != 0 || (made.st_uid != stranger && stat(user.parent_path().c_str(), &made) == 0 &&
                                             made.st_uid != stranger))) {
      std::cout << "not root: the case is not run\n";
      continue;
    }
    // As an ordinary user, so that an unreadable file is unreadable.
    const std::string seen = testing_support::AsUnprivilegedUser([&] {
      std::ostringstream complaints;
      const auto saved = ReadSavedPrinter({system, user}, complaints);
      // One string carries the value, the file it came from and the complaints, so a single
      // comparison checks all three.
      return (saved ? saved->value + " from " + saved->file.string() : "nothing") + "\n" + complaints.str();
    });
    std::string complaint = c.complaint;
    if (const size_t at = complaint.find("FOLDER"); at != std::string::npos)
      complaint.replace(at, 6, user.parent_path().string());
    // Only the sticky folder has no complaint. Mode 01777 lets anyone create files there, but the
    // sticky bit keeps other users from renaming or removing this one, so it is used where the
    // same folder with 0777 is refused.
    if (complaint.empty())
      EXPECT_EQ(seen, "/dev/usb/lp1 from " + user.string() + "\n");
    else
      EXPECT_EQ(seen, "/dev/usb/lp0 from " + system.string() + "\ndmpsetup: " + user.string() + ": " + complaint +
                          "; the file is left out\n");
  }
}

TEST(PrinterSetting, ADirectoryItCannotWriteInKeepsTheOldFile) {
  testing_support::TempDir dir;
  // The ordinary user who tries the save below has to reach the file through this directory.
  chmod(dir.path().c_str(), 0755);
  const fs::path file = dir.path() / "config/dmpsetup/dmpsetup.conf";
  // The first save has to come before the folders lose their write permission, so that there is an
  // old file to keep.
  SavePrinter(file, "/dev/usb/lp0");
  const std::string before = ReadAll(file);
  // Mode 0555 leaves reading and searching allowed and takes away only the making, renaming and
  // removing of entries. The save is then tried as an ordinary user, because root is not held back
  // by these modes.
  for (const fs::path& d : {dir.path() / "config", file.parent_path()}) chmod(d.c_str(), 0555);
  const std::string seen = testing_support::AsUnprivilegedUser([&] {
    try {
      SavePrinter(file, "queue:dmp");
      // Both outcomes come back as text, so a save that wrongly succeeds shows up as "saved" in
      // the comparison below.
      return std::string("saved");
    } catch (const dmpsetup::SettingError& error) {
      return std::string(error.what());
    }
  });
  EXPECT_EQ(seen, "cannot write in " + file.parent_path().string() + ": Permission denied");
  EXPECT_EQ(ReadAll(file), before);
  EXPECT_EQ(Entries(file.parent_path()), std::vector<std::string>{"dmpsetup.conf"});

  // A directory in the way of the file: no temporary file is left behind.
  chmod(file.parent_path().c_str(), 0755);
  // Removing the file needs write permission on its folder, which the chmod just above gives back.
  fs::remove(file);
  fs::create_directory(file);
  try {
    SavePrinter(file, "queue:dmp");
    ADD_FAILURE() << "saved over a directory";
  } catch (const dmpsetup::SettingError& error) {
    EXPECT_EQ(std::string(error.what()), "cannot write " + file.string() + ": Is a directory");
  }
  // The one name left is that of the directory itself, so nothing the failed save may have written
  // is still there.
  EXPECT_EQ(Entries(file.parent_path()), std::vector<std::string>{"dmpsetup.conf"});
  EXPECT_TRUE(fs::is_directory(file));

  // A file where the directory should be.
  const fs::path blocked = dir.Write("plain", "") / "dmpsetup/dmpsetup.conf";
  // A plain file stands where a directory is needed, so the save fails while making directories,
  // and the message names the directory and not the setting file.
  try {
    SavePrinter(blocked, "queue:dmp");
    ADD_FAILURE() << "saved below a file";
  } catch (const dmpsetup::SettingError& error) {
    EXPECT_EQ(std::string(error.what()),
              "cannot make the directory " + blocked.parent_path().string() + ": Not a directory");
  }
}

TEST(PrinterSetting, AValueThatIsNoTargetIsNotSaved) {
  testing_support::TempDir dir;
  const fs::path file = dir.path() / "dmpsetup/dmpsetup.conf";
  try {
    SavePrinter(file, "queue:");
    ADD_FAILURE() << "saved";
  } catch (const dmpsetup::SettingError& error) {
    // The double colon is the value "queue:" followed by the message's own colon.
    EXPECT_EQ(std::string(error.what()), "cannot save queue:: queue: names no queue");
  }
  // Not even the folder exists, which shows that the value is checked before anything is made on
  // disk.
  EXPECT_FALSE(fs::exists(file.parent_path()));
}

// --save-printer changes the printer line and nothing else.
TEST(PrinterSetting, ASaveEditsOnlyThePrinterLine) {
  // A new file starts with this line. It also marks a file as the program's own: with nothing but
  // this line and blank lines left, forgetting the printer removes the file, while a file with the
  // user's "# mine" stays.
  const std::string header = "# Where dmpsetup sends the printer codes; dmpsetup --save-printer changes this.\n";
  // The first printer line is replaced where it stands and later ones are removed, since the last
  // one would otherwise win when read: "/a", "x", "/c" saved as "/b" leaves "/b" and "x". A
  // comment behind the value survives after a single blank, and a last line without a newline gets
  // one before a printer line is added.
  const struct {
    const char* name;
    std::optional<std::string> before;  // nullopt: no file
    // Not used where there is no file before; mode_after likewise where there is none after.
    mode_t mode;
    std::string value;
    std::optional<std::string> after;  // nullopt: no file
    mode_t mode_after;
  } cases[] = {
      {"a new file", std::nullopt, 0, "/dev/usb/lp1", header + "printer = /dev/usb/lp1\n", 0644},
      {"comments, blank lines and other lines kept, the mode too",
       "# mine\n\ncolour = red\nprinter = /dev/usb/lp0  # my cable\n# end\n", 0600, "queue:dmp",
       "# mine\n\ncolour = red\nprinter = queue:dmp # my cable\n# end\n", 0600},
      {"added where missing", "# mine", 0640, "/dev/usb/lp1", "# mine\nprinter = /dev/usb/lp1\n", 0640},
      {"later printer lines go", "printer = /a\nx\nPRINTER = /c\n", 0644, "/b", "printer = /b\nx\n", 0644},
      {"removed by ''", "# mine\nprinter = /a\n", 0644, "", "# mine\n", 0644},
      {"a file of its own forgotten", header + "printer = /a\n\n", 0644, "", std::nullopt, 0},
      {"a byte-order mark and CR LF kept", "\xEF\xBB\xBFprinter = /a\r\n# c\r\n", 0644, "/b",
       "\xEF\xBB\xBFprinter = /b\r\n# c\r\n", 0644},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    const fs::path file = dir.path() / "dmpsetup/dmpsetup.conf";
    if (c.before) {
      dir.Write("dmpsetup/dmpsetup.conf", *c.before);
      // The mode is set explicitly so that the umask has no part in what the save is expected to
      // keep.
      chmod(file.c_str(), c.mode);
    }
    // SavePrinter returns the file it wrote, which is the given path as long as no symbolic link
    // is involved.
    EXPECT_EQ(SavePrinter(file, c.value), file);
    // An ASSERT, because the checks below read the file and make sense only when its presence is
    // as expected.
    ASSERT_EQ(fs::exists(file), c.after.has_value());
    EXPECT_EQ(Entries(file.parent_path()), c.after ? std::vector<std::string>{"dmpsetup.conf"} : std::vector<std::string>{});
    if (!c.after) continue;
    EXPECT_EQ(ReadAll(file), *c.after);
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    // The 0600 and 0640 cases show that an edit keeps the file's mode, while a new file gets 0644.
    EXPECT_EQ(info.st_mode & 07777, c.mode_after);
    // The complaints are collected but not compared: kept lines such as "colour = red" are not
    // valid settings and may well cause some.
    std::ostringstream complaints;
    const auto saved = ReadSavedPrinter({file}, complaints);
    EXPECT_EQ(saved ? saved->value : "", c.value);
  }
}

TEST(PrinterSetting, ASymbolicLinkIsEditedAtItsTargetAndLeftOversOfDeadSavesGo) {
  testing_support::TempDir dir;
  // The real file lives in another folder than the link, so the test can tell which of the two
  // folders a save works in.
  const fs::path target = dir.Write("dotfiles/dmpsetup.conf", "# kept in git\nprinter = /a\n");
  const fs::path file = dir.path() / "config/dmpsetup/dmpsetup.conf";
  fs::create_directories(file.parent_path());
  fs::create_symlink(target, file);
  // What saves that were killed left behind, and a file of the user's own.
  dir.Write("config/dmpsetup/.dmpsetup.conf.Ab12Cd", "printer = /old\n");
  dir.Write("dotfiles/.dmpsetup.conf.zzzzzz", "");
  // The two left-overs above end in six letters or digits. This ending has seven characters and a
  // hyphen, and must survive both saves.
  dir.Write("config/dmpsetup/.dmpsetup.conf.keep-me", "");
  // The returned path is the link's target, because that is the file that was edited; the link
  // itself stays a link.
  EXPECT_EQ(SavePrinter(file, "/b"), target);
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(ReadAll(target), "# kept in git\nprinter = /b\n");
  EXPECT_EQ(Entries(target.parent_path()), std::vector<std::string>{"dmpsetup.conf"});
  // The left-over beside the link is still here, since this save wrote in the target's folder and
  // cleaned only that one.
  EXPECT_EQ(Entries(file.parent_path()), (std::vector<std::string>{".dmpsetup.conf.Ab12Cd", ".dmpsetup.conf.keep-me",
                                                                   "dmpsetup.conf"}));
  // The link's own folder is cleaned when a save writes there.
  fs::remove(file);
  // With the link gone this creates an ordinary file in the link's old folder, so now the
  // left-over there goes as well.
  SavePrinter(file, "/c");
  EXPECT_EQ(Entries(file.parent_path()), (std::vector<std::string>{".dmpsetup.conf.keep-me", "dmpsetup.conf"}));
}

// Reading strips blanks around a value and cuts it at a '#' that follows a blank. "|lp -d dmp #
// the office" would come back as "|lp -d dmp", so the save refuses it instead of changing it
// silently.
TEST(PrinterSetting, AValueThatWouldNotReadBackIsNotSaved) {
  const struct {
    std::string value;
    std::string problem;
  } cases[] = {
      {"/tmp/out.bin ", "the value begins or ends with a blank"},
      {" /tmp/out.bin", "the value begins or ends with a blank"},
      {"|lp -d dmp # the office", "a blank before '#' would start a comment"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    testing_support::TempDir dir;
    const fs::path file = dir.Write("dmpsetup.conf", "printer = /a\n");
    try {
      SavePrinter(file, c.value);
      ADD_FAILURE() << "saved";
    } catch (const dmpsetup::SettingError& error) {
      EXPECT_EQ(std::string(error.what()), "cannot save '" + c.value + "': " + c.problem);
    }
    // A refused value leaves the earlier setting as it was, byte for byte.
    EXPECT_EQ(ReadAll(file), "printer = /a\n");
  }
}

}  // namespace
