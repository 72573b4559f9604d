// The menu example: a pick list as a menu.
#include <cstring>

#include "examples/example_run.h"

#define main menu_main
#include "examples/menu.cpp"
#undef main

namespace casement::testing {
namespace {

TEST(MenuExample, TheChosenItemAndItsValue) {
  struct Case {
    std::vector<KeyCode> keys;
    const char* said;
  } cases[] = {
      {{keycode::end, keycode::end, '\r', 'x'}, "Chose item 3: save-as"},
      {{keycode::end, keycode::home, '\r', 'x'}, "Chose item 1: open"},
      {{keycode::end, keycode::ctrl_enter, 'x'}, "Chose item 2: save"},  // key_accept: 30000 + 2
      {{keycode::esc, 'x'}, "Nothing chosen (0)"},
  };
  for (const Case& c : cases) {
    const ExampleRun run = run_example(menu_main, c.keys);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.exhausted_reads, 0) << c.said;
    EXPECT_EQ(run.cells(-1, 20, 30, static_cast<int>(std::strlen(c.said))), c.said);
  }
}

TEST(MenuExample, TheListStandsWhereItsHeadSaysWithTheCurrentItemHighlighted) {
  const ExampleRun run = run_example(menu_main, {keycode::end, '\r', 'x'});
  // The frame's corner at row 8, column 30, the title in the top border, the items below.
  EXPECT_EQ(run.cells(0, 8, 30, 1), "\xC9");
  EXPECT_NE(run.cells(0, 8, 30, 12).find("File"), std::string::npos) << run.row(0, 8);
  EXPECT_EQ(run.cells(0, 9, 31, 7), "Open   ");
  EXPECT_EQ(run.cells(0, 12, 31, 7), "Quit   ");
  // The first item highlighted at first, the second after End.
  const ScreenShot& first = run.at(0);
  const ScreenShot& second = run.at(1);
  EXPECT_NE(cell_attr(first.cell(9, 31)), cell_attr(first.cell(10, 31)));
  EXPECT_EQ(cell_attr(second.cell(10, 31)), cell_attr(first.cell(9, 31)));
  EXPECT_EQ(cell_attr(second.cell(9, 31)), cell_attr(first.cell(10, 31)));
}

}  // namespace
}  // namespace casement::testing
