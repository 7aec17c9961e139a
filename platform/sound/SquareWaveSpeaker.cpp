#include <chrono>
#include <string>
#include <thread>

#include "platform/Modules.h"
#include "platform/sound/Sound.h"

namespace platform::sound {

SquareWaveSpeaker::SquareWaveSpeaker() = default;
SquareWaveSpeaker::~SquareWaveSpeaker() = default;

void SquareWaveSpeaker::Tone(double hz, int milliseconds) {
  if (milliseconds <= 0) return;
  if (!opened_) {
    opened_ = true;
    std::string failure;
    if (void* module = OpenModule(kSoundModule, failure))
      if (const auto entry = reinterpret_cast<ToneOutputEntry>(ModuleFunction(module, kSoundEntry)))
        output_.reset(entry());
  }
  if (output_) {
    output_->Tone(hz, milliseconds);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
}

void SquareWaveSpeaker::CloseWhenQuiet() {
  if (output_) output_->CloseWhenQuiet();
}

}  // namespace platform::sound
