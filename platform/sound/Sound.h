// The speaker the window backends share: square-wave tones through SDL
// audio. SDL audio lives in a module of its own (dmpsetup-sound.so, see
// platform/Modules.h), opened at the first tone: a run that never sounds maps
// neither it nor SDL, and a Wayland run maps SDL (and with it Debian's libSDL2
// brings libX11) only once it sounds.
#pragma once

#include <memory>

namespace platform::sound {

// Tones through an audio device: what the sound module makes.
class ToneOutput {
 public:
  virtual ~ToneOutput() = default;
  // Plays the tone and returns when its time has passed.
  virtual void Tone(double hz, int milliseconds) = 0;
  // Closes the device when it has played everything and has been quiet for
  // a while.
  virtual void CloseWhenQuiet() = 0;
};

inline constexpr const char* kSoundModule = "dmpsetup-sound.so";
// The module's entry: a new ToneOutput, the caller's to delete.
inline constexpr const char* kSoundEntry = "dmpsetup_tone_output";
using ToneOutputEntry = ToneOutput* (*)();

// The machines' speaker. The audio device opens for a tone and closes once
// it has been quiet a while, so a waiting program has no audio thread
// running; without the module or an audio device tones are silent and still
// take their time.
class SquareWaveSpeaker {
 public:
  SquareWaveSpeaker();
  ~SquareWaveSpeaker();
  SquareWaveSpeaker(const SquareWaveSpeaker&) = delete;
  SquareWaveSpeaker& operator=(const SquareWaveSpeaker&) = delete;
  void Tone(double hz, int milliseconds);
  void CloseWhenQuiet();

 private:
  bool opened_ = false;
  std::unique_ptr<ToneOutput> output_;
};

}  // namespace platform::sound
