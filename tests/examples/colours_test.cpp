// The colours example: a scheme of the program's own, an attribute per call, a window's
// attributes changed afterwards, and windows in the installed schemes.
#include "examples/example_run.h"

#define main colours_main
#include "examples/colours.cpp"
#undef main

namespace casement::testing {
namespace {

TEST(ColoursExample, EveryTextInTheAttributeItWasGiven) {
  const ExampleRun run = run_example(colours_main, {'x'});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.exhausted_reads, 0);
  const ScreenShot& s = run.at(0);
  EXPECT_EQ(cell_attr(s.cell(2, 5)), 0x1F);   // border: bright white on blue
  EXPECT_EQ(cell_attr(s.cell(2, 21)), 0x1B);  // title: bright cyan on blue
  EXPECT_EQ(run.cells(0, 4, 8, 19), "Yellow text on blue");
  EXPECT_EQ(cell_attr(s.cell(4, 8)), 0x1E);
  EXPECT_EQ(cell_attr(s.cell(4, 7)), 0x10);   // fill: blue
  EXPECT_EQ(cell_attr(s.cell(6, 8)), 0x74);   // red on white, for one call
  EXPECT_EQ(cell_attr(s.cell(8, 8)), 0x1A);   // bright green, the window's text attribute now
  // The four windows take the text attributes of the installed schemes 1 to 4.
  layer_reset();
  installschemes();
  for (int n = 1; n <= 4; ++n) {
    EXPECT_EQ(run.cells(0, 11 + 3 * (n - 1), 51, 6), "scheme") << n;
    EXPECT_EQ(cell_attr(s.cell(11 + 3 * (n - 1), 51)), scheme_state.scheme[n].slot[SLOT_TEXT]) << n;
  }
  layer_reset();
}

}  // namespace
}  // namespace casement::testing
