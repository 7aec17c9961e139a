/*
 * Plays square-wave tones through an SDL audio device that is opened on the first audible tone and
 * closed after a quiet spell. Tone queues its samples and then sleeps for their length, so it
 * blocks the caller. The device closes only when CloseWhenQuiet is called late enough after the
 * last tone; the next tone reopens it.
 */
#include <cmath>
#include <vector>

#include "platform/sdl/Sdl.h"

namespace platform::sdl {

namespace {

constexpr int kSampleRate = 48000;
constexpr int16_t kAmplitude = 6000;
// Quiet time after which the device closes again.
constexpr uint64_t kCloseAfterMs = 2000;

}  // namespace

SquareWaveSpeaker::~SquareWaveSpeaker() {
  if (device_) SDL_CloseAudioDevice(device_);
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SquareWaveSpeaker::Open() {
  if (device_) return true;
  // One failure is final: later tones are silent but still take their time.
  if (audio_failed_) return false;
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
  // SDL may grant another rate than the one wanted, so length and pitch follow this one.
  rate_ = got.freq;
  phase_ = 0;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SquareWaveSpeaker::Tone(double hz, int milliseconds) {
  if (milliseconds <= 0) return;
  if (hz > 0 && Open()) {
    std::vector<int16_t> samples(static_cast<size_t>(int64_t{rate_} * milliseconds / 1000));
    // Cycles per sample: 480 Hz at 48000 gives 0.01, about 50 samples high, then 50 low.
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

void SquareWaveSpeaker::CloseWhenQuiet() {
  if (!device_ || SDL_GetQueuedAudioSize(device_) != 0) return;
  if (SDL_GetTicks64() - last_tone_end_ms_ < kCloseAfterMs) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
}

}  // namespace platform::sdl
