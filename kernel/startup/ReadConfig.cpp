#include <algorithm>
#include <limits>

#include "kernel/Kernel.h"

namespace vexo {

namespace {

constexpr int16_t kConfigDone = 13;

// A number value rounded and stored in the setting's width; a value that
// does not fit is an overflow, as it is for any integer store of the run time.
template <typename T>
T StoreNumber(std::string_view value) {
  constexpr double kMin = std::numeric_limits<T>::min(), kMax = std::numeric_limits<T>::max();
  const double number = ReadNumberText(value);
  if (!(number > kMin - 1.0 && number < kMax + 1.0)) throw RuntimeError{kOverflow};
  const long rounded = RoundHalfEven(number);
  if (rounded < kMin || rounded > kMax) throw RuntimeError{kOverflow};
  return static_cast<T>(rounded);
}

int32_t Number32(std::string_view value) { return StoreNumber<int32_t>(value); }
int16_t Number16(std::string_view value) { return StoreNumber<int16_t>(value); }

// A directory prefix ends in a backslash unless it names a bare drive.
std::string IconPathValue(std::string_view value) {
  // Examining the last character of an empty value is an illegal function call.
  if (value.empty()) throw RuntimeError{kIllegalFunctionCall};
  std::string path(value);
  if (path.back() != ':' && path.back() != '\\') path += '\\';
  return path;
}

struct ConfigKey {
  std::string_view key;
  void (*apply)(Kernel& k, std::string_view value);
};

// No key is a prefix of another, so at most one matches a line; each ends
// in its only "=".
const ConfigKey kConfigKeys[] = {
    {"TmpPath=", [](Kernel& k, std::string_view v) { k.settings.TmpPath = v; }},
    {"IconPath=", [](Kernel& k, std::string_view v) { k.settings.IconPath = IconPathValue(v); }},
    {"HelpPath=", [](Kernel& k, std::string_view v) { k.settings.HelpPath = v; }},
    {"DrvPath=", [](Kernel& k, std::string_view v) { k.settings.DrvPath = v; }},
    {"DeskTopcolr=", [](Kernel& k, std::string_view v) { k.settings.DeskTopcolr = Number32(v); }},
    {"Setpalette=",
     [](Kernel& k, std::string_view v) { k.settings.Setpalette = Number16(v) == -1 ? -1 : 0; }},
    {"Titlebarcolr=", [](Kernel& k, std::string_view v) { k.settings.Titlebarcolr = Number32(v); }},
    {"Titlebartextcolr=", [](Kernel& k, std::string_view v) { k.settings.Titlebartextcolr = Number32(v); }},
    {"InActTitlebarcolr=", [](Kernel& k, std::string_view v) { k.settings.InActTitlebarcolr = Number32(v); }},
    {"InActTitlebartextcolr=",
     [](Kernel& k, std::string_view v) { k.settings.InActTitlebartextcolr = Number32(v); }},
    {"ActDialogBoxcolr=", [](Kernel& k, std::string_view v) { k.settings.ActDialogBoxcolr = Number32(v); }},
    {"ActDialogBoxtextcolr=",
     [](Kernel& k, std::string_view v) { k.settings.ActDialogBoxtextcolr = Number32(v); }},
    {"Controlcolr=", [](Kernel& k, std::string_view v) { k.settings.Controlcolr = Number32(v); }},
    {"Controltextcolr=", [](Kernel& k, std::string_view v) { k.settings.Controltextcolr = Number32(v); }},
    {"Statuscolr=", [](Kernel& k, std::string_view v) { k.settings.Statuscolr = Number32(v); }},
    {"Highlightcolr=", [](Kernel& k, std::string_view v) { k.settings.Highlightcolr = Number32(v); }},
    {"Bordercolr=", [](Kernel& k, std::string_view v) { k.settings.Bordercolr = Number32(v); }},
    {"InActBordercolr=", [](Kernel& k, std::string_view v) { k.settings.InActBordercolr = Number32(v); }},
    {"Outlinecolr=", [](Kernel& k, std::string_view v) { k.settings.Outlinecolr = Number32(v); }},
    {"ChkBoxcolr=", [](Kernel& k, std::string_view v) { k.settings.ChkBoxcolr = Number32(v); }},
    {"Workspacecolr=", [](Kernel& k, std::string_view v) { k.settings.Workspacecolr = Number32(v); }},
    {"Scrollbarcolr=", [](Kernel& k, std::string_view v) { k.settings.Scrollbarcolr = Number32(v); }},
    {"PDMenucolr=", [](Kernel& k, std::string_view v) { k.settings.PDMenucolr = Number32(v); }},
    {"PDMenutextcolr=", [](Kernel& k, std::string_view v) { k.settings.PDMenutextcolr = Number32(v); }},
    {"Borderwid=",
     [](Kernel& k, std::string_view v) { k.settings.Borderwid = std::clamp<int16_t>(Number16(v), 2, 8); }},
    {"Mousewait=",
     [](Kernel& k, std::string_view v) { k.settings.Mousewait = std::clamp<int16_t>(Number16(v), 0, 16); }},
    {"DefFontNum=",
     [](Kernel& k, std::string_view v) {
       k.settings.DefFontNum = Number16(v);
       SelectFont(k, k.settings.DefFontNum);
     }},
    {"DoubleClickTime=",
     [](Kernel& k, std::string_view v) {
       k.settings.DoubleClickTime = std::clamp<int32_t>(Number32(v), 0, 32);
     }},
    {"DeskTopFile=", [](Kernel& k, std::string_view v) { k.settings.DeskTopFile = v; }},
    {"MoveSizeCheck=", [](Kernel& k, std::string_view v) { k.settings.MoveSizeCheck = Number16(v); }},
};

// Every key ends in its only "=", so the key a line starts with runs to the
// line's first "=": one comparison of lengths for most keys.
void ApplyConfigLine(Kernel& k, std::string_view line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return;
  const std::string_view key = line.substr(0, equals + 1);
  for (const ConfigKey& entry : kConfigKeys) {
    if (entry.key == key) {
      entry.apply(k, line.substr(key.size()));
      return;
    }
  }
}

}  // namespace

int16_t ReadConfig(Kernel& k, std::string name) {
  name = TrimText(name);
  const bool exists = FileExists(k, name) != 0;
  SetDefaultSettings(k);

  int16_t handle = -1;
  int16_t result = kConfigDone;
  if (exists) {
    handle = OpenForReading(k, name);
    if (handle == -1) {
      // The defaults then stand, and the dialog that follows is drawn with
      // them just as without a file.
      k.platform.files.ReportUnreadable(name, "the settings keep their defaults");
      result = kConfigNotOpenable;
    } else {
      try {
        while (EndOfFile(k, handle) == 0) ApplyConfigLine(k, TrimmedView(ReadLine(k, handle)));
      } catch (const RuntimeError&) {
        CloseFile(k, handle);
        throw;
      }
    }
  }

  Settings& s = k.settings;
  if (s.Setpalette == -1) SetKernelPalette(k);
  s.TextForecolr = s.ActDialogBoxtextcolr;
  s.TextBackcolr = s.ActDialogBoxcolr;
  ResetWindowTable(k);
  ResetRegistryVariables(k);
  s.ControlFacecolr = s.ColrLightGrey;
  s.ControlShadowcolr = s.ColrDarkGrey;
  s.WindowFacecolr = s.ColrLightGrey;
  if (handle != -1) CloseFile(k, handle);
  return result;
}

}  // namespace vexo
