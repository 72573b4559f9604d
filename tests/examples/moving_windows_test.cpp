// The moving windows example: windows moved, resized and raised over each other.
#include "examples/example_run.h"

#define main moving_windows_main
#include "examples/moving_windows.cpp"
#undef main

namespace casement::testing {
namespace {

TEST(MovingWindowsExample, EachMoveRepaintsWhatItUncoversInStackingOrder) {
  const ExampleRun run = run_example(moving_windows_main, {'1', '2', '3', '4'});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.exhausted_reads, 0);
  ASSERT_EQ(run.at_key.size(), 4u);
  // At first A's corner is at (2, 4); B lies over it at (5, 20), C over both at (8, 38).
  EXPECT_EQ(run.cells(0, 2, 4, 1), "\xC9");
  EXPECT_EQ(run.cells(0, 5, 20, 1), "\xC9");
  EXPECT_EQ(run.cells(0, 10, 40, 9), "C: on top");
  EXPECT_EQ(run.cells(0, 7, 22, 16), "B: in the middle");
  // A moved down: its old place is blank again where no window covers it, it lies under
  // B where they overlap (row 12, column 21 is B's interior), and its text went along.
  EXPECT_EQ(run.cells(1, 2, 4, 10), std::string(10, ' '));
  EXPECT_EQ(run.cells(1, 12, 2, 1), "\xC9");
  EXPECT_EQ(run.cells(1, 14, 4, 18), "A: bottom at fir\xC8\xCD");  // B's corner over A's text
  EXPECT_EQ(run.cells(1, 12, 21, 1), " ");
  // C grew: its corner went from (18, 71) to (22, 77).
  EXPECT_EQ(run.cells(1, 18, 71, 1), "\xBC");
  EXPECT_EQ(run.cells(2, 18, 71, 1), " ");
  EXPECT_EQ(run.cells(2, 22, 77, 1), "\xBC");
  // A raised: its border now covers B where they overlap.
  EXPECT_EQ(run.cells(3, 12, 21, 1), "\xCD");
  EXPECT_EQ(run.cells(3, 16, 4, 9), "A: raised");
  // scrend(1) closed every window: the screen is blank again.
  for (int r = 0; r < 25; ++r) EXPECT_EQ(run.row(-1, r), "") << r;
}

}  // namespace
}  // namespace casement::testing
