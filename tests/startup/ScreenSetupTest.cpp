/*
 * Checks which screen modes an adapter may use and what setting one does to the screen, the
 * settings and the palette. ProbedDisplay stands between the kernel and the simulated machine: it
 * answers the adapter probe itself and passes the rest on, so a test can pose as any card and
 * still look at the real mode and picture memory. A refused mode prints a line and throws
 * ProgramEnd, while an unknown mode only returns an error.
 */
#include <gtest/gtest.h>

#include "tests/support/TestKernel.h"

namespace {

using testing_support::TestKernel;
using testing_support::TestOptions;

// The line depends on the mode asked for, not on the card found: mode 12 gives this one, mode 9
// the EGA one.
constexpr char kVgaRefused[] =
    "This Application Requires a 256k VGA Video Card or Better, Program Aborted.\r\n";
constexpr char kEgaRefused[] =
    "This Application Requires a 256k EGA Video Card or Better, Program Aborted.\r\n";

struct AcceptanceCase {
  uint16_t flags;
  bool mode9;
  bool mode12;
};

// Bits 4 and 8 allow mode 9 only, and 16, 32 and 512 allow both modes. A Hercules card beside
// another adds 1 and changes nothing: 9 is 8 + 1 and is judged like 8.
TEST(AdapterAccepts, FollowsTheProbeTables) {
  const AcceptanceCase cases[] = {
      {0, false, false},                            // monochrome text adapter
      {1, false, false},                            // Hercules alone
      {2, false, false},                            // CGA
      {4, true, false},                             // EGA, monochrome display
      {8, true, false},                             // EGA colour
      {9, true, false},                             // EGA colour beside a Hercules card
      {16, true, true},                             // VGA, monochrome CRT controller
      {32, true, true},                             // VGA colour
      {33, true, true},                             // VGA colour beside a Hercules card
      {64, false, false},                           // MCGA monochrome
      {128, false, false},                          // MCGA colour
      {256, false, false},                          // EGA on a 200-line display
      {257, false, false},                          // the same beside a Hercules card
      {512, true, true},                            // VGA, monochrome on the colour port
      {513, true, true},   {0x8000, false, false},  // negative as a signed 16-bit value
  };
  for (const AcceptanceCase& c : cases) {
    EXPECT_EQ(vexo::AdapterAccepts(9, c.flags), c.mode9) << "flags " << c.flags;
    EXPECT_EQ(vexo::AdapterAccepts(12, c.flags), c.mode12) << "flags " << c.flags;
  }
}

// A display that answers the probe with chosen flags and counts the probes.
class ProbedDisplay final : public platform::Display {
 public:
  // Holds a reference, so the wrapped display must outlive this object.
  explicit ProbedDisplay(platform::Display& inner) : inner_(inner) {}
  // 32 is a colour VGA, so a test that leaves it alone may use both modes.
  uint16_t flags = 32;
  int probes = 0;
  uint16_t ProbeFlags() override {
    ++probes;
    return flags;
  }
  void SetMode(int mode) override { inner_.SetMode(mode); }
  int Mode() const override { return inner_.Mode(); }
  void SetPaletteRegister(int a, platform::Rgb6 c) override { inner_.SetPaletteRegister(a, c); }
  platform::Rgb6 PaletteRegister(int a) const override { return inner_.PaletteRegister(a); }
  platform::FrameBuffer& Frame() override { return inner_.Frame(); }

 private:
  platform::Display& inner_;
};

// The order of the members matters: display wraps a part of tk, machine refers to display, and k
// is built from machine. Members are constructed in the order of declaration, so each must come
// after what it uses.
class ScreenSetupTest : public ::testing::Test {
 protected:
  TestKernel tk;
  ProbedDisplay display{tk.machine};
  platform::Platform machine{display,    tk.machine, tk.machine, tk.machine,     tk.machine,
                             tk.machine, tk.printer, tk.drives,  tk.environment, tk.memory};
  vexo::Kernel k{machine};
};

TEST_F(ScreenSetupTest, EgaIsRefusedForMode12WithTheVgaLineAndAcceptedForMode9) {
  display.flags = vexo::kAdapterEgaColour;
  // Caught by hand and not with EXPECT_THROW, since the status inside the exception is checked as
  // well.
  try {
    vexo::ScreenSetup(k, 12, -1);
    FAIL() << "mode 12 accepted on an EGA";
  } catch (const vexo::ProgramEnd& end) {
    EXPECT_EQ(end.status, 1);
  }
  EXPECT_EQ(tk.text_out.str(), kVgaRefused);
  // The refusal comes before anything is changed: neither the machine nor the settings have left
  // mode 0.
  EXPECT_EQ(tk.machine.Mode(), 0);
  EXPECT_EQ(k.settings.ScreenMode, 0);

  // The same kernel goes on working after the exception, and the kept probe result now allows mode
  // 9.
  EXPECT_EQ(vexo::ScreenSetup(k, 9, -1), 0);
  EXPECT_EQ(tk.machine.Mode(), 9);
  EXPECT_EQ(k.settings.ScreenMode, 9);
}

TEST_F(ScreenSetupTest, EgaOnA200LineDisplayIsRefusedForMode9) {
  display.flags = vexo::kAdapterEga200Line;
  EXPECT_THROW(vexo::ScreenSetup(k, 9, -1), vexo::ProgramEnd);
  EXPECT_EQ(tk.text_out.str(), kEgaRefused);
}

TEST_F(ScreenSetupTest, ProbeResultIsKeptOnceNonzero) {
  display.flags = 0;
  EXPECT_EQ(vexo::ProbeDisplay(k), 0);
  display.flags = 33;
  EXPECT_EQ(vexo::ProbeDisplay(k), 33);
  display.flags = 8;
  EXPECT_EQ(vexo::ProbeDisplay(k), 33);
  // A result of 0 is not kept, so the second call probes again and gets 33. The third answers from
  // memory and never sees the 8, which leaves two probes for three calls.
  EXPECT_EQ(display.probes, 2);
}

TEST_F(ScreenSetupTest, UnknownModeChangesNothing) {
  ASSERT_EQ(vexo::ScreenSetup(k, 12, -1), 0);
  // A mark in the picture memory: the call asks for clearing with -1, but an unknown mode must be
  // turned down before that happens.
  tk.machine.Frame().planes[0][0] = 0xFF;
  EXPECT_EQ(vexo::ScreenSetup(k, 5, -1), vexo::kUnsupportedScreenMode);
  EXPECT_EQ(k.settings.ScreenMode, 12);
  EXPECT_EQ(tk.machine.Mode(), 12);
  EXPECT_EQ(tk.machine.Frame().planes[0][0], 0xFF);
}

TEST_F(ScreenSetupTest, ClearFlagClearsTheScreenOnlyWhenMinusOne) {
  // A plane has 80 bytes a row, so this is byte 38399, the last of 480 rows, and bit 0x01 is its
  // rightmost pixel. A clear that stops short would leave it set.
  tk.machine.Frame().planes[3][479 * 80 + 79] = 0x01;
  ASSERT_EQ(vexo::ScreenSetup(k, 12, 0), 0);
  EXPECT_EQ(tk.machine.Frame().planes[3][479 * 80 + 79], 0x01);
  ASSERT_EQ(vexo::ScreenSetup(k, 12, -1), 0);
  EXPECT_EQ(tk.machine.Frame().planes[3][479 * 80 + 79], 0x00);
}

TEST_F(ScreenSetupTest, TextModeNeedsNoAdapterAndFillsBitWeights) {
  // With no adapter bits modes 9 and 12 would be refused; mode 0 must pass without printing
  // anything.
  display.flags = 0;
  tk.machine.Frame().planes[0][0] = 0x80;
  EXPECT_EQ(vexo::ScreenSetup(k, 0, 0), 0);
  EXPECT_EQ(tk.machine.Mode(), 0);
  EXPECT_EQ(tk.text_out.str(), "");
  EXPECT_EQ(tk.machine.Frame().planes[0][0], 0x80);
  // Entry i is 2 to the power i, and the table is filled even though no graphics mode is set.
  const std::array<int16_t, 8> weights = {1, 2, 4, 8, 16, 32, 64, 128};
  EXPECT_EQ(k.display.BitWeights, weights);
}

TEST(ScreenSetup, NoDisplayGivesTheVgaLine) {
  TestOptions options;
  options.display_present = false;
  TestKernel tk(options);
  EXPECT_THROW(vexo::ScreenSetup(tk.k, 12, -1), vexo::ProgramEnd);
  // Having no display at all counts as a refused adapter, so it gives the same line as an EGA in
  // mode 12.
  EXPECT_EQ(tk.text_out.str(), kVgaRefused);
}

TEST(SetKernelPalette, ProgramsTheKernelPaletteInMode12) {
  TestKernel tk;
  tk.Start();
  // Bits 0, 1 and 2 of the attribute switch red, green and blue on, at 31 for attributes 1 to 6
  // and at 63 from 9 up: 5 is 4 + 1, so red and blue at 31. The greys 7 and 8 do not follow this,
  // being 47 and 31 in all three parts.
  const platform::Rgb6 expected[16] = {
      {0, 0, 0},    {31, 0, 0}, {0, 31, 0}, {31, 31, 0}, {0, 0, 31}, {31, 0, 31}, {0, 31, 31}, {47, 47, 47},
      {31, 31, 31}, {63, 0, 0}, {0, 63, 0}, {63, 63, 0}, {0, 0, 63}, {63, 0, 63}, {0, 63, 63}, {63, 63, 63}};
  for (int attribute = 0; attribute < 16; ++attribute) {
    EXPECT_EQ(tk.machine.PaletteRegister(attribute), expected[attribute]) << "attribute " << attribute;
  }
}

TEST(SetKernelPalette, EgaKeepsTheStandardPalette) {
  TestKernel tk;
  // The mode must be set before the configuration is read, because the colour numbers depend on
  // it.
  ASSERT_EQ(vexo::ScreenSetup(tk.k, 9, -1), 0);
  ASSERT_EQ(vexo::ReadConfig(tk.k, ""), 13);
  const vexo::Settings& s = tk.k.settings;
  EXPECT_EQ(s.Setpalette, -1);
  // The named colours are not renumbered here: in mode 12 dark yellow is 3 and red is 9.
  // Setpalette is -1 in both modes, so it does not tell which palette is in use.
  EXPECT_EQ(s.ColrDarkYellow, 12);
  EXPECT_EQ(s.ColrRed, 4);
  EXPECT_EQ(s.ScreenMaxY, 349);
  for (int attribute = 0; attribute < 16; ++attribute) {
    EXPECT_EQ(tk.machine.PaletteRegister(attribute), platform::StandardPaletteColour(attribute));
  }
}

}  // namespace
