#include "platform/sdl/Sdl.h"

namespace platform::sdl {

void SetIcon(SDL_Window* window, const Options& options) {
  const int size = options.icon_size;
  if (size <= 0 || options.icon.size() != static_cast<size_t>(size) * size) return;
  // SDL copies the pixels; the surface only lends them for the call.
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(options.icon.data()), size, size, 32,
                                         size * static_cast<int>(sizeof(uint32_t)), SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

}  // namespace platform::sdl
