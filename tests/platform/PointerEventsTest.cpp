// The pointer's moves and button changes as the program's reads see them.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/PointerEvents.h"

namespace {

using platform::PointerEvents;
constexpr int kReads = PointerEvents::kReadsPerButtonState;

struct Input {
  char kind;  // 'm' move, 'd' left button down, 'u' left button up
  int x, y;
};

// What a run of reads reports: "N*(x,y,buttons)" runs in order.
std::string Reads(const std::vector<Input>& inputs, int reads) {
  PointerEvents events;
  for (const Input& in : inputs) {
    if (in.kind == 'm')
      events.Move(in.x, in.y);
    else
      events.Change(in.x, in.y, 1, in.kind == 'd');
  }
  std::ostringstream out;
  int x = 320, y = 240, run = 0;
  std::string last;
  for (int i = 0; i < reads; ++i) {
    const int buttons = events.Read(x, y);
    std::ostringstream state;
    state << '(' << x << ',' << y << ',' << buttons << ')';
    const std::string now = state.str();
    if (now != last && run) {
      out << run << "*" << last << " ";
      run = 0;
    }
    last = now;
    ++run;
  }
  out << run << "*" << last;
  return out.str();
}

struct ReadCase {
  std::string name;
  std::vector<Input> inputs;
  std::string reads;  // of 3 * kReads reads
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class PointerReads : public testing::TestWithParam<ReadCase> {};

TEST_P(PointerReads, KeepTheOrderAndHoldEachState) {
  EXPECT_EQ(Reads(GetParam().inputs, 3 * kReads), GetParam().reads);
}

const std::string k8 = std::to_string(kReads), k16 = std::to_string(2 * kReads),
                  k24 = std::to_string(3 * kReads);

INSTANTIATE_TEST_SUITE_P(
    Mouse, PointerReads,
    testing::Values(ReadCase{"NothingHappened", {}, k24 + "*(320,240,0)"},
                    ReadCase{"MovesInARowLeaveTheLastPlace", {{'m', 1, 2}, {'m', 3, 4}}, k24 + "*(3,4,0)"},
                    // A press and its release that came together are seen apart, where they happened.
                    ReadCase{"ClickAtOnce",
                             {{'m', 10, 20}, {'d', 10, 20}, {'u', 10, 20}},
                             k8 + "*(10,20,1) " + k16 + "*(10,20,0)"},
                    // A move after the click waits until its release has been seen.
                    ReadCase{"MoveAfterAClickWaitsForIt",
                             {{'d', 10, 20}, {'u', 10, 20}, {'m', 500, 400}},
                             k8 + "*(10,20,1) " + k8 + "*(10,20,0) " + k8 + "*(500,400,0)"},
                    // A drag that came at once: the press where it began, the release where it ended.
                    ReadCase{"DragAtOnce",
                             {{'d', 10, 20}, {'m', 30, 40}, {'u', 50, 60}},
                             k8 + "*(10,20,1) " + k16 + "*(50,60,0)"}),
    [](const testing::TestParamInfo<ReadCase>& param_info) { return param_info.param.name; });

TEST(PointerEvents, MovesThatWaitForNoClickAreTakenAtOnce) {
  PointerEvents events;
  int x = 0, y = 0;
  EXPECT_FALSE(events.TakeMoves(x, y));
  events.Move(5, 6);
  ASSERT_TRUE(events.TakeMoves(x, y));
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 6);
  events.Change(5, 6, 1, true);
  events.Move(7, 8);
  EXPECT_FALSE(events.TakeMoves(x, y));
  EXPECT_TRUE(events.Pending());
}

TEST(PointerEvents, KeepsTheLatestWhenTheProgramDoesNotRead) {
  PointerEvents events;
  for (size_t i = 0; i < PointerEvents::kMaxEntries; ++i) events.Change(0, 0, 1, i % 2 == 0);
  events.Change(9, 9, 2, true);
  int x = 0, y = 0, buttons = 0;
  for (size_t i = 0; i < PointerEvents::kMaxEntries * kReads; ++i) buttons = events.Read(x, y);
  EXPECT_EQ(buttons, 2);
  EXPECT_EQ(x, 9);
  EXPECT_FALSE(events.Pending());
}

// The pointer the program sees follows the moves that wait for no click,
// the reads move it to where their change happened, and dropping what the
// program has not read leaves it where the mouse is; always inside its range.
TEST(PointerEvents, ThePointerGoesWhereTheEventsLeaveItInsideItsRange) {
  platform::PointerState pointer;
  pointer.Reset(480);
  pointer.SetHorizontalRange(0, 300);
  PointerEvents events;
  events.Move(400, 10);
  events.Follow(pointer);
  EXPECT_EQ(pointer.view.x, 300);
  EXPECT_EQ(pointer.view.y, 10);

  events.Change(20, 30, 1, true);
  events.Move(40, 50);
  events.Follow(pointer);
  EXPECT_EQ(pointer.view.x, 300);  // the move waits for the press
  EXPECT_EQ(events.Read(pointer), 1);
  EXPECT_EQ(pointer.view.x, 20);
  EXPECT_EQ(pointer.view.y, 30);

  events.Change(60, 70, 1, false);
  events.Move(500, 80);
  events.Drop(pointer);
  EXPECT_FALSE(events.Pending());
  EXPECT_EQ(pointer.view.x, 300);
  EXPECT_EQ(pointer.view.y, 80);
}

}  // namespace
