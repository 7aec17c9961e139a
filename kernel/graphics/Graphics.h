// The planar frame buffer and its drawing primitives, text, screen blocks,
// and the picture control with its PCX, "qxIH", icon, GIF and BMP readers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"

namespace vexo {

struct Kernel;

// A screen block: width word, height word (little-endian), then rows of four
// plane slices of ceil(width / 8) bytes each, plane 0 first.
using ScreenBlock = std::vector<uint8_t>;

// The 32-byte header of the last file DrawImageFile opened.
struct ImageHeaderRecord {
  std::array<uint8_t, 32> bytes{};
};

// What ReadPcxHeader keeps for DecodePcx.
struct PcxReader {
  int handle = -1;  // open file, or -1
  int bits_per_pixel = 0;
  int xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  int planes = 0;
  int bytes_per_line = 0;
};

struct GraphicsState {
  int16_t LineStyle = -1;
  int16_t RasterOp = 0;
  int16_t TransparentText = 0;
  int16_t MouseAlreadyHidden = 0;
  int16_t circle_raster_op = 0;  // selected by SetRasterOp
  ImageHeaderRecord ImageHeader;
  PcxReader pcx;
};

// Offset of the screen store's staging area in each plane.
constexpr uint32_t kStagingOffset = 40960;

platform::FrameBuffer& Frame(Kernel& k);

// ---------------------------------------------------------------------------
// Drawing primitives
// ---------------------------------------------------------------------------

int16_t DrawLine(Kernel& k, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t colour);
// fill -1: filled; other: outline. The caller's flag is set to 0.
int16_t DrawBox(Kernel& k, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t colour, int16_t& fill);
// DrawBox with a fill flag of -1 / 0 of its own.
void FillBox(Kernel& k, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t colour);
void OutlineBox(Kernel& k, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t colour);
int16_t DrawCircle(Kernel& k, float centre_x, float centre_y, float radius, int32_t colour);
int16_t DrawArc(Kernel& k, float left_x, float top_y, float right_x, int32_t colour, float start_angle,
                float end_angle);
int16_t FloodFill(Kernel& k, int16_t x, int16_t y, int32_t colour);
int16_t SetPixel(Kernel& k, int16_t x, int16_t y, int16_t colour);
int16_t SetRasterOp(Kernel& k, int16_t operation);
// Returns 50 and draws nothing when column < 1 or column + length > 80.
int16_t DrawTextInCells(Kernel& k, int16_t column, int16_t y, std::string_view text, int16_t& hot_key,
                        int32_t colour);
int16_t DrawTextAt(Kernel& k, int16_t x, int16_t y, std::string_view text, int16_t& hot_key, int32_t colour);
// DrawTextAt without a hot key, drawing only the pixels of the columns
// first_x to last_x.
void DrawTextBetween(Kernel& k, int16_t x, int16_t y, std::string_view text, int32_t colour, int16_t first_x,
                     int16_t last_x);
int16_t SaveScreenBlock(Kernel& k, int16_t x1, int16_t y1, int16_t x2, int16_t y2, ScreenBlock& block);
// Raises run-time error 5 when the block would not lie wholly on the screen.
int16_t PutScreenBlock(Kernel& k, int16_t x, int16_t y, const ScreenBlock& block, int16_t action);
// direction 0: screen to store; other: store to screen. The store is an
// offset into off-screen frame-buffer memory (the same offset in each plane).
int16_t CopyBlockLatched(Kernel& k, int16_t byte_column, int16_t row, int16_t width, int16_t height,
                         uint32_t store_offset, int16_t direction);
// Colour index of one pixel (0 for a pixel outside the frame buffer).
int GetPixel(Kernel& k, int x, int y);

// ---------------------------------------------------------------------------
// Pictures
// ---------------------------------------------------------------------------

int16_t ShowPicture(Kernel& k, std::string& name, int16_t left, int16_t top, int16_t right, int16_t bottom,
                    int16_t frame, int32_t frame_colour);
int16_t DrawImageFile(Kernel& k, std::string& name, int16_t x, int16_t y, int16_t& action);
void GetLastImageInfo(Kernel& k, int16_t& width, int16_t& height, int16_t& kind);
// When `result` (of ShowPicture or DrawImageFile) says that the file is
// missing or unreadable, tells the user so on the host's standard error,
// with `consequence`: what the program does without it.
void ReportUnshownPicture(Kernel& k, std::string_view name, int16_t result, std::string_view consequence);
// Bytes 0 ... 67 of a PCX header, then the 768-byte palette of an 8-bit file.
constexpr std::size_t kPcxHeaderBufferBytes = 836;
// header must hold at least kPcxHeaderBufferBytes.
int16_t ReadPcxHeader(Kernel& k, std::string name, std::string& header);
void DecodePcx(Kernel& k, int16_t top, int16_t byte_column, int16_t width_less_1, int16_t height_less_1,
               int16_t page);
int16_t DrawGifFile(Kernel& k, std::string_view name, int16_t left, int16_t top, int16_t right,
                    int16_t bottom, int16_t origin_x, int16_t origin_y);
int16_t DrawBmpFile(Kernel& k, std::string_view name, int16_t left, int16_t top, int16_t right,
                    int16_t bottom, int16_t origin_x, int16_t origin_y);

}  // namespace vexo
