// The seat's pointer and keyboard: moves and buttons over the picture go to
// the program as screen pixels, over our title bar they move or close the
// window; keys go through xkbcommon to PC keystrokes.
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cmath>

#include "platform/wayland/Wayland.h"
#include "xdg-shell-client-protocol.h"

namespace platform::wayland {

namespace {

Window& Of(void* data) { return *static_cast<Window*>(data); }

// Positions arrive as fixed-point surface units and are passed on as doubles. A button event
// carries no position, so PointerButton uses the one the last enter or motion left. Leaving and
// the wheel's events are ignored, but still need handlers, because libwayland calls through these
// slots.
const wl_pointer_listener kPointerListener{
    [](void* data, wl_pointer*, uint32_t serial, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
      Of(data).PointerEnter(serial, wl_fixed_to_double(x), wl_fixed_to_double(y));
    },
    [](void*, wl_pointer*, uint32_t, wl_surface*) {},
    [](void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
      Of(data).PointerMotion(wl_fixed_to_double(x), wl_fixed_to_double(y));
    },
    [](void* data, wl_pointer*, uint32_t serial, uint32_t, uint32_t button, uint32_t state) {
      Of(data).PointerButton(serial, button, state == WL_POINTER_BUTTON_STATE_PRESSED);
    },
    [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {},
    [](void*, wl_pointer*) {},
    [](void*, wl_pointer*, uint32_t) {},
    [](void*, wl_pointer*, uint32_t, uint32_t) {},
    [](void*, wl_pointer*, uint32_t, int32_t) {},
    [](void*, wl_pointer*, uint32_t, int32_t) {},
};

// The keymap's descriptor belongs to the client once received, so it is closed on both paths: here
// for an unknown format, otherwise in Keymap. Keys already held when the focus arrives are ignored
// and type nothing.
const wl_keyboard_listener kKeyboardListener{
    [](void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
      if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1)
        Of(data).Keymap(fd, size);
      else
        close(fd);
    },
    [](void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {},
    [](void* data, wl_keyboard*, uint32_t, wl_surface*) { Of(data).KeyboardLeft(); },
    [](void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
      Of(data).Key(key, state == WL_KEYBOARD_KEY_STATE_PRESSED);
    },
    [](void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked,
       uint32_t group) { Of(data).Modifiers(depressed, latched, locked, group); },
    [](void* data, wl_keyboard*, int32_t rate, int32_t delay) { Of(data).RepeatInfo(rate, delay); },
};

// Each button has its own bit, so that several can be held at once; 0 marks a button that
// PointerButton drops.
int ButtonBit(uint32_t button) {
  switch (button) {
    case BTN_LEFT:
      return 1;
    case BTN_RIGHT:
      return 2;
    case BTN_MIDDLE:
      return 4;
  }
  return 0;
}

// The comparison is with 0 because xkbcommon returns -1 for a modifier the keymap does not have,
// which would otherwise count as true.
bool Active(xkb_state* state, const char* modifier) {
  return xkb_state_mod_name_is_active(state, modifier, XKB_STATE_MODS_EFFECTIVE) > 0;
}

}  // namespace

// The seat sends its whole set again at each change, so the devices are compared with what is
// already held: a second announcement creates nothing, and one that has gone is destroyed.
void Window::SeatCapabilities(uint32_t capabilities) {
  const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
  const bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
  if (pointer && !wl_pointer_) {
    wl_pointer_ = wl_seat_get_pointer(seat_);
    wl_pointer_add_listener(wl_pointer_, &kPointerListener, this);
  } else if (!pointer && wl_pointer_) {
    wl_pointer_destroy(wl_pointer_);
    wl_pointer_ = nullptr;
  }
  if (keyboard && !wl_keyboard_) {
    wl_keyboard_ = wl_seat_get_keyboard(seat_);
    wl_keyboard_add_listener(wl_keyboard_, &kKeyboardListener, this);
  } else if (!keyboard && wl_keyboard_) {
    wl_keyboard_destroy(wl_keyboard_);
    wl_keyboard_ = nullptr;
  }
}

// Over the window the program draws its own pointer.
// Over the picture the program draws its own pointer and the host's is
// hidden; over our title bar an arrow of the window's own shows where it is.
void Window::PointerEnter(uint32_t serial, double x, double y) {
  // Setting the cursor requires the serial of the latest enter. The cursor's image is undefined on
  // entering, so -1 matches neither hidden (0) nor arrow (1) and makes ShowArrow send it again.
  pointer_serial_ = serial;
  cursor_ = -1;
  PointerMotion(x, y);
}

// Does nothing while the wanted cursor is already set, so motion does not send a request each
// time. The arrow is made at first need; if that fails its surface stays null, and the cursor is
// hidden instead.
void Window::ShowArrow(bool arrow) {
  if (!wl_pointer_ || cursor_ == static_cast<int>(arrow)) return;
  cursor_ = arrow;
  if (arrow && !arrow_surface_) MakeArrow();
  wl_pointer_set_cursor(wl_pointer_, pointer_serial_, arrow ? arrow_surface_ : nullptr, 0, 0);
}

// A 12 x 16 arrow, black edged and white inside, its tip the hot spot.
void Window::MakeArrow() {
  // Drawn at the buffer scale of this moment and declared with it below, so the arrow keeps its 12
  // x 16 size in surface units while using the device's full resolution.
  const int scale = buffer_scale_, width = kArrowWidth * scale, height = kArrowHeight * scale;
  const size_t size = static_cast<size_t>(width) * height * 4;
  const int fd = memfd_create("dmpsetup-arrow", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
    if (fd >= 0) close(fd);
    return;
  }
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    close(fd);
    return;
  }
  auto* pixels = static_cast<uint32_t*>(memory);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Row 5 fills columns 0 to 5, with 0 and 5 black. From row 11 on the width stays at 12
      // columns, row 14 is all black and closes the shape, and row 15 is clear.
      const int row = y / scale, column = x / scale, edge = std::min(row, kArrowWidth - 1);
      const bool inside = column <= edge && row < kArrowHeight - 1;
      const bool border = column == 0 || column == edge || row == kArrowHeight - 2;
      pixels[static_cast<size_t>(y) * width + x] = !inside ? 0u : border ? 0xFF000000u : 0xFFFFFFFFu;
    }
  wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<int32_t>(size));
  // The mapping and the request each keep the memory alive without this descriptor. Likewise the
  // buffer outlives the pool destroyed below.
  close(fd);
  arrow_buffer_ = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_ARGB8888);
  wl_shm_pool_destroy(pool);
  arrow_memory_ = memory;
  arrow_size_ = size;
  arrow_surface_ = wl_compositor_create_surface(compositor_);
  wl_surface_set_buffer_scale(arrow_surface_, scale);
  wl_surface_attach(arrow_surface_, arrow_buffer_, 0, 0);
  wl_surface_damage_buffer(arrow_surface_, 0, 0, width, height);
  wl_surface_commit(arrow_surface_);
}

// Goes from surface units to device pixels, takes off the margins and title bar, then divides by
// the picture's scale. Rows are counted in 480 first: device row 300 at scale 2 is 150, which on a
// screen 240 high becomes 75. False means the title bar, and the outputs are then left untouched.
bool Window::ScreenPoint(double x, double y, int& screen_x, int& screen_y) const {
  if (y < TitleBarHeight()) return false;
  const double device_x = x * buffer_scale_ - layout_.left;
  const double device_y = y * buffer_scale_ - picture_top_ - layout_.top;
  // Rounding down keeps a point just left of the picture outside it: -0.5 becomes -1, where a
  // plain cast would give column 0.
  screen_x = static_cast<int>(std::floor(device_x / layout_.scale));
  screen_y = static_cast<int>(std::floor(device_y / layout_.scale)) * screen_height_ / 480;
  return true;
}

// The position is kept in surface units, over the title bar too, because PointerButton needs it to
// tell a press there from one on the picture.
void Window::PointerMotion(double x, double y) {
  pointer_x_ = x;
  pointer_y_ = y;
  int screen_x = 0, screen_y = 0;
  const bool over_picture = ScreenPoint(x, y, screen_x, screen_y);
  if (over_picture) pointer_.Move(screen_x, screen_y);
  ShowArrow(!over_picture);
  news_ = true;
}

void Window::PointerButton(uint32_t serial, uint32_t button, bool down) {
  news_ = true;
  int screen_x = 0, screen_y = 0;
  if (ScreenPoint(pointer_x_, pointer_y_, screen_x, screen_y)) {
    if (const int bit = ButtonBit(button)) pointer_.Change(screen_x, screen_y, bit, down);
    return;
  }
  if (!down || button != BTN_LEFT || !toplevel_) return;
  // The closing square is as wide as the bar is high: with a width of 640 and a bar of 24, presses
  // from x 616 on close. Elsewhere on the bar the compositor takes over the move, and needs this
  // press's serial to accept it.
  if (pointer_x_ >= width_ - TitleBarHeight())
    quit_ = true;
  else
    xdg_toplevel_move(toplevel_, seat_, serial);
}

// The size counts the text's closing zero byte, hence size - 1. A size of 0 makes mmap fail, so
// the subtraction never wraps. The mapping is private, as newer versions of the protocol demand.
void Window::Keymap(int fd, uint32_t size) {
  void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (text == MAP_FAILED) return;
  xkb_keymap* keymap = xkb_keymap_new_from_buffer(xkb_, static_cast<const char*>(text), size - 1,
                                                  XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(text, size);
  // The old keymap is let go only once the new one has compiled, so a bad one leaves the keyboard
  // working as before.
  if (!keymap) return;
  if (key_state_) xkb_state_unref(key_state_);
  if (keymap_) xkb_keymap_unref(keymap_);
  keymap_ = keymap;
  key_state_ = xkb_state_new(keymap_);
}

// A held key repeats as the compositor says (repeat_info), from the
// client's own clock: Wayland sends one press.
void Window::Key(uint32_t key, bool down) {
  news_ = true;
  // Evdev codes are 8 below the keymap's.
  const xkb_keycode_t code = key + 8;
  if (!down) {
    // Only the release of the repeating key itself stops the repeat; letting go of an earlier key
    // leaves the newer one running.
    if (code == repeating_) repeating_ = 0;
    return;
  }
  if (!key_state_) return;
  // F11 is taken before Typed, so it neither reaches the program nor starts to repeat.
  if (xkb_state_key_get_one_sym(key_state_, code) == XKB_KEY_F11) {
    ToggleFullscreen();
    return;
  }
  Typed(code);
  // The newest press takes over the repeat, and one that does not repeat, such as Shift, ends it.
  // Zero means no key is repeating; any other value implies a rate above 0, which RepeatHeldKey
  // relies on when it divides.
  repeating_ = repeat_rate_ > 0 && xkb_keymap_key_repeats(keymap_, code) ? code : 0;
  next_repeat_ms_ = NowMs() + repeat_delay_ms_;
}

// Serves both presses and repeats, and reads the modifiers as they are now, so a change during a
// hold affects the next repeat. One key may give several keystrokes.
void Window::Typed(xkb_keycode_t code) {
  char text[16] = {};
  xkb_state_key_get_utf8(key_state_, code, text, sizeof text);
  const KeyModifiers modifiers{Active(key_state_, XKB_MOD_NAME_SHIFT), Active(key_state_, XKB_MOD_NAME_ALT),
                               Active(key_state_, XKB_MOD_NAME_CTRL)};
  for (const Keystroke& stroke :
       KeystrokesOfKey(xkb_state_key_get_one_sym(key_state_, code), text, modifiers))
    keys_.Push(stroke);
}

// A rate of 0 means no repeating, and stops a key that is being held.
void Window::RepeatInfo(int rate, int delay_ms) {
  repeat_rate_ = std::max(0, rate);
  repeat_delay_ms_ = std::max(0, delay_ms);
  if (repeat_rate_ == 0) repeating_ = 0;
}

// With a timeout of 100 and the repeat 30 ms away the answer is 30; an overdue repeat gives 0. A
// negative timeout turns into a huge unsigned number, so the repeat's time wins.
int Window::MillisecondsToRepeat(int timeout_ms) const {
  if (!repeating_) return timeout_ms;
  const uint64_t now = NowMs();
  return next_repeat_ms_ <= now ? 0 : std::min<uint64_t>(timeout_ms, next_repeat_ms_ - now);
}

void Window::RepeatHeldKey() {
  if (!repeating_ || !key_state_) return;
  // Catches up on every repeat missed: at 25 a second the step is 40 ms, so one due at 1000 and
  // seen at 1090 types three times and is next due at 1120. The time is read once, and the step is
  // at least 1 even for rates above 1000, so the loop ends.
  for (const uint64_t now = NowMs(); next_repeat_ms_ <= now;
       next_repeat_ms_ += std::max(1, 1000 / repeat_rate_)) {
    Typed(repeating_);
    news_ = true;
  }
}

// The compositor works out the modifiers and the layout, so the state is set from its masks and
// not from the keys seen. Until a keymap has come there is no state to set.
void Window::Modifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) {
  if (!key_state_) return;
  xkb_state_update_mask(key_state_, depressed, latched, locked, 0, 0, group);
  alt_ = Active(key_state_, XKB_MOD_NAME_ALT);
  news_ = true;
}

// Releases after this go to another window, so without the reset Alt would seem held and the last
// key would repeat on.
void Window::KeyboardLeft() {
  alt_ = false;
  repeating_ = 0;
}

}  // namespace platform::wayland
