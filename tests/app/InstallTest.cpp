// The installed program: cmake --install puts the program, its data and its
// manual page under the prefix, and the installed program finds its data.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/app/ProgramRun.h"

namespace app_tests {
namespace {

TEST(Install, InstalledProgramFindsItsData) {
  testing_support::TempDir prefix;
  const std::string command = std::string("'") + CMAKE_COMMAND + "' --install '" + DMPSETUP_BUILD_DIR +
                              "' --prefix '" + prefix.path().string() + "' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (const char* file : {"bin/dmpsetup", "share/dmpsetup/ZORP/DMP16.PCX", "share/dmpsetup/VEXO.INI",
                           "share/dmpsetup/QXSYS.FNT", "share/man/man1/dmpsetup.1"}) {
    EXPECT_TRUE(std::filesystem::exists(prefix.path() / file)) << file;
  }
  EXPECT_FALSE(std::filesystem::is_empty(prefix.path() / "share/dmpsetup/ICON"));

  ProgramRun run;
  run.program = (prefix.path() / "bin/dmpsetup").string();
  const RunResult result = run.Run({"framebuffer start.png", "key Enter"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(run.PrinterBytes(), (std::vector<uint8_t>{0x1B, 0x21, 0x1B, 0x21, 0x1B, 0x49, 0x01}));
  // The printer picture is shown: its frame is drawn and its inside is not
  // all client grey.
  const Snapshot shot = run.Shot("start.png");
  EXPECT_EQ(shot.At(71, 200), 0);
  int picture = 0;
  for (int x = 72; x <= 340; ++x) picture += shot.At(x, 200) != 7;
  EXPECT_GT(picture, 0);
}

}  // namespace
}  // namespace app_tests
