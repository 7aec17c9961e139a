/*
 * Runs the program without a display or real time: input comes from a script and the clock is a
 * counter of microseconds. The pointer, keyboard and Alt reads pass through InputRead, which
 * decides whether the program is idle and then applies one script step. A read fetches its result
 * after that call, so it already returns what the step changed. During a printer's wait
 * ServeWhilePrinting takes the steps instead, and a failure there is kept for the next input read.
 */
#include "platform/headless/Headless.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>
#include <utility>

#include "platform/Png.h"
#include "platform/Signals.h"

namespace platform::headless {

Machine::Machine(Options options) : options_(std::move(options)) {
  script_.assign(options_.script.begin(), options_.script.end());
}

uint16_t Machine::ProbeFlags() { return options_.display_present ? 32 : 0; }

void Machine::Read(int& x, int& y, int& buttons) {
  const auto reading = [this] {
    return options_.mouse_present ? std::array{pointer_.view.x, pointer_.view.y, buttons_}
                                  : std::array{0, 0, 0};
  };
  InputRead(reading() != last_reading_);
  // Read again, because InputRead may just have applied a step. The starting value of -1 for each
  // makes the first read count as news.
  last_reading_ = reading();
  x = last_reading_[0];
  y = last_reading_[1];
  buttons = last_reading_[2];
}

bool Machine::NextKeystroke(Keystroke& key) {
  InputRead(!keys_.Empty());
  return keys_.Take(key);
}

bool Machine::AltHeld() {
  InputRead(alt_ != last_alt_);
  last_alt_ = alt_;
  return alt_;
}

uint32_t Machine::Ticks() {
  ThrowIfInterrupted();
  // Each look at the clock moves it on, so a loop that only polls the time ends. From zero, 54
  // reads give 54000 us and still tick 0; the 55th passes 54925 us and gives tick 1.
  virtual_us_ += kMicrosecondsPerRead;
  return static_cast<uint32_t>((options_.start_ticks + virtual_us_ / kMicrosecondsPerTick) % kTicksPerDay);
}

void Machine::Tone(double hz, int milliseconds) {
  if (options_.sound_log) *options_.sound_log << "tone " << std::lround(hz) << ' ' << milliseconds << '\n';
  virtual_us_ += static_cast<uint64_t>(milliseconds) * 1000;
}

void Machine::Write(std::string_view bytes) {
  std::ostream& out = options_.text_out ? *options_.text_out : std::cout;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.flush();
}

IndexImage Machine::VisiblePageImage() const { return CaptureScreen(frame_, Height(), palette_, {}); }

IndexImage Machine::ScreenImage() const { return CaptureScreen(frame_, Height(), palette_, pointer_.view); }

bool Machine::HasStepsForThePrinter() const {
  return std::ranges::any_of(script_, [](const Step& step) { return step.kind == Step::Kind::kPrinting; });
}

bool Machine::ServeWhilePrinting(int) {
  if (!printing_) give_up_.Begin();
  printing_ = true;
  // Until `printing` is at the front the script is left untouched, so steps meant for after the
  // wait are not used up by it.
  if (!script_.empty() && (steps_in_wait_ || script_.front().kind == Step::Kind::kPrinting)) {
    const Step step = script_.front();
    script_.pop_front();
    // Nothing may leave the wait but its end (a CUPS wait runs inside
    // libcups): a snapshot that cannot be written fails the next input read.
    try {
      ApplyStep(step);
    } catch (const std::runtime_error&) {
      step_failure_ = std::current_exception();
    }
  }
  // Both are asked before the result is formed, so the pointer's state is passed on even when Esc
  // has already given up.
  const bool esc = give_up_.Keys(keys_);
  const bool cancel = give_up_.Pointer(pointer_.view.x, pointer_.view.y, options_.mouse_present ? buttons_ : 0);
  return !esc && !cancel;
}

void Machine::PrintingDone() {
  printing_ = false;
  steps_in_wait_ = false;
}

void Machine::InputRead(bool news) {
  ThrowIfInterrupted();
  // The exchange empties the field before the throw, so a failure is reported once.
  if (step_failure_) std::rethrow_exception(std::exchange(step_failure_, nullptr));
  virtual_us_ += kMicrosecondsPerRead;
  if (news) {
    idle_reads_ = 0;
    return;
  }
  // Seven reads without news return here; the eighth goes on to the script.
  if (++idle_reads_ < kIdlePollsBeforeStep) return;
  if (options_.waiting) options_.waiting();
  // The count is not reset here, so further idle reads throw again at once, and steps appended
  // later start with the next idle read.
  if (script_.empty()) throw ScriptExhausted{};
  const Step step = script_.front();
  // The step is taken off before it is applied, so one that throws is not run a second time.
  script_.pop_front();
  idle_reads_ = 0;
  ApplyStep(step);
}

void Machine::ApplyStep(const Step& step) {
  switch (step.kind) {
    case Step::Kind::kKey:
      keys_.Push(step.key);
      break;
    case Step::Kind::kAltDown:
      alt_ = true;
      break;
    case Step::Kind::kAltUp:
      alt_ = false;
      break;
    case Step::Kind::kMove:
      pointer_.MoveTo(step.x, step.y);
      break;
    case Step::Kind::kDown:
      buttons_ |= step.button;
      break;
    case Step::Kind::kUp:
      buttons_ &= ~step.button;
      break;
    case Step::Kind::kWait:
      virtual_us_ += static_cast<uint64_t>(step.ticks) * kMicrosecondsPerTick;
      break;
    case Step::Kind::kSnapshot:
      WritePalettePng(step.file, ScreenImage());
      break;
    case Step::Kind::kFramebuffer:
      WritePalettePng(step.file, VisiblePageImage());
      break;
    case Step::Kind::kPrinting:
      // Outside a wait printing_ is false and the step has no effect.
      steps_in_wait_ = printing_;
      break;
  }
}

}  // namespace platform::headless
