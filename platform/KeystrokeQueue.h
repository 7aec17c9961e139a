// The keystrokes a backend has received and the program has not yet read,
// oldest first.
#pragma once

#include <deque>

#include "platform/Platform.h"

namespace platform {

class KeystrokeQueue {
 public:
  void Push(const Keystroke& key) { keys_.push_back(key); }
  // Takes the oldest keystroke into key; false when there is none.
  bool Take(Keystroke& key) {
    if (keys_.empty()) return false;
    key = keys_.front();
    keys_.pop_front();
    return true;
  }
  bool Empty() const { return keys_.empty(); }
  void Clear() { keys_.clear(); }

 private:
  std::deque<Keystroke> keys_;
};

}  // namespace platform
