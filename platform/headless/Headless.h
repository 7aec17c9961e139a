// The headless backend: a virtual 16-colour display, a scripted pointer and
// keyboard, a virtual clock, a logging speaker and a captured text screen.
//
// A script step is applied only when the program is waiting for input: after
// kIdlePollsBeforeStep input reads in a row that found nothing new (no step
// applied, no keystroke taken, the same pointer reading and Alt state as the
// read before). Clock reads advance virtual time but never apply a step, so
// timed waits run through without input arriving in the middle. When the
// script is used up and the program keeps waiting, the next input read throws
// ScriptExhausted. A snapshot that cannot be written throws
// std::runtime_error from the read that applies it.
//
// While the printer waits, no step is applied until the script's next step
// is `printing`; from there one step is applied each time the wait serves
// the machine, to the wait's end (Esc, or a click on Cancel, gives up on the
// printer as in a window). A script that runs out meanwhile leaves the wait
// to its deadline.
//
// Sections: script steps and their parser; the machine.
#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Compose.h"
#include "platform/KeystrokeQueue.h"
#include "platform/Platform.h"
#include "platform/PrinterGiveUp.h"
#include "platform/ScreenStateDevice.h"

namespace platform::headless {

struct Step {
  enum class Kind { kKey, kAltDown, kAltUp, kMove, kDown, kUp, kWait, kSnapshot, kFramebuffer, kPrinting };
  Kind kind = Kind::kKey;
  Keystroke key;       // kKey
  int x = 0, y = 0;    // kMove
  int button = 1;      // kDown, kUp: button bit
  uint32_t ticks = 0;  // kWait
  std::string file;    // kSnapshot, kFramebuffer
  int line = 0;        // script line, for messages
};

// A script line that is not a step: its number (from 1) and what is wrong.
struct ScriptError : std::runtime_error {
  ScriptError(int line_number, const std::string& message) : std::runtime_error(message), line(line_number) {}
  int line;
};

// The steps of a script text, one a line; `#` starts a comment. Throws
// ScriptError at the first line that is not a step.
std::vector<Step> ParseScript(std::string_view text);

constexpr int kIdlePollsBeforeStep = 8;
// Virtual time each input read takes.
constexpr uint64_t kMicrosecondsPerRead = 1000;
constexpr uint64_t kMicrosecondsPerTick = 54925;

struct Options {
  std::vector<Step> script;
  bool mouse_present = true;
  bool display_present = true;
  uint32_t start_ticks = 0;           // clock at the start of the run
  std::ostream* text_out = nullptr;   // the text screen (standard output when null)
  std::ostream* sound_log = nullptr;  // "tone HZ MS" lines
  // Called each time the program is found waiting for input, before the
  // next step is applied (tests check the kernel's state there).
  std::function<void()> waiting;
};

class Machine final : public ScreenStateDevice,
                      public KeyboardDevice,
                      public Clock,
                      public Speaker,
                      public TextScreen,
                      public PrinterWaiter {
 public:
  explicit Machine(Options options);

  // Display.
  uint16_t ProbeFlags() override;

  // Pointer device (the rest is PointerStateDevice's).
  bool Present() override { return options_.mouse_present; }
  void Read(int& x, int& y, int& buttons) override;

  // Keyboard device.
  bool NextKeystroke(Keystroke& key) override;
  bool AltHeld() override;

  // Clock.
  uint32_t Ticks() override;

  // Speaker.
  void Tone(double hz, int milliseconds) override;

  // Text screen.
  void Write(std::string_view bytes) override;
  void Clear() override {}

  // The printer's wait: the script's `printing` steps, Esc and Cancel.
  // Only a script with a `printing` step has anything for it; without one
  // the printer need not serve this machine while it waits.
  bool HasStepsForThePrinter() const;
  bool ServeWhilePrinting(int waited_ms) override;
  WaitEnd GivenUpBy() const override { return give_up_.end(); }
  void PrintingDone() override;
  // The dialog's Cancel, which gives up while the printer waits.
  void SetCancelButton(const ScreenRect& button) { give_up_.SetCancelButton(button); }
  // Draws the focus mark on Cancel (true) or GO, as the keys move it while
  // the printer waits.
  void SetFocusMark(std::function<void(bool on_cancel)> show) { give_up_.SetFocusMark(std::move(show)); }

  // The visible screen as the user sees it, pointer included when shown.
  std::vector<uint8_t> Screen() const { return ScreenImage().indices; }
  // The visible page without the pointer.
  std::vector<uint8_t> VisiblePage() const { return VisiblePageImage().indices; }
  // The same with their height and the palette in force.
  IndexImage ScreenImage() const;
  IndexImage VisiblePageImage() const;
  std::array<Rgb6, 16> Palette() const { return palette_; }
  const PointerView& Pointer() const { return pointer_.view; }
  bool StepsLeft() const { return !script_.empty(); }
  // Adds steps to the end of the script (a test that goes on after the
  // script ran out).
  void AppendSteps(const std::vector<Step>& steps) {
    script_.insert(script_.end(), steps.begin(), steps.end());
  }

 private:
  // Counts an input read, and applies the next step after a run of reads
  // without news: something the read gives that the program has not seen.
  void InputRead(bool news);
  void ApplyStep(const Step& step);

  Options options_;
  std::deque<Step> script_;
  int idle_reads_ = 0;
  uint64_t virtual_us_ = 0;

  PrinterGiveUp give_up_;
  bool printing_ = false;     // the printer waits
  bool steps_in_wait_ = false;  // the script's `printing` step came in this wait
  std::exception_ptr step_failure_;  // of a step applied while the printer waited

  int buttons_ = 0;
  std::array<int, 3> last_reading_{-1, -1, -1};  // x, y, buttons the last pointer read gave

  KeystrokeQueue keys_;
  bool alt_ = false;
  bool last_alt_ = false;  // what the last Alt read gave
};

}  // namespace platform::headless
