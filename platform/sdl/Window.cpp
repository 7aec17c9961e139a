#include <cstdio>
#include <cstdlib>

#include "platform/sdl/Sdl.h"

namespace platform::sdl {

namespace {

constexpr int kAreaWidth = kScreenWidth, kAreaHeight = 480;

// The video drivers that show a window to a person. SDL would fall back on
// its offscreen and dummy drivers, which show nothing; those stay available
// when SDL_VIDEODRIVER names them. Wayland is tried only where a session
// could have one, so that a console without any display stays quiet.
void ChooseVideoDrivers() {
  const bool wayland_session = std::getenv("WAYLAND_DISPLAY") || std::getenv("XDG_RUNTIME_DIR");
  SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland_session ? "x11,wayland,KMSDRM" : "x11,KMSDRM");
}

}  // namespace

Window::~Window() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Window::Open(const Options& options) {
  // A dialog program should not switch a desktop compositor off.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  ChooseVideoDrivers();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  video_ = true;
  if (SDL_GetNumVideoDisplays() < 1) return false;

  const SDL_Rect usable = UsableArea(nullptr);
  const WindowPlacement place = PlaceWindow(usable, kAssumedFrame, options.scale);
  if (place.lowered)
    std::fprintf(stderr, "dmpsetup: --scale %d does not fit the screen (%d x %d free); using %d\n",
                 options.scale, usable.w, usable.h, place.scale);
  scale_ = place.scale;
  Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(options.title.c_str(), place.x, place.y, kAreaWidth * scale_,
                             kAreaHeight * scale_, flags);
  if (!window_) return false;
  SetIcon(window_, options);
  SDL_SetWindowMinimumSize(window_, kAreaWidth, kAreaHeight);
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) return false;
  SDL_RenderSetLogicalSize(renderer_, kAreaWidth, kAreaHeight);
  SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
  RecreateTexture();
  if (!texture_) return false;
  // Over the window the program draws its own pointer.
  SDL_ShowCursor(SDL_DISABLE);
  return true;
}

void Window::RecreateTexture() {
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kAreaWidth,
                               kAreaHeight);
}

void Window::Show(int screen_height) {
  screen_height_ = screen_height;
  SDL_ShowWindow(window_);
  // Shown, the window has the window manager's frame: moved, if need be, to
  // where the frame is wholly visible too.
  const auto frame = ReportedFrame(window_);
  if (frame && !(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP)) {
    const WindowPlacement place = PlaceWindow(UsableArea(window_), *frame, scale_);
    scale_ = place.scale;
    SDL_SetWindowSize(window_, kAreaWidth * scale_, kAreaHeight * scale_);
    SDL_SetWindowPosition(window_, place.x, place.y);
  }
  SDL_RaiseWindow(window_);
}

void Window::Hide() { SDL_HideWindow(window_); }

void Window::Upload(const std::vector<uint32_t>& pixels, const std::vector<RowSpan>& runs) {
  for (const RowSpan& run : runs) {
    const SDL_Rect rows{0, run.first, kAreaWidth, run.last - run.first};
    SDL_UpdateTexture(texture_, &rows, &pixels[static_cast<size_t>(run.first) * kAreaWidth],
                      kAreaWidth * static_cast<int>(sizeof(uint32_t)));
  }
}

void Window::Present() {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const SDL_Rect source{0, 0, kAreaWidth, screen_height_};
  SDL_RenderCopy(renderer_, texture_, &source, nullptr);
  SDL_RenderPresent(renderer_);
}

void Window::ToggleFullscreen() {
  const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void Window::LogicalToScreen(int logical_x, int logical_y, int& x, int& y) const {
  x = logical_x;
  y = logical_y * screen_height_ / kAreaHeight;
}

void Window::WarpTo(int x, int y) {
  int window_x = 0, window_y = 0;
  const float logical_y = (y + 0.5f) * kAreaHeight / screen_height_;
  SDL_RenderLogicalToWindow(renderer_, x + 0.5f, logical_y, &window_x, &window_y);
  SDL_WarpMouseInWindow(window_, window_x, window_y);
}

bool Window::HasMouseFocus() const { return window_ && SDL_GetMouseFocus() == window_; }

}  // namespace platform::sdl
