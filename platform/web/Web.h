// The browser backend: the 16-colour screen on the page's canvas, the
// page's mouse and keyboard as the PC's, the page's clock, tones through Web
// Audio, the text screen as lines on the page, and the printer over WebUSB or
// as a download. The page's own script (page/page.js) holds the canvas, the
// event queue, the sound and the printer; this side reaches it through a few
// JavaScript calls (PageCalls.cpp).
//
// The machine never spins. The program's reads pump the page's event queue;
// when they have found nothing new for a while (IdleWaits), a read presents
// the changed rows and yields to the browser until an event arrives, the
// next clock tick is due (while the program reads the clock) or the wait
// runs out. A program busy with news still yields once a frame, so the page
// shows its drawing and keeps taking events.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/Compose.h"
#include "platform/FrameTracker.h"
#include "platform/HostInput.h"
#include "platform/Platform.h"

namespace platform::web {

class Machine final : public HostInput, public Speaker, public TextScreen {
 public:
  Machine() = default;

  // Display: the canvas is always there.
  uint16_t ProbeFlags() override { return 32; }

  // Keyboard device.
  bool AltHeld() override;

  // Speaker: the tone plays through Web Audio once the user has touched the
  // page; the program waits out its time either way.
  void Tone(double hz, int milliseconds) override;

  // Text screen: lines the page shows when the run has ended.
  void Write(std::string_view bytes) override;
  void Clear() override {}

  // Shows the changed rows of the screen on the canvas now (before the
  // program hands control to the browser for something else, such as
  // printing).
  void ShowFrame();

 private:
  // The canvas keeps the last graphics screen as the user saw it.
  void GraphicsEnding() override { ShowFrame(); }
  void GraphicsBegun() override;
  void Service(bool news) override;
  bool Pump();
  // Presents, then yields to the browser for at most timeout_ms; true when
  // an event is waiting afterwards.
  bool Yield(int timeout_ms);

  FrameTracker tracker_;
  std::vector<uint32_t> canvas_ = std::vector<uint32_t>(kScreenWidth * 480);
  double last_yield_ms_ = 0;
  bool alt_ = false;
};

// The printer of the page: the connected USB printer, or a download of the
// bytes. Records whether the program asked for a print, for the page's
// closing line.
class PagePrinter final : public Printer {
 public:
  PagePrinter(Machine& machine, int timeout_seconds) : machine_(machine), timeout_seconds_(timeout_seconds) {}
  int Write(std::span<const uint8_t> bytes) override;
  bool Asked() const { return asked_; }

 private:
  Machine& machine_;
  int timeout_seconds_;
  bool asked_ = false;
};

}  // namespace platform::web
