// Loaded into an SDL program with LD_PRELOAD, it writes one line for every
// frame the program presents to the file named by DMPSETUP_PRESENT_LOG:
//   present NANOSECONDS UPLOADS HASH
// NANOSECONDS is the CLOCK_MONOTONIC time just after the present returned,
// UPLOADS the texture uploads since the frame before, HASH a hash of the
// 640 x 480 texture as the uploads left it. The process figures read it to
// tell when a wanted picture first reached the screen.
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 480;

struct Log {
  int fd = -1;
  std::vector<uint32_t> texture = std::vector<uint32_t>(static_cast<std::size_t>(kWidth) * kHeight);
  int uploads = 0;
  uint64_t hash = 0;
  bool hash_stale = true;

  Log() {
    if (const char* path = std::getenv("DMPSETUP_PRESENT_LOG"))
      fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  }

  // The rows of an upload as they land in the texture.
  void Upload(const SDL_Rect* rect, const void* pixels, int pitch) {
    const SDL_Rect all{0, 0, kWidth, kHeight};
    const SDL_Rect r = rect ? *rect : all;
    if (r.x < 0 || r.y < 0 || r.w <= 0 || r.x + r.w > kWidth || r.y + r.h > kHeight) return;
    for (int row = 0; row < r.h; ++row)
      std::memcpy(&texture[static_cast<std::size_t>(r.y + row) * kWidth + r.x],
                  static_cast<const uint8_t*>(pixels) + static_cast<std::size_t>(row) * pitch,
                  static_cast<std::size_t>(r.w) * 4);
    ++uploads;
    hash_stale = true;
  }

  void Presented() {
    if (fd < 0) return;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (hash_stale) {
      // FNV-1a over the pixels.
      hash = 1469598103934665603ull;
      for (uint32_t pixel : texture) hash = (hash ^ pixel) * 1099511628211ull;
      hash_stale = false;
    }
    char line[96];
    const int length = std::snprintf(line, sizeof line, "present %lld %d %016llx\n",
                                     static_cast<long long>(now.tv_sec) * 1000000000 + now.tv_nsec, uploads,
                                     static_cast<unsigned long long>(hash));
    if (write(fd, line, static_cast<std::size_t>(length)) != length) fd = -1;
    uploads = 0;
  }
};

Log& TheLog() {
  static Log log;
  return log;
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch) {
  static const auto next =
      Next<int (*)(SDL_Texture*, const SDL_Rect*, const void*, int)>("SDL_UpdateTexture");
  const int result = next(texture, rect, pixels, pitch);
  TheLog().Upload(rect, pixels, pitch);
  return result;
}

void SDL_RenderPresent(SDL_Renderer* renderer) {
  static const auto next = Next<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
  next(renderer);
  TheLog().Presented();
}

}  // extern "C"
