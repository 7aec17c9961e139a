/*
 * Carries calls between C++ and the page's script. The EM_JS functions return at once, while the
 * EM_ASYNC_JS ones and emscripten_sleep suspend the C++ side until the browser resumes it. The
 * wrappers below turn strings, spans and bools into the pointers, lengths and ints that can cross.
 */
#include "platform/web/PageCalls.h"

#include <emscripten.h>

// The page's script is the global DmpsetupPage (page/page.js).
// clang-format off
EM_JS(int, JsTakeEvent, (int* fields, char* key, char* code, int text_bytes), {
  const event = DmpsetupPage.takeEvent();
  if (!event) return 0;
  HEAP32[fields >> 2] = event.x;
  HEAP32[(fields >> 2) + 1] = event.y;
  HEAP32[(fields >> 2) + 2] = event.value;
  stringToUTF8(event.key || "", key, text_bytes);
  stringToUTF8(event.code || "", code, text_bytes);
  return event.kind;
});

EM_ASYNC_JS(int, JsWait, (int timeout_ms), {
  return await DmpsetupPage.wait(timeout_ms);
});

EM_JS(void, JsShowScreen, (int height), {
  DmpsetupPage.showScreen(height);
});

// The pixel pointer arrives in the script as a byte offset into HEAPU8; no copy is made on the
// way.
EM_JS(void, JsPutRows, (const uint32_t* pixels, int first, int last), {
  DmpsetupPage.putRows(HEAPU8, pixels, first, last);
});

EM_JS(void, JsTone, (double hz, int milliseconds), {
  DmpsetupPage.tone(hz, milliseconds);
});

// slice copies the bytes, so the print does not depend on the program's memory while it is
// awaited.
EM_ASYNC_JS(int, JsPrint, (const uint8_t* bytes, int length, int timeout_ms), {
  return await DmpsetupPage.print(HEAPU8.slice(bytes, bytes + length), timeout_ms);
});

// The length bounds the read, since a string_view need not end in a NUL.
EM_JS(void, JsWriteText, (const char* utf8, int length), {
  DmpsetupPage.writeText(UTF8ToString(utf8, length));
});

EM_JS(void, JsRunEnded, (int status, int asked), {
  DmpsetupPage.runEnded(status, asked !== 0);
});

EM_ASYNC_JS(void, JsWaitForRestart, (), {
  await DmpsetupPage.waitForRestart();
});
// clang-format on

namespace platform::web::page {

namespace {

// Includes the closing NUL, so key and code texts are cut at 63 bytes of UTF-8.
constexpr int kKeyTextBytes = 64;

}  // namespace

bool TakeEvent(Event& event) {
  // Filled by the script in the order x, y, value. HEAP32 counts in ints, hence the shift there:
  // byte address 1000 is index 250.
  int fields[3] = {};
  char key[kKeyTextBytes] = {}, code[kKeyTextBytes] = {};
  event.kind = JsTakeEvent(fields, key, code, kKeyTextBytes);
  // The script's 0 for an empty queue equals kNone; the event's other fields then keep their old
  // values.
  if (event.kind == Event::kNone) return false;
  event.x = fields[0];
  event.y = fields[1];
  event.value = fields[2];
  event.key = key;
  event.code = code;
  return true;
}

bool Wait(int timeout_ms) { return JsWait(timeout_ms) != 0; }

// The time must not be negative: the cast would turn -1 into a wait of some 49 days. Machine::Tone
// returns early for such times.
void Sleep(int milliseconds) { emscripten_sleep(static_cast<unsigned>(milliseconds)); }

double Now() { return emscripten_get_now(); }

void ShowScreen(int height) { JsShowScreen(height); }

void PutRows(const uint32_t* pixels, int first, int last) { JsPutRows(pixels, first, last); }

void Tone(double hz, int milliseconds) { JsTone(hz, milliseconds); }

int Print(std::span<const uint8_t> bytes, int timeout_ms) {
  return JsPrint(bytes.data(), static_cast<int>(bytes.size()), timeout_ms);
}

void WriteText(std::string_view utf8) { JsWriteText(utf8.data(), static_cast<int>(utf8.size())); }

void RunEnded(int status, bool asked) { JsRunEnded(status, asked ? 1 : 0); }

void WaitForRestart() { JsWaitForRestart(); }

}  // namespace platform::web::page
