// The program's data files: the printer picture, the message box icons, the
// kernel's font file and its configuration file.
#pragma once

#include <string>

#include "tools/data/HeadlessKernel.h"
#include "tools/writers/PictureWriters.h"

namespace data_tools {

// The picture fills the dialog's picture rectangle, 265 x 217.
constexpr int kPrinterPictureWidth = 265;
constexpr int kPrinterPictureHeight = 217;

// Draws the printer at the top-left corner of the screen and returns the
// picture as a 16-colour PCX file.
picture_writers::Bytes PrinterPicture(HeadlessKernel& kernel);

enum class MessageIcon { kInformation, kWarning, kStop, kError };
// Draws the icon at the top-left corner of the screen and returns it as an
// icon file.
picture_writers::Bytes MessageIconFile(HeadlessKernel& kernel, MessageIcon icon);

// The four kernel character sets: the built-in 8 x 8 set and a bold one,
// the built-in 8 x 14 set and a bold one.
picture_writers::Bytes SystemFontFile();

// Every configuration key at its default value, each with a comment line.
std::string ConfigFile();

}  // namespace data_tools
