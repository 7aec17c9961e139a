// The seat's pointer and keyboard: moves and buttons over the picture go to
// the program as screen pixels, over our title bar they move or close the
// window; keys go through xkbcommon to PC keystrokes, and a held key
// repeats from a timer of the wait's own.
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>

#include "platform/wayland/Wayland.h"

namespace platform::wayland {

namespace {

bool Active(xkb_state* state, const char* modifier) {
  return xkb_state_mod_name_is_active(state, modifier, XKB_STATE_MODS_EFFECTIVE) > 0;
}

timespec Milliseconds(int ms) { return {ms / 1000, (ms % 1000) * 1000000L}; }

}  // namespace

struct Seat::Listeners {
  static constexpr wl_seat_listener kSeat{
      [](void* data, wl_seat*, uint32_t capabilities) { Listened<Seat>(data).Capabilities(capabilities); },
      [](void*, wl_seat*, const char*) {},
  };

  static constexpr wl_pointer_listener kPointer{
      [](void* data, wl_pointer*, uint32_t serial, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
        Listened<Seat>(data).PointerEnter(serial, wl_fixed_to_double(x), wl_fixed_to_double(y));
      },
      [](void*, wl_pointer*, uint32_t, wl_surface*) {},
      [](void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
        Listened<Seat>(data).PointerMotion(wl_fixed_to_double(x), wl_fixed_to_double(y));
      },
      [](void* data, wl_pointer*, uint32_t serial, uint32_t, uint32_t button, uint32_t state) {
        Listened<Seat>(data).PointerButton(serial, button, state == WL_POINTER_BUTTON_STATE_PRESSED);
      },
      [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {},
      [](void*, wl_pointer*) {},
      [](void*, wl_pointer*, uint32_t) {},
      [](void*, wl_pointer*, uint32_t, uint32_t) {},
      [](void*, wl_pointer*, uint32_t, int32_t) {},
      [](void*, wl_pointer*, uint32_t, int32_t) {},
  };

  static constexpr wl_keyboard_listener kKeyboard{
      [](void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
        if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1)
          Listened<Seat>(data).Keymap(fd, size);
        else
          close(fd);
      },
      [](void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {},
      [](void* data, wl_keyboard*, uint32_t, wl_surface*) { Listened<Seat>(data).KeyboardLeft(); },
      [](void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
        Listened<Seat>(data).Key(key, state == WL_KEYBOARD_KEY_STATE_PRESSED);
      },
      [](void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked,
         uint32_t group) { Listened<Seat>(data).Modifiers(depressed, latched, locked, group); },
      [](void* data, wl_keyboard*, int32_t rate, int32_t delay) {
        Listened<Seat>(data).RepeatInfo(rate, delay);
      },
  };
};

Seat::Seat(Connection& connection, Surface& surface, PointerEvents& pointer, KeystrokeQueue& keys)
    : connection_(connection),
      surface_(surface),
      pointer_(pointer),
      keys_(keys),
      xkb_(xkb_context_new(XKB_CONTEXT_NO_FLAGS)),
      repeat_timer_(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)) {}

Seat::~Seat() {
  DestroyArrow();
  if (wl_pointer_) wl_pointer_destroy(wl_pointer_);
  if (wl_keyboard_) wl_keyboard_destroy(wl_keyboard_);
  if (key_state_) xkb_state_unref(key_state_);
  if (keymap_) xkb_keymap_unref(keymap_);
  if (xkb_) xkb_context_unref(xkb_);
  if (repeat_timer_ >= 0) close(repeat_timer_);
}

void Seat::Listen(wl_seat* seat) { wl_seat_add_listener(seat, &Listeners::kSeat, this); }

void Seat::Capabilities(uint32_t capabilities) {
  const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
  const bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
  if (pointer && !wl_pointer_) {
    wl_pointer_ = wl_seat_get_pointer(connection_.Seat());
    wl_pointer_add_listener(wl_pointer_, &Listeners::kPointer, this);
  } else if (!pointer && wl_pointer_) {
    wl_pointer_destroy(wl_pointer_);
    wl_pointer_ = nullptr;
  }
  if (keyboard && !wl_keyboard_) {
    wl_keyboard_ = wl_seat_get_keyboard(connection_.Seat());
    wl_keyboard_add_listener(wl_keyboard_, &Listeners::kKeyboard, this);
  } else if (!keyboard && wl_keyboard_) {
    wl_keyboard_destroy(wl_keyboard_);
    wl_keyboard_ = nullptr;
    KeyboardLeft();
  }
}

// Over the picture the program draws its own pointer and the host's is
// hidden; over our title bar an arrow of the window's own shows where it is.
void Seat::PointerEnter(uint32_t serial, double x, double y) {
  pointer_serial_ = serial;
  cursor_ = Cursor::kUnset;
  PointerMotion(x, y);
}

void Seat::ShowCursor(Cursor cursor) {
  if (!wl_pointer_ || cursor_ == cursor) return;
  if (cursor == Cursor::kArrow && arrow_scale_ != surface_.WholeScale()) {
    DestroyArrow();
    if (!MakeArrow(surface_.WholeScale())) return;
  }
  cursor_ = cursor;
  wl_pointer_set_cursor(wl_pointer_, pointer_serial_, cursor == Cursor::kArrow ? arrow_surface_ : nullptr, 0,
                        0);
}

// A 12 x 16 arrow, black edged and white inside, its tip the hot spot.
bool Seat::MakeArrow(int scale) {
  const int width = kArrowWidth * scale, height = kArrowHeight * scale;
  const size_t size = static_cast<size_t>(width) * height * 4;
  const int fd = memfd_create("dmpsetup-arrow", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
    if (fd >= 0) close(fd);
    return false;
  }
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    close(fd);
    return false;
  }
  auto* pixels = static_cast<uint32_t*>(memory);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int row = y / scale, column = x / scale, edge = std::min(row, kArrowWidth - 1);
      const bool inside = column <= edge && row < kArrowHeight - 1;
      const bool border = column == 0 || column == edge || row == kArrowHeight - 2;
      pixels[static_cast<size_t>(y) * width + x] = !inside ? 0u : border ? 0xFF000000u : 0xFFFFFFFFu;
    }
  wl_shm_pool* pool = wl_shm_create_pool(connection_.Shm(), fd, static_cast<int32_t>(size));
  close(fd);
  arrow_buffer_ = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_ARGB8888);
  wl_shm_pool_destroy(pool);
  arrow_memory_ = memory;
  arrow_size_ = size;
  arrow_scale_ = scale;
  arrow_surface_ = wl_compositor_create_surface(connection_.Compositor());
  wl_surface_set_buffer_scale(arrow_surface_, scale);
  wl_surface_attach(arrow_surface_, arrow_buffer_, 0, 0);
  wl_surface_damage_buffer(arrow_surface_, 0, 0, width, height);
  wl_surface_commit(arrow_surface_);
  return true;
}

void Seat::DestroyArrow() {
  if (arrow_surface_) wl_surface_destroy(arrow_surface_);
  if (arrow_buffer_) wl_buffer_destroy(arrow_buffer_);
  if (arrow_memory_) munmap(arrow_memory_, arrow_size_);
  arrow_surface_ = nullptr;
  arrow_buffer_ = nullptr;
  arrow_memory_ = nullptr;
  arrow_scale_ = 0;
}

void Seat::PointerMotion(double x, double y) {
  pointer_x_ = x;
  pointer_y_ = y;
  int screen_x = 0, screen_y = 0;
  const bool over_picture = surface_.PartAt(x, y, screen_x, screen_y) == SurfacePart::kPicture;
  if (over_picture) pointer_.Move(screen_x, screen_y);
  ShowCursor(over_picture ? Cursor::kHidden : Cursor::kArrow);
  news_ = true;
}

void Seat::PointerButton(uint32_t serial, uint32_t button, bool down) {
  news_ = true;
  int screen_x = 0, screen_y = 0;
  switch (surface_.PartAt(pointer_x_, pointer_y_, screen_x, screen_y)) {
    case SurfacePart::kPicture:
      if (const int bit = ButtonBit(button, BTN_LEFT, BTN_RIGHT, BTN_MIDDLE))
        pointer_.Change(screen_x, screen_y, bit, down);
      break;
    case SurfacePart::kCloseBox:
      if (down && button == BTN_LEFT) surface_.AskToClose();
      break;
    case SurfacePart::kTitleBar:
      if (down && button == BTN_LEFT) surface_.Move(connection_.Seat(), serial);
      break;
  }
}

void Seat::Keymap(int fd, uint32_t size) {
  void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (text == MAP_FAILED || size == 0) return;
  xkb_keymap* keymap = xkb_keymap_new_from_buffer(xkb_, static_cast<const char*>(text), size - 1,
                                                  XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(text, size);
  if (!keymap) return;
  if (key_state_) xkb_state_unref(key_state_);
  if (keymap_) xkb_keymap_unref(keymap_);
  keymap_ = keymap;
  key_state_ = xkb_state_new(keymap_);
}

// A held key repeats as the compositor says (repeat_info): Wayland sends one
// press. The timer fires after the delay and then at the rate.
void Seat::Key(uint32_t key, bool down) {
  news_ = true;
  // Evdev codes are 8 below the keymap's.
  const xkb_keycode_t code = key + 8;
  if (!down) {
    if (code == repeating_) StopRepeat();
    return;
  }
  if (!key_state_) return;
  if (xkb_state_key_get_one_sym(key_state_, code) == XKB_KEY_F11) {
    surface_.ToggleFullscreen();
    return;
  }
  Typed(code);
  StopRepeat();
  if (repeat_rate_ == 0 || !xkb_keymap_key_repeats(keymap_, code)) return;
  repeating_ = code;
  const itimerspec timer{Milliseconds(std::max(1000 / repeat_rate_, 1)),
                         Milliseconds(std::max(repeat_delay_ms_, 1))};
  timerfd_settime(repeat_timer_, 0, &timer, nullptr);
}

bool Seat::Repeat() {
  uint64_t expirations = 0;
  if (!repeating_ || !key_state_ || read(repeat_timer_, &expirations, sizeof expirations) <= 0) return false;
  Typed(repeating_);
  news_ = true;
  return true;
}

void Seat::StopRepeat() {
  repeating_ = 0;
  const itimerspec stopped{};
  timerfd_settime(repeat_timer_, 0, &stopped, nullptr);
}

void Seat::Typed(xkb_keycode_t code) {
  char text[16] = {};
  xkb_state_key_get_utf8(key_state_, code, text, sizeof text);
  const KeyModifiers modifiers{Active(key_state_, XKB_MOD_NAME_SHIFT), Active(key_state_, XKB_MOD_NAME_ALT),
                               Active(key_state_, XKB_MOD_NAME_CTRL)};
  for (const Keystroke& stroke :
       KeystrokesOfKey(xkb_state_key_get_one_sym(key_state_, code), text, modifiers))
    keys_.Push(stroke);
}

void Seat::RepeatInfo(int rate, int delay_ms) {
  repeat_rate_ = std::max(0, rate);
  repeat_delay_ms_ = std::max(0, delay_ms);
  if (repeat_rate_ == 0) StopRepeat();
}

void Seat::Modifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) {
  if (!key_state_) return;
  xkb_state_update_mask(key_state_, depressed, latched, locked, 0, 0, group);
  alt_ = Active(key_state_, XKB_MOD_NAME_ALT);
  news_ = true;
}

void Seat::KeyboardLeft() {
  alt_ = false;
  StopRepeat();
}

}  // namespace platform::wayland
