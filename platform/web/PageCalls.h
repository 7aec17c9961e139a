// The calls into the page's own script (page/page.js), which holds the
// canvas, the queue of input events, the sound, the printer and the lines
// under the canvas.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform::web::page {

// One input event as the page queued it. Positions are screen pixels,
// already taken through the canvas's scale.
struct Event {
  enum Kind : int { kNone = 0, kMove = 1, kButtonDown = 2, kButtonUp = 3, kKeyDown = 4, kAlt = 5 };
  int kind = kNone;
  int x = 0, y = 0;
  int value = 0;          // button bit; key modifiers (DomModifier); Alt held (1) or let go (0)
  std::string key, code;  // kKeyDown: KeyboardEvent.key and .code
};

// Takes the oldest queued event; false when there is none.
bool TakeEvent(Event& event);
// Hands control to the browser until an event is queued or timeout_ms have
// passed (0: only the tasks already due); true when an event is queued.
bool Wait(int timeout_ms);
// Hands control to the browser for that long, events or not.
void Sleep(int milliseconds);
// Milliseconds on the page's monotonic clock.
double Now();

// The canvas for a screen of 640 x height pixels.
void ShowScreen(int height);
// Rows [first, last) of 640 x height pixels in canvas order (R, G, B, A bytes).
void PutRows(const uint32_t* pixels, int first, int last);

void Tone(double hz, int milliseconds);

// Sends the bytes to the connected USB printer, or offers them as a download
// when none is connected. 0, or the run-time error number of the failure.
int Print(std::span<const uint8_t> bytes, int timeout_ms);

// Text for the lines the page shows when a run has ended (UTF-8).
void WriteText(std::string_view utf8);
// The run has ended with that exit status; asked: the program printed (or
// tried to).
void RunEnded(int status, bool asked);
// Waits until the user starts the program again.
void WaitForRestart();

}  // namespace platform::web::page
