// A started kernel with helpers that write picture files onto drive C and
// read the drawn pixels back.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "tests/support/TestKernel.h"
#include "tools/writers/PictureWriters.h"

namespace picture_tests {

using picture_writers::Bytes;
using picture_writers::IndexedImage;

// Colours 1 ... 15 in a pattern that differs from column to column and row
// to row; 0 never occurs, so an untouched cleared screen tells itself apart.
IndexedImage Pattern(int width, int height);

// A PCX file from the fields the reader uses and the encoded data.
struct PcxFields {
  int encoding = 1, bits = 1, xmin = 0, ymin = 0, xmax = 15, ymax = 0, planes = 1, bytes_per_line = 2;
};
Bytes PcxFile(const PcxFields& fields, const Bytes& data);

// A 32 x 32 icon from the values it stores (not screen colours) and its
// mask (true: transparent), both by screen position.
Bytes IconFile(const std::function<uint8_t(int x, int y)>& stored_value,
               const std::function<bool(int x, int y)>& transparent, int bit_count = 4);

// A BMP of the given header fields, followed by the pixel data.
struct BmpFields {
  int info_bytes = 40, width = 8, height = 1, bits = 4, compression = 0, colours_used = 0;
};
Bytes BmpFile(const BmpFields& fields, const Bytes& data);

class PictureTest : public ::testing::Test {
 protected:
  explicit PictureTest(testing_support::TestOptions options = {}) : t(std::move(options)) {}
  void SetUp() override { t.Start(); }

  // Writes the file onto drive C (path relative to its root, '/' between
  // folders) and returns its DOS name.
  std::string Put(std::string path, const Bytes& bytes) {
    t.drive_c.Write(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
  }
  // Writes the file as `name` and draws it with a reader of the GIF and BMP
  // form: picture rectangle, then origin.
  template <typename Reader>
  int16_t DrawWith(Reader reader, const std::string& name, const Bytes& file, int left, int top, int right,
                   int bottom, int ox, int oy) {
    Put(name, file);
    return reader(t.k, name, static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(right),
                  static_cast<int16_t>(bottom), static_cast<int16_t>(ox), static_cast<int16_t>(oy));
  }
  void Fill(int colour) { vexo::FillBox(t.k, 0, 0, 639, 479, colour); }
  int Pixel(int x, int y) { return t.Pixel(x, y); }
  // Whether the screen from (x, y) on shows the image, clipped to w x h.
  ::testing::AssertionResult Shows(const IndexedImage& image, int x, int y, int w, int h);

  testing_support::TestKernel t;
};

}  // namespace picture_tests
