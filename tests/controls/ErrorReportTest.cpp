// The mouse start-up check and the unrecoverable-error report that ends a
// run when a run-time error reaches the kernel's error message box.
#include <gtest/gtest.h>

#include "tests/controls/ControlTestSupport.h"

namespace controls_test {
namespace {

constexpr int kLeft = 104, kTop = 164;

TEST(FatalErrorCheckTest, WithNoErrorPendingStartsTheMouse) {
  for (bool mouse : {true, false}) {
    TestOptions options;
    options.mouse_present = mouse;
    TestKernel t(options);
    t.Start();
    EXPECT_EQ(vexo::FatalErrorCheck(t.k), mouse ? -1 : 0);
    EXPECT_EQ(t.machine.Pointer().visible, mouse);
    EXPECT_EQ(t.machine.Mode(), 12);
  }
}

// A caller in the shape of the printer dialog: its window and a button,
// then a run-time error that its own handler hands to the error box.
void RunFailingDialog(TestKernel& t, int16_t error) {
  OpenPlainWindow(t, 64, 80, 584, 356, 7, "Dialog");
  vexo::ControlRequest& c = t.k.controls.request;
  c.X = 488;
  c.Y = 184;
  c.Width = 72;
  c.Height = 36;
  c.FontNumber = 1;
  c.DrawOnly = c.Register = c.Redraw = -1;
  vexo::PushButton(t.k, "GO");
  try {
    throw vexo::RuntimeError{error};
  } catch (const vexo::RuntimeError& e) {
    t.k.ErrorNumber = e.number;
    vexo::ErrorMessageBox(t.k, e.number, "", "");
  }
  ADD_FAILURE() << "the error box returned";
}

TEST(UnrecoverableErrorTest, ErrorInADialogEndsTheRunAfterTheReport) {
  Frames frames;
  TestOptions options;
  options.script = {frames.Capture("report"), Enter()};
  TestKernel t(options);
  t.drive_c.Write("ICON/QXEROR.ICN", IconFile(4));
  t.Start();
  int status = -1;
  try {
    RunFailingDialog(t, 53);
  } catch (const vexo::ProgramEnd& end) {
    status = end.status;
  }
  EXPECT_EQ(status, 1);
  EXPECT_EQ(t.machine.Mode(), 0);
  EXPECT_EQ(t.text_out.str(), "");
  EXPECT_FALSE(t.machine.StepsLeft());

  const PixelReader report = Page(frames, "report");
  // The title centred in the active title bar, white on Titlebarcolr.
  EXPECT_EQ(TextDifference(report, 240, kTop + 7, "UNRECOVERABLE ERROR!", 1, 15, 12), "");
  EXPECT_EQ(TextDifference(report, 192, kTop + 32, "Unrecoverable Error!", 0, 0, 15), "");
  EXPECT_EQ(TextDifference(report, 192, kTop + 48, "ERROR:  53", 0, 0, 15), "");
  EXPECT_EQ(frames.Pixel("report", kLeft + 26, kTop + 46), 4);
  EXPECT_EQ(TextDifference(report, kLeft + 28 + 30, kTop + 116 + 6, "OK", 1, 0, 7), "");
  EXPECT_EQ(frames.Pixel("report", kLeft + 132, kTop + 126), 15);
}

TEST(ErrorMessageBoxTest, WithNoErrorPendingShowsCodeAndMessage) {
  Frames frames;
  TestOptions options;
  options.script = {frames.Capture("box"), Enter()};
  TestKernel t(options);
  t.Start();
  EXPECT_EQ(vexo::ErrorMessageBox(t.k, 7, "Out of memory", "Opening"), 13);
  EXPECT_EQ(t.machine.Mode(), 12);
  const PixelReader box = Page(frames, "box");
  // The kind names an icon, so the text keeps its column though no file exists.
  EXPECT_EQ(TextDifference(box, 192, kTop + 32, "ERROR:  7", 0, 0, 15), "");
  EXPECT_EQ(TextDifference(box, 192, kTop + 48, "Out of memory", 0, 0, 15), "");
  EXPECT_EQ(TextDifference(box, 192, kTop + 64, "Opening", 0, 0, 15), "");
}

}  // namespace
}  // namespace controls_test
