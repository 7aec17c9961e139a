// VEXO.INI: every key the kernel reads, at its default value, each after a
// comment line that says what it does. Comment lines start with a semicolon,
// so they match no key. Lines end in CR LF, as the kernel reads them.
#include <array>
#include <utility>

#include "tools/data/DataFiles.h"

namespace data_tools {

namespace {

// One setting as two pieces of text without semicolon or line end, both of which ConfigFile adds.
// A comment must stay on one line, because only its start gets a semicolon.
struct Entry {
  const char* comment;
  const char* line;
};

// Entries appear in the file in this order. The size is written out, so it has to change with the
// list: too many entries do not compile, while too few leave null pointers that ConfigFile would
// append. Highlightcolr packs two colours in one number: 15 is 15 + 256 x 0, white on black.
constexpr std::array<Entry, 30> kEntries = {{
    {"Directory for the application's temporary files (the kernel itself does not use it).", "TmpPath="},
    {"Directory of the kernel's icon files; a backslash is added unless it ends in one or in a colon.",
     "IconPath=ICON\\"},
    {"Directory of the application's help files (not used by the kernel).", "HelpPath="},
    {"Directory of the application's drivers (not used by the kernel).", "DrvPath="},
    {"Colour of the desk-top; -1 leaves the screen as it is (no colour and no picture).", "DeskTopcolr=6"},
    {"-1 sets the kernel's own 16-colour palette on VGA; any other value keeps the adapter's.",
     "Setpalette=-1"},
    {"Title bar of the active window.", "Titlebarcolr=12"},
    {"Title text of the active window.", "Titlebartextcolr=15"},
    {"Title bar of an inactive window.", "InActTitlebarcolr=7"},
    {"Title text of an inactive window.", "InActTitlebartextcolr=0"},
    {"Client area of a dialog window that names no colour of its own.", "ActDialogBoxcolr=15"},
    {"Text on dialog windows.", "ActDialogBoxtextcolr=0"},
    {"Background of text-entry fields.", "Controlcolr=15"},
    {"Text of text-entry fields.", "Controltextcolr=0"},
    {"Status areas of lists.", "Statuscolr=7"},
    {"Highlighted list lines: foreground + 256 x background.", "Highlightcolr=15"},
    {"Frame of the active window.", "Bordercolr=12"},
    {"Frame of an inactive window.", "InActBordercolr=7"},
    {"One-pixel outlines of frames, buttons and controls.", "Outlinecolr=0"},
    {"Mark of check boxes and option buttons.", "ChkBoxcolr=0"},
    {"Work-space background.", "Workspacecolr=15"},
    {"Scroll bars.", "Scrollbarcolr=8"},
    {"Pull-down lists.", "PDMenucolr=15"},
    {"Text of pull-down lists.", "PDMenutextcolr=0"},
    {"Width of a window's thick frame in pixels, 2 to 8.", "Borderwid=3"},
    {"Clock ticks a list waits while a mouse button is held, 0 to 16.", "Mousewait=8"},
    {"Character set chosen at start-up: 0 the screen's own, 1 to 3 8 x 14, 4 to 6 8 x 8.", "DefFontNum=0"},
    {"Longest time between the two clicks of a double click, in clock ticks (18.2 a second), 0 to 32.",
     "DoubleClickTime=6"},
    {"PCX picture that covers the desk-top at start-up instead of its colour; empty for none.",
     "DeskTopFile="},
    {"Moving a window by its title bar: 0 at once, -1 when the button is released over it, other values "
     "never.",
     "MoveSizeCheck=0"},
}};

}  // namespace

// Builds the whole text in memory, the general notes first and then one block for each entry. The
// CR LF pairs are already in the string, so it must be written in binary mode; text mode on
// Windows would turn each into CR CR LF.
std::string ConfigFile() {
  std::string out =
      "; VEXO kernel settings. Each setting is a line of its name, '=' and its value,\r\n"
      "; spelt exactly as here. Colours are attribute numbers 0 to 15: with the kernel's\r\n"
      "; palette 0 black, 1 dark red, 2 dark green, 3 dark yellow, 4 dark blue, 5 dark\r\n"
      "; magenta, 6 dark cyan, 7 light grey, 8 dark grey, 9 red, 10 green, 11 yellow,\r\n"
      "; 12 blue, 13 magenta, 14 cyan, 15 white. Every value below is the default.\r\n";
  for (const Entry& e : kEntries) {
    // The leading CR LF leaves an empty line before each block, as the text so far already ends
    // its last line. DeskTopFile, for example, becomes an empty line, its comment and then
    // "DeskTopFile=" with nothing after the sign.
    out += "\r\n; ";
    out += e.comment;
    out += "\r\n";
    out += e.line;
    // Ends the last setting's line too, so the file never stops in the middle of a line.
    out += "\r\n";
  }
  return out;
}

}  // namespace data_tools
