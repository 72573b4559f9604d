// scrresize called directly: its answers, the backdrop kept where it still lies on the
// new screen, the windows that fit left where they are, and the hardware cursor back
// at the current window's cursor.
#include <algorithm>
#include <utility>
#include <vector>

#include "tests/shared/compose_check.h"
#include "fixture.h"

namespace casement::testing {
namespace {

class ScrResizeTest : public LayerTest {
 protected:
  std::vector<Cell> pattern;  // the screen as the program found it, 80 x 25

  void SetUp() override {
    LayerTest::SetUp();
    paint_pattern();
    pattern.assign(m->cells(), m->cells() + 80 * 25);
    ASSERT_EQ(scrstart(1), 0);  // the screen kept as the backdrop
  }
  // Every cell outside the window's corners: the pattern where it lay on every screen
  // so far (rows x columns of it kept), blank in the screen's fill attribute elsewhere.
  void expect_backdrop(const char* step, int kept_rows, int kept_columns, int top, int left, int bottom, int right) {
    for (int r = 0; r < m->rows(); ++r)
      for (int c = 0; c < m->columns(); ++c) {
        if (r >= top && r <= bottom && c >= left && c <= right) continue;
        const Cell want = r < kept_rows && c < kept_columns ? pattern[static_cast<std::size_t>(r) * 80 + c]
                                           : make_cell(' ', display_state.default_fill_attr);
        ASSERT_EQ(m->cell(r, c), want) << step << ": the backdrop at " << r << "," << c;
      }
  }
};

TEST_F(ScrResizeTest, TheBackdropTheWindowsAndTheCursorFollowANewSize) {
  const int n = winopen(2, 10, 12, 40, nullptr, WIN_SHOWN | WIN_BORDER | WIN_CURSOR, 0, 0, 1, ' ');
  ASSERT_GT(n, 0);
  ASSERT_EQ(winlocate(n, 3, 5), 0);
  EXPECT_EQ(scrresize(), 1) << "the display has its old size: nothing to follow";

  const struct {
    const char* name;
    int rows, columns, kept_rows, kept_columns;  // the backdrop's pattern kept on every screen so far
    int top, bottom;                             // the window's rows on the new screen
  } sizes[] = {{"larger", 30, 100, 25, 80, 2, 12},
               {"smaller, the window still fitting", 20, 60, 20, 60, 2, 12},
               {"the old size: what went when it shrank stays blank", 25, 80, 20, 60, 2, 12},
               {"shorter than the window: it moves up and is cut", 10, 80, 10, 60, 0, 9}};
  for (const auto& s : sizes) {
    m->input(pc::InputEvent::of_resize(s.rows, s.columns));
    ASSERT_EQ(scrresize(), 0) << s.name;
    EXPECT_EQ(m->rows(), s.rows) << s.name;
    EXPECT_EQ(m->columns(), s.columns) << s.name;
    // Each screen buffer holds the screen, and never less than the program's lower bound.
    EXPECT_EQ(window_state.screen_cells, std::max<std::size_t>(std::size_t(s.rows) * s.columns, 2000)) << s.name;
    const Window& w = window_state.table[n];
    EXPECT_EQ((std::vector<int>{w.top, w.left, w.bottom, w.right}), (std::vector<int>{s.top, 10, s.bottom, 40}))
        << s.name << ": the window's corners";
    EXPECT_EQ(cell_char(m->cell(s.top, 10)), 0xC9) << s.name << ": the window's corner";
    expect_backdrop(s.name, s.kept_rows, s.kept_columns, s.top, 10, s.bottom, 40);
    EXPECT_EQ((std::vector<int>{m->cursor().row, m->cursor().col}), (std::vector<int>{s.top + 1 + 3, 10 + 1 + 5}))
        << s.name << ": the hardware cursor at the window's cursor";
  }

  // Too small for the bordered window: refused, the screen as it was.
  m->input(pc::InputEvent::of_resize(2, 50));
  EXPECT_EQ(scrresize(), -1);
  EXPECT_EQ(m->rows(), 10);
  EXPECT_EQ(screen_state.rows, 10);
  expect_backdrop("refused", 10, 60, 0, 10, 9, 40);
}

// With no window shown, a display of a single row or a single column is followed too.
TEST_F(ScrResizeTest, ADisplayOfOneRowOrOneColumnIsFollowedWithNoWindowShown) {
  for (const auto& size : {std::pair{1, 80}, std::pair{25, 1}, std::pair{1, 1}}) {
    m->input(pc::InputEvent::of_resize(size.first, size.second));
    EXPECT_EQ(scrresize(), 0) << size.first << " x " << size.second;
    EXPECT_EQ(screen_state.rows, size.first) << size.first << " x " << size.second;
    EXPECT_EQ(screen_state.columns, size.second) << size.first << " x " << size.second;
  }
}

// A window's view of its buffer stays where the program scrolled it when the screen
// changes size and the window still shows the cursor: only a view that no longer does
// moves, and then only as far as the cursor needs.
TEST_F(ScrResizeTest, TheViewStaysWhereItWasWhileItShowsTheCursor) {
  // Five interior rows over a buffer of 30: the cursor taken to row 15 and back to 11,
  // so that the view starts at row 11 with the cursor on its first row.
  const int n = winopen(2, 10, 8, 40, nullptr, WIN_SHOWN | WIN_BORDER | WIN_CURSOR, 30, 0, 1, ' ');
  ASSERT_GT(n, 0);
  ASSERT_EQ(winlocate(n, 15, 2), 0);
  ASSERT_EQ(winlocate(n, 11, 2), 0);
  ASSERT_EQ(window_state.table[n].view_row, 11);
  const struct {
    const char* name;
    int rows, columns, view_row;
  } sizes[] = {{"larger", 30, 100, 11},
               {"smaller, the window still whole", 20, 60, 11},
               {"shorter than the window: three interior rows, the cursor still on the first", 5, 60, 11}};
  for (const auto& s : sizes) {
    m->input(pc::InputEvent::of_resize(s.rows, s.columns));
    ASSERT_EQ(scrresize(), 0) << s.name;
    EXPECT_EQ(window_state.table[n].view_row, s.view_row) << s.name << ": the view's first row";
    EXPECT_EQ(m->cursor().row, window_state.table[n].top + 1) << s.name << ": the hardware cursor on the view's first row";
  }
}

}  // namespace
}  // namespace casement::testing
