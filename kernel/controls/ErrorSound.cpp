#include <cmath>

#include "kernel/Kernel.h"

namespace vexo {

namespace {

// Pitch of a note of the 84-note music scale: note 1 is C2 and note 34 the
// A of 440 Hz.
double NoteFrequency(int note) { return 440.0 * std::pow(2.0, (note - 34) / 12.0); }

// A 48th note at 120 quarter notes a minute: 2000 ms a whole note / 48.
constexpr int kFortyEighthNoteMs = 42;

}  // namespace

// The tune "L48N62L48N52": two short falling tones.
void ErrorSound(Kernel& k) {
  for (int note : {62, 52}) k.platform.speaker.Tone(NoteFrequency(note), kFortyEighthNoteMs);
}

}  // namespace vexo
