// The installed program: cmake --install puts the program, its data, its
// manual page and what the desktop needs under the prefix, and the installed
// program finds its data.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>

#include "app/PrinterIcon.h"
#include "tests/app/Packaging.h"
#include "tests/app/ProgramRun.h"

namespace app_tests {
namespace {

// An installation into a prefix of its own for each test (ctest runs each
// in a process of its own): one that fails fails the test, where a failure
// in a suite's set-up would only skip it.
class Install : public testing::Test {
 protected:
  void SetUp() override {
    const std::string command = Quoted(CMAKE_COMMAND) + " --install " + Quoted(DMPSETUP_BUILD_DIR) +
                                " --prefix " + Quoted(prefix_.path().string());
    const CommandResult install = RunCommand(command);
    ASSERT_EQ(install.status, 0) << command << "\n" << install.output;
  }
  std::filesystem::path Installed(const std::string& file) const { return prefix_.path() / file; }

  testing_support::TempDir prefix_;
};

TEST_F(Install, HoldsEveryFile) {
  for (const char* file : kInstalledFiles)
    EXPECT_TRUE(std::filesystem::is_regular_file(Installed(file))) << file;
}

TEST_F(Install, InstalledProgramFindsItsData) {
  EXPECT_FALSE(std::filesystem::is_empty(Installed("share/dmpsetup/ICON")));

  ProgramRun run;
  run.program = Installed("bin/dmpsetup").string();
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

// The installed program opens the window backend a run asks for from its
// library folder: what stops the window is the display that is not there,
// not a module it cannot find.
TEST_F(Install, InstalledProgramOpensItsWindowBackends) {
  const struct {
    const char* backend;
    const char* variable;
    const char* value;
  } cases[] = {{"x11", "DISPLAY", ":4093"}, {"wayland", "WAYLAND_DISPLAY", "dmpsetup-no-such-display"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.backend);
    ProgramRun run;
    run.program = Installed("bin/dmpsetup").string();
    run.environment[c.variable] = c.value;
    // Under the sanitizers: the display's libraries keep what they allocate.
    const char* asan = std::getenv("ASAN_OPTIONS");
    run.environment["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":detect_leaks=0";
    const RunResult result = run.Execute({"--backend", c.backend, "--printer", run.printer});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("dmpsetup: cannot open the window: "), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("the program's module"), std::string::npos) << result.err;
  }
}

// An icon file is an RGBA picture of its size, the printer drawn for that
// size: every pixel wholly opaque or wholly clear (nothing blurred by
// scaling), and the same pixels as the window's icon at its size.
void ExpectIconDrawnAtItsSize(const std::string& file, int size) {
  SCOPED_TRACE(file);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, file.c_str())) << image.message;
  EXPECT_EQ(image.width, static_cast<png_uint_32>(size));
  EXPECT_EQ(image.height, static_cast<png_uint_32>(size));
  EXPECT_TRUE(image.format & PNG_FORMAT_FLAG_ALPHA);
  image.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB in a little-endian word
  std::vector<uint32_t> pixels(static_cast<size_t>(size) * size);
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
  int opaque = 0, partial = 0;
  for (const uint32_t p : pixels) {
    opaque += p >> 24 == 0xFF;
    partial += p >> 24 != 0xFF && p >> 24 != 0;
  }
  EXPECT_EQ(partial, 0);
  EXPECT_GT(opaque, size * size / 3);
  EXPECT_LT(opaque, size * size);
  EXPECT_EQ(pixels, dmpsetup::PrinterIcon(size).argb);
}

TEST_F(Install, IconsAreSharpPicturesOfTheirSize) {
  for (const int size : dmpsetup::kIconSizes) {
    const std::string box = std::to_string(size) + "x" + std::to_string(size);
    ExpectIconDrawnAtItsSize(Installed("share/icons/hicolor/" + box + "/apps/dmpsetup.png").string(), size);
  }
}

// The web page's favicon and the icons its manifest names, as the build
// draws them for the page (make-icons --page).
TEST(PageIcons, AreSharpPicturesOfTheirSize) {
  for (const int size : {32, 192, 512})
    ExpectIconDrawnAtItsSize(std::string(DMPSETUP_BUILD_DIR) + "/icons/page/icon-" + std::to_string(size) + ".png",
                             size);
}

TEST_F(Install, DesktopEntryAndMetadataAreValid) {
  const struct {
    const char* tool;
    const char* arguments;
    const char* file;
  } checks[] = {
      {"desktop-file-validate", "", "share/applications/io.github.dmpsetup.desktop"},
      {"appstreamcli", "validate --no-net ", "share/metainfo/io.github.dmpsetup.metainfo.xml"},
  };
  for (const auto& check : checks) {
    if (!HaveProgram(check.tool)) {
      ADD_FAILURE() << check.tool << " is missing (./build.sh installs it)";
      continue;
    }
    const CommandResult result =
        RunCommand(std::string(check.tool) + " " + check.arguments + Quoted(Installed(check.file).string()));
    EXPECT_EQ(result.status, 0) << check.file << "\n" << result.output;
  }
  const std::string entry = ReadFile(Installed("share/applications/io.github.dmpsetup.desktop"));
  for (const char* line :
       {"\nExec=dmpsetup\n", "\nIcon=dmpsetup\n", "\nTerminal=false\n",
        "\nCategories=Settings;HardwareSettings;Printing;\n", "\nActions=choose-printer;\n",
        "\n[Desktop Action choose-printer]\nName=Choose the Printer\n"
        "Exec=dmpsetup --choose-printer\n"})
    EXPECT_NE(entry.find(line), std::string::npos) << line;
}

// The manual page as a reader sees it, with the installed paths of this
// build's prefix, every script step, exit status and error number.
TEST_F(Install, ManualPageNamesTheInstalledPathsStepsStatusesAndErrors) {
  if (!HaveProgram("groff")) GTEST_SKIP() << "groff is missing (./build.sh installs groff-base)";
  const CommandResult page =
      RunCommand("gzip -dc " + Quoted(Installed("share/man/man1/dmpsetup.1.gz").string()) +
                 " | groff -man -t -Tutf8 -P-cbou -rLL=250n -rHY=0");
  ASSERT_EQ(page.status, 0) << page.output;
  EXPECT_EQ(page.output.find('@'), std::string::npos) << "a name left unconfigured";
  const std::string prefix = DMPSETUP_INSTALL_PREFIX;
  for (const std::string& text :
       {prefix + "/bin/dmpsetup", prefix + "/share/dmpsetup/", prefix + "/share/doc/dmpsetup/",
        std::string("key NAME"), std::string("type TEXT"), std::string("alt down, alt up"),
        std::string("move X Y"), std::string("down [left|right|middle], up [...]"), std::string("click X Y"),
        std::string("wait TICKS"), std::string("snapshot FILE.png"), std::string("framebuffer FILE.png"),
        std::string("EXIT STATUS"), std::string("ENVIRONMENT"), std::string("EXAMPLES"),
        std::string("-V, --version"), std::string("128+n")})
    EXPECT_NE(page.output.find(text), std::string::npos) << text;
  for (const int number : {0, 1, 2, 3, 5, 6, 7, 24, 25, 27, 57, 68, 70})
    EXPECT_NE(page.output.find("\n       " + std::to_string(number) + " "), std::string::npos) << number;
}

}  // namespace
}  // namespace app_tests
