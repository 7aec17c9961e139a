#include <algorithm>

#include "platform/Keys.h"
#include "platform/web/DomKeys.h"
#include "platform/web/PageCalls.h"
#include "platform/web/Web.h"

namespace platform::web {

namespace {

// A program busy with news yields at least this often (about 60 a second).
constexpr double kFrameMs = 16;

// The canvas takes R, G, B, A in memory where the frame tracker writes
// B, G, R, A: it converts through a palette with red and blue swapped.
std::array<Rgb6, 16> CanvasPalette(const std::array<Rgb6, 16>& palette) {
  std::array<Rgb6, 16> swapped;
  std::transform(palette.begin(), palette.end(), swapped.begin(), [](Rgb6 c) { return Rgb6{c.b, c.g, c.r}; });
  return swapped;
}

}  // namespace

void Machine::SetMode(int mode) {
  // The canvas keeps the last graphics screen as the user saw it.
  if (mode == 0 && mode_ != 0) ShowFrame();
  mode_ = mode;
  palette_ = StandardPalette();
  if (mode != 0) {
    tracker_.Invalidate();
    page::ShowScreen(Height());
  }
}

void Machine::ShowFrame() {
  if (mode_ == 0) return;
  const std::vector<RowSpan> runs = tracker_.Update(frame_, Height(), CanvasPalette(palette_), pointer_.view);
  for (const RowSpan& run : runs) page::PutRows(tracker_.Pixels().data(), run.first, run.last);
}

// --- Input ------------------------------------------------------------------

void Machine::Read(int& x, int& y, int& buttons) {
  Service(pointer_events_.Pending());
  buttons = pointer_events_.Read(pointer_);
  x = pointer_.view.x;
  y = pointer_.view.y;
}

bool Machine::NextKeystroke(Keystroke& key) {
  Service(!keys_.Empty());
  return keys_.Take(key);
}

bool Machine::AltHeld() {
  Service(false);
  return alt_;
}

uint32_t Machine::Ticks() {
  waits_.ClockRead();
  Service(false);
  return clock_.Ticks();
}

void Machine::Service(bool news) {
  news = Pump() || news || !keys_.Empty() || pointer_events_.Pending();
  if (waits_.ShouldWait(news)) {
    waits_.Waited(Yield(waits_.Timeout(clock_.MillisecondsToNextTick())));
  } else if (news && page::Now() - last_yield_ms_ >= kFrameMs) {
    Yield(0);
  }
}

bool Machine::Yield(int timeout_ms) {
  ShowFrame();
  const bool woke = page::Wait(timeout_ms);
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
  if (hz > 0) page::Tone(hz, milliseconds);
  page::Sleep(milliseconds);
  last_yield_ms_ = page::Now();
}

void Machine::Write(std::string_view bytes) { page::WriteText(Utf8FromCp437(bytes)); }

}  // namespace platform::web
