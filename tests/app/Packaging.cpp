/*
 * Runs shell command lines through popen and hands back their exit status and output, and quotes
 * paths so that they can stand in such lines.
 */
#include "tests/app/Packaging.h"

#include <sys/wait.h>

#include <cstdio>

namespace app_tests {

CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.output.append(buffer, n);
  const int status = pclose(pipe);
  if (status != -1 && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

bool HaveProgram(const std::string& name) { return RunCommand("command -v " + name).status == 0; }

std::string Quoted(const std::string& path) {
  std::string quoted = "'";
  // A quote closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
  for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace app_tests
