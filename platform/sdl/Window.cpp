#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/sdl/Sdl.h"
#include "platform/sdl/XErrors.h"

namespace platform::sdl {

namespace {

// How long the window manager has to tell the frame, and to carry out a move.
constexpr int kFrameWaitMs = 400, kMoveWaitMs = 200;

bool HasValue(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

// The video drivers that show a window to a person: X11, and KMSDRM on a
// console. SDL's Wayland driver is never used: it loads OpenGL for every
// window, where the Wayland window is our own backend's. SDL would fall back
// on its offscreen and dummy drivers, which show nothing; those stay
// available when SDL_VIDEODRIVER names them, and no other name (an empty
// one, which SDL reads as none, or wayland) holds over the choice here.
void ChooseVideoDrivers() {
  const char* named = std::getenv("SDL_VIDEODRIVER");
  const std::string_view name = named ? named : "";
  const bool showing_nothing = name == "offscreen" || name == "dummy";
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11,KMSDRM",
                          showing_nothing ? SDL_HINT_NORMAL : SDL_HINT_OVERRIDE);
}

// The drivers that put a window surface on the screen themselves: there SDL
// is kept from showing the surface through its OpenGL renderer, which would
// cost far more memory and start-up time than the surface itself. The other
// drivers (Wayland, KMSDRM) have no such path, and SDL's renderer shows it.
void KeepSurfaceOffOpenGl() {
  const char* name = SDL_GetCurrentVideoDriver();
  const std::string_view driver = name ? name : "";
  if (driver == "x11" || driver == "offscreen" || driver == "dummy")
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

int FloorDivide(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// 0xFFRRGGBB of the pixel at (x, y) of a surface.
uint32_t ColourAt(const SDL_Surface& surface, int x, int y) {
  const int bytes = surface.format->BytesPerPixel;
  uint32_t pixel = 0;
  std::memcpy(&pixel,
              static_cast<const uint8_t*>(surface.pixels) + static_cast<size_t>(y) * surface.pitch +
                  static_cast<size_t>(x) * bytes,
              bytes);
  Uint8 r, g, b;
  SDL_GetRGB(pixel, surface.format, &r, &g, &b);
  return 0xFF000000u | uint32_t{r} << 16 | uint32_t{g} << 8 | b;
}

}  // namespace

Window::~Window() {
  // Once the X connection is lost, SDL's teardown would wait on it for
  // events that never come; the process ends next and takes back the rest.
  if (XDisplayLost()) return;
  if (staging_) SDL_FreeSurface(staging_);
  if (window_) SDL_DestroyWindow(window_);
  if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Window::Fail() {
  const std::string error = SDL_GetError();
  if (!HasValue("DISPLAY") && !HasValue("WAYLAND_DISPLAY"))
    failure_ = "DISPLAY is not set";
  else
    failure_ = "the display could not be opened" + (error.empty() ? "" : ": " + error);
  failure_ += "; xvfb-run gives a virtual one";
  return false;
}

bool Window::Open(const Options& options) {
  // A dialog program should not switch a desktop compositor off.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  ChooseVideoDrivers();
  InstallXErrorHandler();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Fail();
  video_ = true;
  if (SDL_GetNumVideoDisplays() < 1) return Fail();
  KeepSurfaceOffOpenGl();

  const SDL_Rect usable = UsableArea(nullptr);
  WindowPlacement place = PlaceWindow(usable, kAssumedFrame, options.scale);
  window_ = SDL_CreateWindow(options.title.c_str(), place.x, place.y, kAreaWidth * place.scale,
                             kAreaHeight * place.scale, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (!window_) return Fail();
  WatchWindow(window_);
  // The window manager's frame, where it tells it in time, decides the
  // scale before the window is shown.
  managed_ = HasWindowManager(window_);
  if (managed_ && RequestFrame(window_)) {
    AwaitWindowManager(window_, kFrameWaitMs, [this] { return ReportedFrame(window_).has_value(); });
    if (const auto frame = ReportedFrame(window_)) {
      place = PlaceWindow(usable, *frame, options.scale);
      SDL_SetWindowSize(window_, kAreaWidth * place.scale, kAreaHeight * place.scale);
      MoveBeforeShown(window_, place.x, place.y);
    }
  }
  if (place.lowered)
    std::fprintf(stderr, "dmpsetup: --scale %d does not fit the screen (%d x %d free); using %d\n",
                 options.scale, usable.w, usable.h, place.scale);
  scale_ = windowed_scale_ = place.scale;
  windowed_ = {place.x, place.y, kAreaWidth * scale_, kAreaHeight * scale_};
  SetIcon(window_, options);
  SDL_SetWindowMinimumSize(window_, kAreaWidth, kAreaHeight);
  if (options.fullscreen) ToggleFullscreen();
  bool fresh = false;
  if (!Target(fresh)) return Fail();
  // Over the window the program draws its own pointer.
  SDL_ShowCursor(SDL_DISABLE);
  return true;
}

void Window::Show(int screen_height) {
  screen_height_ = screen_height;
  SDL_ShowWindow(window_);
  if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP)) KeepFrameInside();
  SDL_RaiseWindow(window_);
}

// Shown, the window has the window manager's frame. Shown the first time
// (or out of the full screen it started in), it goes where it was meant to
// be with that frame, whatever the manager made of the place and size asked
// for before; later, only where the frame is not wholly in the usable area.
// The scale is lowered where the frame needs it. A window the manager has
// maximized keeps the place and size it was given.
void Window::KeepFrameInside() {
  std::optional<WindowFrame> frame = ReportedFrame(window_);
  if (managed_)
    AwaitWindowManager(window_, kFrameWaitMs, [&] { return (frame = ReportedFrame(window_)).has_value(); });
  const bool first = !placed_;
  placed_ = true;
  const ManagedStates states = StatesOf(window_);
  if (!frame || (states.maximized_vertically && states.maximized_horizontally)) return;
  const SDL_Rect usable = UsableArea(window_), now = WindowArea(window_);
  const WindowPlacement place = PlaceWindow(usable, *frame, windowed_scale_);
  const SDL_Rect meant{place.x, place.y, kAreaWidth * place.scale, kAreaHeight * place.scale};
  const bool there = now.x == meant.x && now.y == meant.y && now.w == meant.w && now.h == meant.h;
  if (there || (!first && FrameFits(usable, *frame, now))) return;
  windowed_scale_ = place.scale;
  if (now.w != meant.w || now.h != meant.h) SDL_SetWindowSize(window_, meant.w, meant.h);
  MoveTo(meant, *frame);
}

// A window manager is asked to move the frame to where the inside comes at
// the area's corner, the inside of the area's size; the move is waited for,
// so that what follows sees the window where it is.
void Window::MoveTo(const SDL_Rect& inside, const WindowFrame& frame) {
  if (!managed_) {
    SDL_SetWindowPosition(window_, inside.x, inside.y);
    return;
  }
  MoveFrame(window_, inside.x - frame.left, inside.y - frame.top, inside.w, inside.h);
  AwaitWindowManager(window_, kMoveWaitMs, [&] {
    const SDL_Rect now = WindowArea(window_);
    return now.x == inside.x && now.y == inside.y;
  });
}

void Window::Hide() {
  // Hiding waits for the server's answer, which a lost one never gives.
  if (!XDisplayLost()) SDL_HideWindow(window_);
}

void Window::SetTitle(const std::string& title) {
  if (window_) SDL_SetWindowTitle(window_, title.c_str());
}

std::optional<PixelTarget> Window::Target(bool& fresh) {
  // Frames go only into a surface of the window's size now, even before the
  // size change is heard of.
  int width = 0, height = 0;
  SDL_GetWindowSizeInPixels(window_, &width, &height);
  if (surface_ && (surface_->w != width || surface_->h != height)) surface_ = nullptr;
  if (!surface_) {
    surface_ = SDL_GetWindowSurface(window_);
    if (!surface_) return std::nullopt;
    fresh = true;
    // Where the 640 x 480 area goes in the size the window manager gave.
    const PictureLayout area = FitPicture(surface_->w, surface_->h);
    scale_ = area.scale;
    left_ = area.left;
    top_ = area.top;
    SDL_FillRect(surface_, nullptr, SDL_MapRGB(surface_->format, 0, 0, 0));
    if (staging_) SDL_FreeSurface(staging_);
    staging_ = nullptr;
    const SDL_PixelFormat& format = *surface_->format;
    if (format.BytesPerPixel != 4 || left_ < 0 || top_ < 0) {
      staging_ = SDL_CreateRGBSurfaceWithFormat(0, kAreaWidth * scale_, kAreaHeight * scale_, 32,
                                                SDL_PIXELFORMAT_ARGB8888);
      if (!staging_) {
        surface_ = nullptr;
        return std::nullopt;
      }
    }
  }
  if (staging_)
    return PixelTarget{
        static_cast<uint32_t*>(staging_->pixels), staging_->pitch / 4, scale_, 0, 0, kAreaHeight, {}};
  const SDL_PixelFormat& format = *surface_->format;
  return PixelTarget{static_cast<uint32_t*>(surface_->pixels),
                     surface_->pitch / 4,
                     scale_,
                     left_,
                     top_,
                     kAreaHeight,
                     {format.Rshift, format.Gshift, format.Bshift, format.Amask}};
}

void Window::Present(const std::vector<RowSpan>& rows, bool whole_window) {
  if (!surface_) return;
  std::vector<SDL_Rect> rects;
  for (const RowSpan& run : rows) {
    SDL_Rect rect{left_, run.first, kAreaWidth * scale_, run.last - run.first};
    if (staging_) {
      SDL_Rect from{0, run.first, rect.w, rect.h};
      rect.y += top_;
      SDL_BlitSurface(staging_, &from, surface_, &rect);  // clips rect to the surface
    }
    rects.push_back(rect);
  }
  if (whole_window)
    SDL_UpdateWindowSurface(window_);
  else if (!rects.empty())
    SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
}

// A window manager puts the window on the whole display for full screen
// and gives it back the place and size it had; the screen's area is then
// centred in whatever size comes. A window that started in full screen is
// placed with its frame when it first leaves it.
//
// Without a window manager nobody moves or resizes the window for full
// screen or back, while SDL takes it to have happened: the window is put
// on the whole display first, and back where it was after.
void Window::ToggleFullscreen() {
  const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (managed_ && full) {
    LeaveManagedFullscreen();
    return;
  }
  if (managed_) {
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    return;
  }
  if (full) {
    SDL_SetWindowFullscreen(window_, 0);
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    return;
  }
  SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
  SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
  SDL_Rect display;
  if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &display) == 0) {
    SDL_SetWindowPosition(window_, display.x, display.y);
    SDL_SetWindowSize(window_, display.w, display.h);
  }
  SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// Leaving full screen, SDL asks the manager to take both maximized states
// away unless it has seen the window maximized both ways itself. The
// manager may have set them on its own: kwin maximizes a window as wide as
// the screen horizontally, mutter a window that starts in full screen both
// ways, and each restores a size of its own choosing when they go. The
// states the window had are asked for back after SDL's requests. The
// manager carries the requests out one by one; the window is placed only
// once it is out of full screen with those states, and not while it is
// maximized, so that no restore of the manager's comes after the place.
void Window::LeaveManagedFullscreen() {
  const ManagedStates had = StatesOf(window_);
  SDL_SetWindowFullscreen(window_, 0);
  Maximize(window_, had);
  if (placed_) return;
  ManagedStates out = had;
  out.fullscreen = false;
  SDL_Rect display{};
  SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &display);
  AwaitWindowManager(window_, kFrameWaitMs, [&] {
    const SDL_Rect now = WindowArea(window_);
    return StatesOf(window_) == out && (now.w != display.w || now.h != display.h) && ReportedFrame(window_);
  });
  KeepFrameInside();
}

void Window::WindowToScreen(int window_x, int window_y, int& x, int& y) const {
  x = FloorDivide(window_x - left_, scale_);
  y = FloorDivide(window_y - top_, scale_) * screen_height_ / kAreaHeight;
}

void Window::WarpTo(int x, int y) {
  const int area_y = FirstAreaRow(y, screen_height_);
  SDL_WarpMouseInWindow(window_, left_ + x * scale_ + scale_ / 2, top_ + area_y * scale_ + scale_ / 2);
}

bool Window::HasMouseFocus() const { return window_ && SDL_GetMouseFocus() == window_; }

uint32_t Window::ShownColour(int x, int y) const {
  const int area_x = x * scale_, area_y = FirstAreaRow(y, screen_height_) * scale_;
  if (staging_) return ColourAt(*staging_, area_x, area_y);
  return surface_ ? ColourAt(*surface_, left_ + area_x, top_ + area_y) : 0;
}

}  // namespace platform::sdl
