// The sound module: tones through SDL audio, SDL's audio subsystem alone.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/sound/Sound.h"

namespace platform::sound {

namespace {

constexpr int kSampleRate = 48000;
constexpr int16_t kAmplitude = 6000;
// Quiet time after which the device closes again.
constexpr uint64_t kCloseAfterMs = 2000;

// The sound libraries under SDL (ALSA above all) write their complaints
// about a machine without a sound card straight to standard error; a
// silent speaker is all the user should notice, so standard error points at
// /dev/null while the device is looked for.
class StandardErrorQuiet {
 public:
  StandardErrorQuiet() : saved_(fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3)) {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ < 0 || null < 0) {
      if (null >= 0) close(null);
      return;
    }
    std::fflush(stderr);
    dup2(null, STDERR_FILENO);
    close(null);
    quiet_ = true;
  }
  ~StandardErrorQuiet() {
    if (quiet_) dup2(saved_, STDERR_FILENO);
    if (saved_ >= 0) close(saved_);
  }
  StandardErrorQuiet(const StandardErrorQuiet&) = delete;
  StandardErrorQuiet& operator=(const StandardErrorQuiet&) = delete;

 private:
  int saved_;
  bool quiet_ = false;
};

class SdlTones final : public ToneOutput {
 public:
  SdlTones() = default;
  ~SdlTones() override;
  SdlTones(const SdlTones&) = delete;
  SdlTones& operator=(const SdlTones&) = delete;
  void Tone(double hz, int milliseconds) override;
  void CloseWhenQuiet() override;

 private:
  bool Open();
  bool audio_failed_ = false;
  bool subsystem_ = false;
  SDL_AudioDeviceID device_ = 0;
  int rate_ = 0;
  double phase_ = 0;
  uint64_t last_tone_end_ms_ = 0;
};

SdlTones::~SdlTones() {
  if (device_) SDL_CloseAudioDevice(device_);
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlTones::Open() {
  if (device_) return true;
  if (audio_failed_) return false;
  const StandardErrorQuiet quiet;
  if (!subsystem_) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      audio_failed_ = true;
      return false;
    }
    subsystem_ = true;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = kSampleRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 1024;
  SDL_AudioSpec got{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (!device_) {
    audio_failed_ = true;
    return false;
  }
  rate_ = got.freq;
  phase_ = 0;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlTones::Tone(double hz, int milliseconds) {
  if (milliseconds <= 0) return;
  if (hz > 0 && Open()) {
    std::vector<int16_t> samples(static_cast<size_t>(int64_t{rate_} * milliseconds / 1000));
    const double step = hz / rate_;
    for (int16_t& sample : samples) {
      sample = phase_ < 0.5 ? kAmplitude : static_cast<int16_t>(-kAmplitude);
      phase_ = std::fmod(phase_ + step, 1.0);
    }
    SDL_QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size() * sizeof(int16_t)));
  }
  SDL_Delay(static_cast<Uint32>(milliseconds));
  last_tone_end_ms_ = SDL_GetTicks64();
}

void SdlTones::CloseWhenQuiet() {
  if (!device_ || SDL_GetQueuedAudioSize(device_) != 0) return;
  if (SDL_GetTicks64() - last_tone_end_ms_ < kCloseAfterMs) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
}

}  // namespace

}  // namespace platform::sound

extern "C" platform::sound::ToneOutput* dmpsetup_tone_output() { return new platform::sound::SdlTones; }
