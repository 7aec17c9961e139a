// Loaded into an SDL program with LD_PRELOAD, it writes one line for every
// frame the program shows to the file named by DMPSETUP_PRESENT_LOG:
//   present NANOSECONDS UPLOADS HASH
// NANOSECONDS is the CLOCK_MONOTONIC time just after the frame went out,
// UPLOADS the pixel uploads since the frame before, HASH a hash of the
// picture. Both ways of showing pixels are followed: a window surface
// shown with SDL_UpdateWindowSurface(Rects) (one upload a rectangle, the
// hash over the whole surface) and a 640 x 480 texture presented with
// SDL_RenderPresent (one upload a texture update, the hash over the
// texture as the uploads left it). The process figures read it to tell
// when a wanted picture first reached the screen.
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 480;

// FNV-1a over 32-bit words.
uint64_t Hash(const uint32_t* words, std::size_t count, uint64_t hash = 1469598103934665603ull) {
  for (std::size_t i = 0; i < count; ++i) hash = (hash ^ words[i]) * 1099511628211ull;
  return hash;
}

struct Log {
  int fd = -1;
  std::vector<uint32_t> texture = std::vector<uint32_t>(static_cast<std::size_t>(kWidth) * kHeight);
  // The hash of every row of the window surface, kept up to date for the
  // rows shown, so that a frame costs the hashing of its changed rows.
  std::vector<uint64_t> surface_rows;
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

  void TexturePresented() {
    if (hash_stale) {
      hash = Hash(texture.data(), texture.size());
      hash_stale = false;
    }
    Write();
  }

  // The rows [first, last) of a 32-bit window surface are shown.
  void SurfaceRows(const SDL_Surface& surface, int first, int last) {
    if (surface.format->BytesPerPixel != 4) return;
    if (surface_rows.size() != static_cast<std::size_t>(surface.h)) {
      surface_rows.assign(surface.h, 0);
      first = 0;
      last = surface.h;
    }
    for (int y = std::max(first, 0); y < std::min(last, surface.h); ++y)
      surface_rows[y] = Hash(reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface.pixels) +
                                                               static_cast<std::size_t>(y) * surface.pitch),
                             surface.w);
    ++uploads;
  }

  void SurfaceShown() {
    hash = 1469598103934665603ull;
    for (uint64_t row : surface_rows) hash = (hash ^ row) * 1099511628211ull;
    Write();
  }

  void Write() {
    if (fd < 0) return;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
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
  TheLog().TexturePresented();
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
  static const auto next = Next<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
  const int result = next(window, rects, count);
  if (const SDL_Surface* surface = SDL_GetWindowSurface(window)) {
    for (int i = 0; i < count; ++i) TheLog().SurfaceRows(*surface, rects[i].y, rects[i].y + rects[i].h);
    TheLog().SurfaceShown();
  }
  return result;
}

int SDL_UpdateWindowSurface(SDL_Window* window) {
  static const auto next = Next<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
  const int result = next(window);
  if (const SDL_Surface* surface = SDL_GetWindowSurface(window)) {
    TheLog().SurfaceRows(*surface, 0, surface->h);
    TheLog().SurfaceShown();
  }
  return result;
}

}  // extern "C"
