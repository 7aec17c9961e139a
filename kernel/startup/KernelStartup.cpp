#include "kernel/Kernel.h"

namespace vexo {

namespace {

// A directory prefix: the directory with a backslash appended unless it
// already ends in one.
std::string DirectoryPrefix(const std::string& directory) {
  return directory.ends_with('\\') ? directory : directory + '\\';
}

}  // namespace

std::string CurrentDirectory(Kernel& k) {
  const std::string drive = CurrentDrive(k);
  const std::string directory = DirectoryOfDrive(k, drive);
  // The root directory, a lone backslash, already ends in one.
  return drive + ':' + directory + (directory.size() > 1 ? "\\" : "");
}

int16_t KernelStartup(Kernel& k) {
  FatalErrorCheck(k);

  const std::string here = DirectoryPrefix(TrimText(CurrentDirectory(k)));
  k.settings.KernelPath = here;
  std::string file = here + "VEXO.INI";
  if (FileExists(k, file) != -1) file.clear();

  const std::string vexo = TrimText(EnvironmentValue(k, "VEXO"));
  const std::string qxinini = TrimText(EnvironmentValue(k, "QXININI"));
  // Whether the file named through the environment exists is left to the
  // reader: a set VEXO wins even without a VEXO.INI.
  if (file.empty() && !vexo.empty()) {
    k.settings.KernelPath = DirectoryPrefix(vexo);
    file = k.settings.KernelPath + "VEXO.INI";
  } else if (file.empty() && !qxinini.empty()) {
    k.settings.KernelPath = DirectoryPrefix(qxinini);
    file = k.settings.KernelPath + "QXIN.INI";
  }

  if (ReadConfig(k, file) == kConfigNotOpenable) return -1;
  LoadSystemFont(k, k.settings.KernelPath);
  if (k.settings.DeskTopcolr != -1) PaintDesktop(k, k.settings.DeskTopFile);
  return 0;
}

}  // namespace vexo
