// The devices of a machine that shows the screen in a window of its host
// (SDL's X11 window, our Wayland one): HostInput's reads, the text screen
// on standard output, and the printer's wait as the window shows it. While the printer waits the window is
// served and its close heard; Esc or Cancel gives up (PrinterGiveUp); after half
// a second the title says that the program waits, and for what the printer
// reports, and the pointer is an hourglass (PrinterWaitView). Input
// meanwhile is not for the program and is dropped. A failure's reason
// stays in the title while it is shown.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/HostInput.h"
#include "platform/PrinterGiveUp.h"
#include "platform/PrinterWaitView.h"

namespace platform {

class WindowDevices : public HostInput, public TextScreen, public PrinterWaiter {
 public:
  // Text screen: standard output.
  void Write(std::string_view bytes) final;
  void Clear() final {}

  bool ServeWhilePrinting(int waited_ms) final;
  WaitEnd GivenUpBy() const final { return give_up_.end(); }
  void PrinterReports(std::string_view what) final;
  void PrintingDone() final;
  void PrintingFailed(std::string_view reason) final;
  // The dialog's Cancel, which gives up while the printer waits.
  void SetCancelButton(const ScreenRect& button) { give_up_.SetCancelButton(button); }
  // Draws the focus mark on Cancel (true) or GO, as the keys move it while
  // the printer waits.
  void SetFocusMark(std::function<void(bool on_cancel)> show) { give_up_.SetFocusMark(std::move(show)); }
  // Frames presented so far.
  int Presents() const { return presents_; }

 protected:
  explicit WindowDevices(const std::string& own_title) : wait_view_(own_title) {}
  // Handles the window's pending events; false when it was closed or its
  // display was lost (LostDisplay tells which).
  virtual bool PumpWhilePrinting() = 0;
  virtual bool LostDisplay() const = 0;
  virtual void ShowTitle(const std::string& title) = 0;
  // Presents a changed frame: when due, or now (the kernel's pointer back).
  virtual void PresentWhilePrinting(bool now) = 0;
  PointerView ShownPointer() const override { return wait_view_.Pointer(pointer_.view); }

  // At most about 60 frames a second. FrameDue: whether to look for a
  // changed frame at now_ms (before_wait: the machine is about to wait, so
  // a look held back is taken now); FramePresented: one was presented.
  bool FrameDue(uint64_t now_ms, bool before_wait);
  void FramePresented(uint64_t now_ms);
  // How long a wait for the host may take at now_ms: to the next clock
  // tick while the program watches the clock, and to when a frame the rate
  // held back is due; at least 1 ms.
  int WaitTimeout(uint64_t now_ms) const;

 private:
  PrinterWaitView wait_view_;
  PrinterGiveUp give_up_;
  bool waiting_ = false;
  bool failed_ = false;  // the title shows a failure
  uint64_t last_look_ms_ = 0, last_present_ms_ = 0;
  int presents_ = 0;
};

}  // namespace platform
