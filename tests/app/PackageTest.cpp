// The Debian package that ./build.sh deb makes, made here with CPack from
// this build: its files under /usr, its fields and dependencies, and what
// lintian says of it.
#include <gtest/gtest.h>

#include "tests/app/Packaging.h"
#include "tests/app/ProgramRun.h"

namespace app_tests {
namespace {

// Each test makes the package afresh (ctest runs each in a process of its
// own): a package that cannot be made fails the test, where a failure in
// a suite's set-up would only skip it.
class Package : public testing::Test {
 protected:
  void SetUp() override {
    const std::string command = Quoted(CPACK_COMMAND) + " -G DEB --config " +
                                Quoted(std::string(DMPSETUP_BUILD_DIR) + "/CPackConfig.cmake") + " -B " +
                                Quoted(directory_.path().string());
    const CommandResult cpack = RunCommand(command);
    ASSERT_EQ(cpack.status, 0) << command << "\n" << cpack.output;
    const std::string architecture = RunCommand("dpkg --print-architecture").output;
    package_ = (directory_.path() /
                ("dmpsetup_" DMPSETUP_VERSION "_" + architecture.substr(0, architecture.find('\n')) + ".deb"))
                   .string();
    ASSERT_TRUE(std::filesystem::is_regular_file(package_)) << package_;
  }

  testing_support::TempDir directory_;
  std::string package_;
};

TEST_F(Package, HoldsTheInstalledFilesUnderUsr) {
  const CommandResult listing = RunCommand("dpkg-deb --contents " + Quoted(package_));
  ASSERT_EQ(listing.status, 0) << listing.output;
  for (const char* file : kInstalledFiles)
    EXPECT_NE(listing.output.find(" ./usr/" + std::string(file) + "\n"), std::string::npos) << file;
  // Nothing outside /usr, and nothing of the build such as the tests.
  EXPECT_EQ(listing.output.find(" ./etc/"), std::string::npos);
  EXPECT_EQ(listing.output.find("tests_"), std::string::npos);
}

TEST_F(Package, FieldsNameTheLibrariesTheProgramUses) {
  const struct {
    const char* field;
    std::vector<std::string> holds;
  } fields[] = {
      {"Package", {"dmpsetup"}},
      {"Version", {DMPSETUP_VERSION}},
      {"Section", {"utils"}},
      {"Maintainer", {"<", "@", ">"}},
      {"Depends",
       {"libsdl2-2.0-0 (>=", "libpng16-16 (>=", "libc6 (>=", "libwayland-client0 (>=", "libxkbcommon0 (>=",
        "libcups2 (>="}},
      {"Description", {"set the pitch and print quality of a Tandy DMP 440 printer\n ", "\n .\n "}},
  };
  for (const auto& f : fields) {
    const CommandResult value = RunCommand("dpkg-deb --field " + Quoted(package_) + " " + f.field);
    EXPECT_EQ(value.status, 0) << value.output;
    for (const std::string& text : f.holds)
      EXPECT_NE(value.output.find(text), std::string::npos) << f.field << ": " << value.output;
  }
}

TEST_F(Package, LintianFindsNoErrors) {
  if (!HaveProgram("lintian")) GTEST_SKIP() << "lintian is not installed";
  const CommandResult report = RunCommand("lintian --fail-on error " + Quoted(package_));
  EXPECT_EQ(report.status, 0) << report.output;
  EXPECT_EQ(report.output.find("\nE: "), std::string::npos) << report.output;
}

}  // namespace
}  // namespace app_tests
