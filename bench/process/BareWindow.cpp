// The baseline of the SDL process figures: a bare SDL window of the given
// size with the default renderer, cleared and presented once, then waiting
// for its events until it is closed (or sent SIGTERM). With "texture", the
// presented frame also shows one 640 x 480 texture stretched over the
// window, the least any program that shows a picture through the renderer
// does (for the GL renderer on a software rasteriser that means compiling
// the texture shader, which a cleared window never needs).
//   bare-window WIDTH HEIGHT [texture]
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  const bool texture = argc == 4 && std::strcmp(argv[3], "texture") == 0;
  if (argc != 3 && !texture) {
    std::fprintf(stderr, "usage: bare-window WIDTH HEIGHT [texture]\n");
    return 2;
  }
  const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "bare-window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("bare-window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                        height, SDL_WINDOW_RESIZABLE);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  if (!renderer) {
    std::fprintf(stderr, "bare-window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  if (texture) {
    SDL_Texture* picture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 640, 480);
    if (!picture || SDL_RenderCopy(renderer, picture, nullptr, nullptr) != 0) {
      std::fprintf(stderr, "bare-window: %s\n", SDL_GetError());
      return 1;
    }
  }
  SDL_RenderPresent(renderer);
  SDL_Event event;
  while (SDL_WaitEvent(&event) && event.type != SDL_QUIT) {
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
