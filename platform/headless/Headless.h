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
// Sections: script steps and their parser; the machine.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Compose.h"
#include "platform/KeystrokeQueue.h"
#include "platform/Platform.h"
#include "platform/PointerStateDevice.h"

namespace platform::headless {

struct Step {
  enum class Kind { kKey, kAltDown, kAltUp, kMove, kDown, kUp, kWait, kSnapshot, kFramebuffer };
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

class Machine final : public Display,
                      public PointerStateDevice,
                      public KeyboardDevice,
                      public Clock,
                      public Speaker,
                      public TextScreen {
 public:
  explicit Machine(Options options);

  // Display.
  uint16_t ProbeFlags() override;
  void SetMode(int mode) override;
  int Mode() const override { return mode_; }
  void SetPaletteRegister(int attribute, Rgb6 colour) override;
  Rgb6 PaletteRegister(int attribute) const override;
  FrameBuffer& Frame() override { return frame_; }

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

  // The visible screen as the user sees it, pointer included when shown.
  std::vector<uint8_t> Screen() const { return ScreenImage().indices; }
  // The visible page without the pointer.
  std::vector<uint8_t> VisiblePage() const { return VisiblePageImage().indices; }
  // The same with their height and the palette in force.
  IndexImage ScreenImage() const;
  IndexImage VisiblePageImage() const;
  int Height() const override { return mode_ == 9 ? 350 : 480; }
  std::array<Rgb6, 16> Palette() const { return palette_; }
  const PointerView& Pointer() const { return pointer_.view; }
  // The screen the user saw last: as it was just before the display
  // returned to text mode, or the screen now while a graphics mode is set;
  // nullopt when no graphics mode was ever set.
  std::optional<IndexImage> LastFrame() const;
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

  int mode_ = 0;
  FrameBuffer frame_;
  std::array<Rgb6, 16> palette_ = StandardPalette();
  std::optional<IndexImage> last_graphics_;

  int buttons_ = 0;
  std::array<int, 3> last_reading_{-1, -1, -1};  // x, y, buttons the last pointer read gave

  KeystrokeQueue keys_;
  bool alt_ = false;
  bool last_alt_ = false;  // what the last Alt read gave
};

}  // namespace platform::headless
