// A run maps the libraries of what it uses only: the dialog headless and a
// --send to a file map nothing of the window backends (SDL, X11, Wayland,
// xkbcommon, the program's modules) and nothing of CUPS, so that a new
// direct link cannot bring them back unnoticed.
#include <gtest/gtest.h>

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
  const RunResult result =
      GetParam().script.empty() ? run.Execute({"--send", "--printer", run.printer}) : run.Run(GetParam().script);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_FALSE(run.PrinterBytes().empty());
  const std::vector<std::string> objects = MappedObjects(app_tests::ReadFile(run.Path("maps")));
  ASSERT_FALSE(objects.empty());
  for (const std::string& object : objects)
    for (const char* unused : {"libSDL2", "libX11", "libwayland", "libxkbcommon", "libcups", "libgnutls", "dmpsetup-"})
      EXPECT_EQ(object.find(unused), std::string::npos) << object;
}

INSTANTIATE_TEST_SUITE_P(Runs, LoadedLibraries,
                         testing::Values(RunCase{"HeadlessDialogThroughGo", {"key Enter"}},
                                         RunCase{"SendToAFile", {}}),
                         [](const testing::TestParamInfo<RunCase>& param_info) { return param_info.param.name; });

}  // namespace
