// The input and clock reads of a machine that takes a host's events (a
// window, a page): each read has the machine serve its host first (pump
// events, present a changed frame, wait when reads find nothing new), then
// hands out the pointer's moves and button changes in order, the keystrokes
// received, and the PC clock. A machine derives from this and implements
// Service and AltHeld.
#pragma once

#include "platform/IdleWaits.h"
#include "platform/KeystrokeQueue.h"
#include "platform/PointerEvents.h"
#include "platform/ScreenStateDevice.h"
#include "platform/TickClock.h"

namespace platform {

class HostInput : public ScreenStateDevice, public KeyboardDevice, public Clock {
 public:
  bool Present() override { return true; }
  void Read(int& x, int& y, int& buttons) final;
  bool NextKeystroke(Keystroke& key) final;
  uint32_t Ticks() final;

 protected:
  // One input or clock read: the host's events, the frame, a wait when
  // reads have found nothing new for a while. news: this read delivers
  // something.
  virtual void Service(bool news) = 0;

  PointerEvents pointer_events_;
  KeystrokeQueue keys_;
  IdleWaits waits_;
  TickClock clock_;
};

}  // namespace platform
