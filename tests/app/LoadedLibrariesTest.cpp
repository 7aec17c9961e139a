// A run maps the libraries of what it uses only: the dialog headless and a
// --send to a file map nothing of the window backends (SDL, X11, Wayland,
// xkbcommon, the program's modules), nothing of CUPS and, writing no PNG
// file, nothing of libpng, so that a new direct link cannot bring them back
// unnoticed. libcups is opened when CUPS is asked, and its absence is then a
// line.
#include <cups/cups.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/ProgramRun.h"

namespace {

using app_tests::ProgramRun;
using app_tests::RunResult;

// The shared objects of a /proc/PID/maps copy, by path.
std::vector<std::string> MappedObjects(const std::string& maps) {
  std::vector<std::string> objects;
  std::istringstream lines(maps);
  for (std::string line; std::getline(lines, line);) {
    const size_t path = line.find('/');
    if (path != std::string::npos && line.find(".so", path) != std::string::npos)
      objects.push_back(line.substr(path));
  }
  return objects;
}

struct RunCase {
  const char* name;
  std::vector<std::string> script;  // none: --send
};

class LoadedLibraries : public testing::TestWithParam<RunCase> {};

TEST_P(LoadedLibraries, AreNoneOfTheWindowsOrOfCups) {
  ProgramRun run;
  run.environment["LD_PRELOAD"] = MAPS_AT_EXIT;
  run.environment["DMPSETUP_MAPS_FILE"] = run.Path("maps").string();
  // Under the sanitizers the copier is loaded after their run-time.
  const char* asan = std::getenv("ASAN_OPTIONS");
  run.environment["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
  const RunResult result = GetParam().script.empty() ? run.Execute({"--send", "--printer", run.printer})
                                                     : run.Run(GetParam().script);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_FALSE(run.PrinterBytes().empty());
  const std::vector<std::string> objects = MappedObjects(app_tests::ReadFile(run.Path("maps")));
  ASSERT_FALSE(objects.empty());
  for (const std::string& object : objects)
    for (const char* unused :
         {"libSDL2", "libX11", "libwayland", "libxkbcommon", "libcups", "libgnutls", "libpng", "dmpsetup-"})
      EXPECT_EQ(object.find(unused), std::string::npos) << object;
}

INSTANTIATE_TEST_SUITE_P(Runs, LoadedLibraries,
                         testing::Values(RunCase{"HeadlessDialogThroughGo", {"key Enter"}},
                                         RunCase{"SendToAFile", {}}),
                         [](const testing::TestParamInfo<RunCase>& param_info) {
                           return param_info.param.name;
                         });

// Runs the program where libcups cannot be opened: in a mount namespace of
// its own with the library's file covered by an empty one. nullopt where
// this process may not make one.
std::optional<RunResult> RunWithoutLibcups(const std::vector<std::string>& arguments) {
  Dl_info library{};
  if (!dladdr(reinterpret_cast<void*>(&cupsServer), &library) || !library.dli_fname) return std::nullopt;
  ProgramRun run;
  run.program = "/usr/bin/unshare";
  std::vector<std::string> command = {"--mount",
                                      "--propagation",
                                      "private",
                                      "/bin/sh",
                                      "-c",
                                      "mount --bind /dev/null \"$1\" || exit 99; shift; exec \"$@\"",
                                      "sh",
                                      library.dli_fname,
                                      DMPSETUP_PROGRAM};
  command.insert(command.end(), arguments.begin(), arguments.end());
  const RunResult result = run.Execute(command);
  if (result.status == 99 || result.err.find("unshare: ") != std::string::npos) return std::nullopt;
  return result;
}

TEST(CupsLibraryMissing, AQueueIsErrorSixtyEightAndTheListingSaysSo) {
  const std::optional<RunResult> sent = RunWithoutLibcups({"--send", "--queue", "dmp"});
  if (!sent) GTEST_SKIP() << "no mount namespace can be made here";
  EXPECT_EQ(sent->status, 1);
  EXPECT_EQ(sent->err,
            "dmpsetup: cannot send to the CUPS queue dmp: the CUPS library libcups.so.2 is not installed "
            "(error 68, device unavailable; the package libcups2 has it)\n");
  const std::optional<RunResult> listed = RunWithoutLibcups({"--list-printers"});
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->status, 0) << listed->err;
  EXPECT_NE(listed->out.find("the CUPS library libcups.so.2 is not installed: no CUPS queues listed\n"),
            std::string::npos)
      << listed->out;
}

// The program without its modules beside it (copied elsewhere alone): a
// window cannot open, and one line says which module is missing.
TEST(WindowModuleMissing, IsOneLineAndAFailedRun) {
  ProgramRun run;
  std::filesystem::create_directory(run.Path("bin"));
  std::filesystem::copy_file(DMPSETUP_PROGRAM, run.Path("bin/dmpsetup"));
  run.program = run.Path("bin/dmpsetup").string();
  const RunResult result =
      run.Execute({"--backend", "x11", "--drive", "C=" DMPSETUP_DATA_DIR, "--printer", run.printer});
  EXPECT_EQ(result.status, 1);
  const std::string line =
      "dmpsetup: cannot open the window: the program's module dmpsetup-x11.so cannot be opened: ";
  EXPECT_EQ(result.err.substr(0, line.size()), line);
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
}

}  // namespace
