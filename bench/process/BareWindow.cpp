// The baselines of the SDL process figures: a bare SDL window of the given
// size, shown once, then waiting for its events until it is closed (or sent
// SIGTERM).
//   surface  the window's own surface filled black and shown, with
//            SDL_FRAMEBUFFER_ACCELERATION=0 so that SDL loads no OpenGL:
//            the least a program that shows pixels in a window does
//   renderer SDL's default renderer cleared and presented
//   texture  the same presenting one 640 x 480 texture stretched over the
//            window (for the GL renderer on a software rasteriser that means
//            compiling the texture shader, which a cleared window never needs)
//   bare-window WIDTH HEIGHT surface|renderer|texture
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int Failed() {
  std::fprintf(stderr, "bare-window: %s\n", SDL_GetError());
  return 1;
}

bool ShowSurface(SDL_Window* window) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  return surface && SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0)) == 0 &&
         SDL_UpdateWindowSurface(window) == 0;
}

bool Render(SDL_Window* window, bool texture) {
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  if (!renderer) return false;
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  if (texture) {
    SDL_Texture* picture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 640, 480);
    if (!picture || SDL_RenderCopy(renderer, picture, nullptr, nullptr) != 0) return false;
  }
  SDL_RenderPresent(renderer);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc == 4 ? argv[3] : "";
  const bool surface = std::strcmp(mode, "surface") == 0, texture = std::strcmp(mode, "texture") == 0;
  if (!surface && !texture && std::strcmp(mode, "renderer") != 0) {
    std::fprintf(stderr, "usage: bare-window WIDTH HEIGHT surface|renderer|texture\n");
    return 2;
  }
  if (surface) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return Failed();
  SDL_Window* window = SDL_CreateWindow("bare-window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                        height, SDL_WINDOW_RESIZABLE);
  if (!window || !(surface ? ShowSurface(window) : Render(window, texture))) return Failed();
  SDL_Event event;
  while (SDL_WaitEvent(&event) && event.type != SDL_QUIT) {
  }
  SDL_Quit();
  return 0;
}
