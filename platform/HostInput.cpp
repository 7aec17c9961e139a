/*
 * Each read runs Service first and only then takes from the queues or clock, so input gathered by
 * Service can be returned at once.
 */
#include "platform/HostInput.h"

namespace platform {

void HostInput::Read(int& x, int& y, int& buttons) {
  Service(pointer_events_.Pending());
  buttons = pointer_events_.Read(pointer_);
  x = pointer_.view.x;
  y = pointer_.view.y;
}

bool HostInput::NextKeystroke(Keystroke& key) {
  Service(!keys_.Empty());
  return keys_.Take(key);
}

uint32_t HostInput::Ticks() {
  waits_.ClockRead();
  Service(false);
  return clock_.Ticks();
}

}  // namespace platform
