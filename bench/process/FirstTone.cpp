// The process figures' first tone: the speaker of the window backends in a
// fresh process, as a Wayland run has it (nothing of SDL loaded yet). Prints
// the milliseconds from the call of the first tone to its return, less the
// tone's own length: the sound module, SDL audio and its device opened.
//   first-tone
#include <chrono>
#include <cstdio>

#include "platform/sound/Sound.h"

int main() {
  constexpr int kToneMs = 1;
  platform::sound::SquareWaveSpeaker speaker;
  const auto start = std::chrono::steady_clock::now();
  speaker.Tone(880, kToneMs);
  const std::chrono::duration<double, std::milli> taken = std::chrono::steady_clock::now() - start;
  std::printf("%.3f\n", taken.count() - kToneMs);
  return 0;
}
