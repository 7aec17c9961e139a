// The setting file that keeps the user's choice of printer: saved, read
// back, forgotten, malformed, and a directory it cannot be written in.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "app/PrinterChoice.h"
#include "tests/support/TestKernel.h"
#include "tests/support/Unprivileged.h"

namespace {

namespace fs = std::filesystem;
using dmpsetup::ReadSavedPrinter;
using dmpsetup::SavePrinter;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> Entries(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PrinterSetting, SavedReadBackAndForgotten) {
  testing_support::TempDir home;
  const fs::path file = dmpsetup::UserSettingFile(nullptr, home.path().c_str());
  EXPECT_EQ(file, home.path() / ".config/dmpsetup/dmpsetup.conf");
  SavePrinter(file, "queue:dmp");
  // Every directory made on the way is the user's alone.
  for (const fs::path& made : {home.path() / ".config", home.path() / ".config/dmpsetup"}) {
    struct stat info {};
    ASSERT_EQ(stat(made.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u) << made;
  }
  EXPECT_EQ(Entries(file.parent_path()), std::vector<std::string>{"dmpsetup.conf"});
  std::ostringstream complaints;
  auto saved = ReadSavedPrinter({file}, complaints);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->value, "queue:dmp");
  EXPECT_EQ(saved->file, file);

  SavePrinter(file, "/dev/usb/lp1");
  saved = ReadSavedPrinter({file}, complaints);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->value, "/dev/usb/lp1");

  SavePrinter(file, "");
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(ReadSavedPrinter({file}, complaints));
  // Forgetting what is not saved is no error.
  SavePrinter(file, "");
  EXPECT_EQ(complaints.str(), "");
}

TEST(PrinterSetting, TheUsersFileAfterTheSystemWideOnes) {
  testing_support::TempDir dir;
  const std::vector<fs::path> files =
      dmpsetup::SettingFiles((dir.path() / "home").c_str(), nullptr,
                             ((dir.path() / "first").string() + ":relative:" + (dir.path() / "second").string()).c_str());
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0], dir.path() / "second/dmpsetup/dmpsetup.conf");
  EXPECT_EQ(files[1], dir.path() / "first/dmpsetup/dmpsetup.conf");
  EXPECT_EQ(files[2], dir.path() / "home/dmpsetup/dmpsetup.conf");
  EXPECT_EQ(dmpsetup::SettingFiles(nullptr, "/home/u", nullptr),
            (std::vector<fs::path>{"/etc/xdg/dmpsetup/dmpsetup.conf", "/home/u/.config/dmpsetup/dmpsetup.conf"}));
  // A relative XDG_CONFIG_HOME is not used.
  EXPECT_EQ(dmpsetup::UserSettingFile("config", "/home/u"), "/home/u/.config/dmpsetup/dmpsetup.conf");
  EXPECT_EQ(dmpsetup::UserSettingFile(nullptr, nullptr), "");

  dir.Write("second/dmpsetup/dmpsetup.conf", "printer = /dev/usb/lp0\n");
  dir.Write("first/dmpsetup/dmpsetup.conf", "# the office's printer\nprinter=queue:office\n");
  std::ostringstream complaints;
  EXPECT_EQ(ReadSavedPrinter(files, complaints)->value, "queue:office");
  SavePrinter(files[2], "/dev/usb/lp2");
  EXPECT_EQ(ReadSavedPrinter(files, complaints)->value, "/dev/usb/lp2");
  EXPECT_EQ(ReadSavedPrinter(files, complaints)->file, files[2]);
  EXPECT_EQ(complaints.str(), "");
}

// A malformed user's file is left out with one line: the system-wide
// choice stands.
TEST(PrinterSetting, AMalformedFileIsOneLineAndLeftOut) {
  const struct {
    const char* name;
    std::string text;  // empty: the file is a directory
    mode_t mode;
    std::string complaint;  // after "dmpsetup: FILE"
  } cases[] = {
      {"unknown key", "# mine\n\ncolour = red\nprinter = /dev/usb/lp1\n", 0644,
       ":3: unknown setting colour; the file is left out\n"},
      {"a key with a control character", "\x1b[2J = x\n", 0644,
       ":1: unknown setting $'\\033''[2J'; the file is left out\n"},
      {"no equals sign", "printer /dev/usb/lp1\n", 0644, ":1: expected printer = TARGET; the file is left out\n"},
      {"a relative path", "printer = /dev/usb/lp1\nprinter = lp1\n", 0644,
       ":2: printer = lp1: a path must be absolute (a device such as /dev/usb/lp0, or a file); the file is left "
       "out\n"},
      {"a queue name with a space", "printer = queue:a b\n", 0644,
       ":1: printer = 'queue:a b': a CUPS queue's name has no space, '/' or '#'; the file is left out\n"},
      {"an empty value", "printer =\n", 0644, ":1: printer = '': the value is empty; the file is left out\n"},
      {"a directory", "", 0755, ": a directory, not a file; the file is left out\n"},
      {"unreadable", "printer = /dev/usb/lp1\n", 0, ": Permission denied; the file is left out\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    chmod(dir.path().c_str(), 0755);
    const fs::path system = dir.Write("xdg/dmpsetup/dmpsetup.conf", "printer = /dev/usb/lp0\n");
    const fs::path user = dir.path() / "home/dmpsetup/dmpsetup.conf";
    if (c.text.empty()) {
      fs::create_directories(user);
    } else {
      dir.Write("home/dmpsetup/dmpsetup.conf", c.text);
    }
    for (const fs::path& d : {dir.path() / "xdg", dir.path() / "xdg/dmpsetup", dir.path() / "home",
                              dir.path() / "home/dmpsetup"})
      chmod(d.c_str(), 0755);
    chmod(system.c_str(), 0644);
    chmod(user.c_str(), c.mode);
    // As an ordinary user, so that an unreadable file is unreadable.
    const std::string seen = testing_support::AsUnprivilegedUser([&] {
      std::ostringstream complaints;
      const auto saved = ReadSavedPrinter({system, user}, complaints);
      return (saved ? saved->value + " from " + saved->file.string() : "nothing") + "\n" + complaints.str();
    });
    EXPECT_EQ(seen, "/dev/usb/lp0 from " + system.string() + "\ndmpsetup: " + user.string() + c.complaint);
  }
}

TEST(PrinterSetting, ADirectoryItCannotWriteInKeepsTheOldFile) {
  testing_support::TempDir dir;
  chmod(dir.path().c_str(), 0755);
  const fs::path file = dir.path() / "config/dmpsetup/dmpsetup.conf";
  SavePrinter(file, "/dev/usb/lp0");
  const std::string before = ReadAll(file);
  for (const fs::path& d : {dir.path() / "config", file.parent_path()}) chmod(d.c_str(), 0555);
  const std::string seen = testing_support::AsUnprivilegedUser([&] {
    try {
      SavePrinter(file, "queue:dmp");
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
  fs::remove(file);
  fs::create_directory(file);
  try {
    SavePrinter(file, "queue:dmp");
    ADD_FAILURE() << "saved over a directory";
  } catch (const dmpsetup::SettingError& error) {
    EXPECT_EQ(std::string(error.what()), "cannot write " + file.string() + ": Is a directory");
  }
  EXPECT_EQ(Entries(file.parent_path()), std::vector<std::string>{"dmpsetup.conf"});
  EXPECT_TRUE(fs::is_directory(file));

  // A file where the directory should be.
  const fs::path blocked = dir.Write("plain", "") / "dmpsetup/dmpsetup.conf";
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
    EXPECT_EQ(std::string(error.what()), "cannot save queue:: queue: names no queue");
  }
  EXPECT_FALSE(fs::exists(file.parent_path()));
}

}  // namespace
