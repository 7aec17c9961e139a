/*
 * Runs the program through dmpsetup::RunProgram on a headless machine and checks its exit status,
 * the text it writes and the screen mode it leaves. The fixture lays a second Platform over the
 * machine of a TestKernel, with the text screen replaced by a recorder, and runs a kernel on it. A
 * test provokes a start-up error by writing VEXO.INI before the run, or hands key steps to the
 * constructor, because the options are needed when the TestKernel is built.
 */
#include <gtest/gtest.h>

#include "app/Program.h"
#include "tests/support/TestKernel.h"

namespace {

using testing_support::TestKernel;
using testing_support::TestOptions;

// Records what is written and the state of the screen at that moment.
class WatchedTextScreen final : public platform::TextScreen {
 public:
  explicit WatchedTextScreen(platform::headless::Machine& machine) : machine_(machine) {}
  std::string bytes;
  // Starts at a mode the tests do not expect, so a run that writes nothing cannot pass the check;
  // the pointer flag starts true for the same reason.
  int mode_at_write = -1;
  bool pointer_visible_at_write = true;
  void Write(std::string_view text) override {
    bytes += text;
    mode_at_write = machine_.Mode();
    pointer_visible_at_write = machine_.Pointer().visible;
  }
  void Clear() override {}

 private:
  platform::headless::Machine& machine_;
};

class RunProgramTest : public ::testing::Test {
 protected:
  explicit RunProgramTest(TestOptions options = {}) : tk(std::move(options)) {}
  // The declaration order matters: text and machine hold references into tk, and k is built on
  // machine.
  TestKernel tk;
  WatchedTextScreen text{tk.machine};
  platform::Platform machine{tk.machine, tk.machine, tk.machine, tk.machine,     tk.machine,
                             text,       tk.printer, tk.drives,  tk.environment, tk.memory};
  vexo::Kernel k{machine};
};

TEST_F(RunProgramTest, ErrorDuringStartupEndsInTheErrorLineAfterTextMode) {
  tk.drive_c.Write("VEXO.INI", "IconPath=\r\n");
  EXPECT_EQ(dmpsetup::RunProgram(k), 1);
  EXPECT_EQ(text.bytes, "Error  5  Occured, Program Aborted.\r\n");
  EXPECT_EQ(text.mode_at_write, 0);
  EXPECT_FALSE(text.pointer_visible_at_write);
  EXPECT_EQ(k.settings.ScreenMode, 0);
}

TEST_F(RunProgramTest, OverflowInTheConfigurationFileIsReportedWithItsNumber) {
  // 40000 does not fit a signed 16-bit integer, whose largest value is 32767, so the run ends with
  // error 6.
  tk.drive_c.Write("VEXO.INI", "Borderwid=40000\r\n");
  EXPECT_EQ(dmpsetup::RunProgram(k), 1);
  EXPECT_EQ(text.bytes, "Error  6  Occured, Program Aborted.\r\n");
}

class RunProgramCancelled : public RunProgramTest {
 protected:
  // Tab from "GO" to "Cancel", then Enter.
  static TestOptions Script() {
    TestOptions options;
    options.script = {testing_support::KeyChar('\t'), testing_support::KeyChar('\r')};
    return options;
  }
  RunProgramCancelled() : RunProgramTest(Script()) {}
};

TEST_F(RunProgramCancelled, NormalRunPrintsNothingAndEndsInTextMode) {
  EXPECT_EQ(dmpsetup::RunProgram(k), 0);
  EXPECT_EQ(text.bytes, "");
  EXPECT_EQ(tk.machine.Mode(), 0);
  EXPECT_FALSE(tk.machine.Pointer().visible);
  EXPECT_TRUE(tk.printer.bytes.empty());
}

// With no script steps the dialog runs out of input. ScriptExhausted must leave RunProgram as it
// is, not become an error line and status 1.
TEST_F(RunProgramTest, UsedUpScriptPassesThrough) {
  EXPECT_THROW(dmpsetup::RunProgram(k), platform::ScriptExhausted);
}

}  // namespace
