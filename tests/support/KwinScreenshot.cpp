// kwin_wayland's own screenshot of the active output in device pixels
// (ScreenShot2 over D-Bus: the pixels come through a pipe), as a PNG file:
//     kwin-screenshot FILE.png
// Status 0 when written.
#include <dbus/dbus.h>
#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Adds one key with a boolean to a dictionary of type a{sv}. The value sits in a variant inside
// the entry, and the containers must be closed from the inside out.
void AppendBoolean(DBusMessageIter* dict, const char* key, dbus_bool_t value) {
  DBusMessageIter entry, variant;
  dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  // libdbus takes the address of the value, so for a string this is a pointer to the char pointer.
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, DBUS_TYPE_BOOLEAN_AS_STRING, &variant);
  dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &value);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(dict, &entry);
}

// The unsigned fields of the reply's dictionary (width, height, stride).
uint32_t Field(DBusMessage* reply, const std::string& name) {
  DBusMessageIter top, dict;
  dbus_message_iter_init(reply, &top);
  // A reply without a leading dictionary, a missing key and a value of another type all give 0,
  // which main relies on to notice an unusable reply.
  if (dbus_message_iter_get_arg_type(&top) != DBUS_TYPE_ARRAY) return 0;
  for (dbus_message_iter_recurse(&top, &dict); dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY;
       dbus_message_iter_next(&dict)) {
    DBusMessageIter entry, variant;
    dbus_message_iter_recurse(&dict, &entry);
    const char* key = nullptr;
    dbus_message_iter_get_basic(&entry, &key);
    dbus_message_iter_next(&entry);
    dbus_message_iter_recurse(&entry, &variant);
    if (name == key && dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_UINT32) {
      uint32_t value = 0;
      dbus_message_iter_get_basic(&variant, &value);
      return value;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
  int pipe_fds[2];
  if (!bus || pipe(pipe_fds) != 0) return 1;
  DBusMessage* call = dbus_message_new_method_call("org.kde.KWin", "/org/kde/KWin/ScreenShot2",
                                                   "org.kde.KWin.ScreenShot2", "CaptureActiveScreen");
  DBusMessageIter arguments, options;
  dbus_message_iter_init_append(call, &arguments);
  // "{sv}" is the signature of one element; the array type around it comes from the argument
  // before.
  dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, "{sv}", &options);
  AppendBoolean(&options, "native-resolution", true);
  dbus_message_iter_close_container(&arguments, &options);
  // libdbus puts a duplicate of the descriptor into the message, so the write end here still
  // belongs to this program and has to be closed separately.
  dbus_message_iter_append_basic(&arguments, DBUS_TYPE_UNIX_FD, &pipe_fds[1]);
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, 5000, &error);
  // While this write end stayed open, the read loop below could not see the end of the data, and a
  // short picture would make it wait forever.
  close(pipe_fds[1]);
  if (!reply) {
    std::fprintf(stderr, "kwin-screenshot: %s\n", error.message);
    dbus_error_free(&error);
    return 1;
  }
  const uint32_t width = Field(reply, "width"), height = Field(reply, "height"),
                 stride = Field(reply, "stride");
  // stride is widened before the multiplication, so the product is not cut to 32 bits. A stride of
  // 7680 and a height of 1080 give 8,294,400 bytes.
  std::vector<uint8_t> pixels(static_cast<size_t>(stride) * height);
  size_t got = 0;
  // A pipe delivers the picture in pieces. The loop ends when the buffer is full, at the end of
  // the data (0) or on an error (-1); the last two leave got short.
  for (ssize_t n;
       got < pixels.size() && (n = read(pipe_fds[0], pixels.data() + got, pixels.size() - got)) > 0;)
    got += static_cast<size_t>(n);
  // Without the test for width, a reply lacking the fields would pass, as 0 of 0 bytes counts as
  // complete.
  if (width == 0 || got < pixels.size()) {
    std::fprintf(stderr, "kwin-screenshot: %zu of %zu bytes of a %u x %u shot\n", got, pixels.size(), width,
                 height);
    return 1;
  }
  // 32-bit pixels 0xAARRGGBB in the machine's order.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  // On a little-endian machine the pixel 0xFF112233 lies in memory as 33 22 11 FF: blue, green,
  // red, alpha.
  image.format = PNG_FORMAT_BGRA;
  // libpng counts the row stride in components, which are single bytes in this format, so the
  // stride in bytes fits as it is. It returns nonzero on success, the reverse of the exit status.
  return png_image_write_to_file(&image, argv[1], 0, pixels.data(), static_cast<png_int_32>(stride), nullptr)
             ? 0
             : 1;
}
