/*
 * Joins the program's reads, drawing and tones to the page. Reads go through Service, which
 * empties the event queue and then waits, yields briefly or returns at once. Yields and tones both
 * show the changed rows first and then note the time, from which Service tells when a busy program
 * owes the browser a turn.
 */
#include "platform/Keys.h"
#include "platform/web/DomKeys.h"
#include "platform/web/PageCalls.h"
#include "platform/web/Web.h"

namespace platform::web {

namespace {

// A program busy with news yields at least this often (about 60 a second).
constexpr double kFrameMs = 16;

// The canvas's image data: R, G, B, A in memory, one pixel a screen pixel.
constexpr PixelLayout kCanvasLayout{0, 8, 16, 0xFF000000u};

}  // namespace

void Machine::GraphicsBegun() {
  tracker_.Invalidate();
  page::ShowScreen(Height());
}

void Machine::ShowFrame() {
  if (mode_ == 0) return;
  const PixelTarget target{canvas_.data(), kScreenWidth, 1, 0, 0, Height(), kCanvasLayout};
  const std::vector<RowSpan> runs = tracker_.Update(frame_, Height(), palette_, pointer_.view, target);
  for (const RowSpan& run : runs) page::PutRows(canvas_.data(), run.first, run.last);
}

// --- Input ------------------------------------------------------------------

bool Machine::AltHeld() {
  // alt_ changes only while events are pumped, so the queue is read before the answer is given.
  Service(false);
  return alt_;
}

void Machine::Service(bool news) {
  // Pump stands first because || stops at the first true operand: after it, a true news would
  // leave the queue unread.
  news = Pump() || news || !keys_.Empty() || pointer_events_.Pending();
  if (waits_.ShouldWait(news)) {
    // The frame goes out before the wait, and whether an event ended the wait is reported back to
    // waits_.
    waits_.Waited(Yield(waits_.Timeout(clock_.MillisecondsToNextTick())));
  } else if (news && page::Now() - last_yield_ms_ >= kFrameMs) {
    Yield(0);
  }
}

bool Machine::Yield(int timeout_ms) {
  ShowFrame();
  const bool woke = page::Wait(timeout_ms);
  // Taken after the wait, so time spent in the browser does not count towards the next 16 ms.
  last_yield_ms_ = page::Now();
  return woke;
}

bool Machine::Pump() {
  bool news = false;
  page::Event event;
  while (page::TakeEvent(event)) {
    news = true;
    switch (event.kind) {
      case page::Event::kMove:
        pointer_events_.Move(event.x, event.y);
        break;
      case page::Event::kButtonDown:
      case page::Event::kButtonUp:
        pointer_events_.Change(event.x, event.y, event.value, event.kind == page::Event::kButtonDown);
        break;
      case page::Event::kKeyDown:
        // A key without a keystroke is dropped but has already counted as news.
        if (const auto stroke = KeystrokeOfDomKey(event.key, event.code, static_cast<unsigned>(event.value)))
          keys_.Push(*stroke);
        break;
      case page::Event::kAlt:
        alt_ = event.value != 0;
        break;
    }
  }
  pointer_events_.Follow(pointer_);
  return news;
}

// --- Sound and text ------------------------------------------------------------

void Machine::Tone(double hz, int milliseconds) {
  if (milliseconds <= 0) return;
  ShowFrame();
  // A frequency of 0 or less is a rest: silent, but it takes its full time.
  if (hz > 0) page::Tone(hz, milliseconds);
  page::Sleep(milliseconds);
  last_yield_ms_ = page::Now();
}

void Machine::Write(std::string_view bytes) { page::WriteText(Utf8FromCp437(bytes)); }

}  // namespace platform::web
