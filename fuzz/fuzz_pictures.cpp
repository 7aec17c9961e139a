// The picture readers, each through its drawing call: the picture control
// for PCX files, DrawImageFile for "qxIH" and icon files, the GIF and BMP
// readers. Each input is drawn twice: in the dialog's picture rectangle and
// in one that runs off the bottom right of the screen.
#include <string>

#include "fuzz/FuzzKernel.h"

namespace {

struct Rectangle {
  int16_t left, top, right, bottom;
};
constexpr Rectangle kRectangles[] = {{76, 120, 340, 336}, {600, 450, 700, 520}};

void Draw(vexo::Kernel& k, std::string name, const Rectangle& r) {
#if defined(FUZZ_PCX)
  vexo::ShowPicture(k, name, r.left, r.top, r.right, r.bottom, -1, 0);
#elif defined(FUZZ_IMAGE)
  int16_t action = 0;
  vexo::DrawImageFile(k, name, r.left, r.top, action);
#elif defined(FUZZ_GIF)
  vexo::DrawGifFile(k, name, r.left, r.top, r.right, r.bottom, r.left, r.top);
#elif defined(FUZZ_BMP)
  vexo::DrawBmpFile(k, name, r.left, r.top, r.right, r.bottom, r.left, r.top);
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::FuzzKernel fuzz(data, size, "PICTURE.DAT");
  for (const Rectangle& r : kRectangles) {
    try {
      Draw(fuzz.k, "C:\\PICTURE.DAT", r);
    } catch (const vexo::RuntimeError&) {
      // A block that would leave the screen raises error 5, as it should.
    }
  }
  return 0;
}
