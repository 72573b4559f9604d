// Stacking, composition, the copy to the display, the view and the window cursor.
#include <algorithm>
#include <random>
#include <vector>

#include "cursor_cases.h"
#include "window_fixture.h"

namespace casement {
namespace {

using testing::display_matches;
using testing::image_matches;
using WinStackTest = testing::LayerTest;
using WinRefreshTest = testing::StackedWindowsTest;

TEST_F(WinStackTest, TopRemoveAndHas) {
  auto list = [] {
    return std::vector<int>(window_state.window_stack + 1, window_state.window_stack + 1 + window_state.stack_count);
  };
  for (int n : {4, 7, 9}) {
    ++window_state.stack_count;
    stacktop(n);
  }
  EXPECT_EQ(list(), (std::vector<int>{4, 7, 9}));
  stacktop(4);  // already in: moves to the top
  EXPECT_EQ(list(), (std::vector<int>{7, 9, 4}));
  stacktop(4);
  EXPECT_EQ(list(), (std::vector<int>{7, 9, 4}));
  EXPECT_EQ(stackhas(9), 1);
  EXPECT_EQ(stackhas(5), 0);
  stackremove(9);
  --window_state.stack_count;
  EXPECT_EQ(list(), (std::vector<int>{7, 4}));
  EXPECT_EQ(stackhas(9), 0);  // the stale entry above the top does not count
  ++window_state.stack_count;
  stacktop(9);  // the stale entry at the new top is the number itself
  EXPECT_EQ(list(), (std::vector<int>{7, 4, 9}));
  ++window_state.stack_count;
  stacktop(2);
  EXPECT_EQ(list(), (std::vector<int>{7, 4, 9, 2}));
  stackremove(7);
  --window_state.stack_count;
  EXPECT_EQ(list(), (std::vector<int>{4, 9, 2}));
}

TEST_F(WinRefreshTest, WincomposeClampsTheViewAndPaintsTheInteriorOnly) {
  const int n = winopen(2, 10, 11, 29, nullptr, WIN_BORDER | WIN_SHOWN, 30, 100, 3, ' ');
  ASSERT_EQ(n, 1);
  mark(n);
  Window& w = window_state.table[n];
  struct {
    int view_row, view_col, want_row, want_col;
  } cases[] = {{0, 0, 0, 0}, {50, 200, 22, 82}, {22, 82, 22, 82}, {-3, -1, 0, 0}, {5, 90, 5, 82}};
  for (const auto& c : cases) {
    w.view_row = static_cast<std::int16_t>(c.view_row);
    w.view_col = static_cast<std::int16_t>(c.view_col);
    const Cell border = window_state.screen_image[2 * 80 + 10];
    ASSERT_EQ(wincompose(n), 0);
    EXPECT_EQ(w.view_row, c.want_row) << c.view_row;
    EXPECT_EQ(w.view_col, c.want_col) << c.view_col;
    EXPECT_EQ(window_state.screen_image[3 * 80 + 11], w.cells[c.want_row * 100 + c.want_col]);
    EXPECT_EQ(window_state.screen_image[10 * 80 + 28], w.cells[(c.want_row + 7) * 100 + c.want_col + 17]);
    EXPECT_EQ(window_state.screen_image[2 * 80 + 10], border);
    EXPECT_TRUE(image_matches());
  }
  w.bottom = static_cast<std::int16_t>(w.top + 1);  // a bordered window two rows high: no interior row
  EXPECT_EQ(wincompose(n), 0) << "an interior of no rows has nothing to compose, and that succeeds";
  w.bottom = static_cast<std::int16_t>(w.top);  // a bordered window one row high
  EXPECT_EQ(wincompose(n), -1);
}

// Before the layer starts there is no screen image to compose into: a record built by
// hand (open, with no buffer) composes nothing, and says it succeeded.
TEST_F(WinStackTest, WincomposeWithoutScreenBuffersOrCellsDoesNothing) {
  ASSERT_EQ(window_state.screen_image, nullptr);
  Window& w = window_state.table[5];
  w.flags = WIN_OPEN | WIN_SHOWN;
  w.top = 2, w.left = 3, w.bottom = 6, w.right = 20;
  w.buf_rows = 5, w.buf_cols = 18;
  EXPECT_EQ(wincompose(5), 0);
  std::vector<Cell> cells(5 * 18, make_cell('c', 0x07));
  w.cells = cells.data();  // a record with cells: there is still no screen image
  EXPECT_EQ(wincompose(5), 0);
  w = Window{};
}

// Once the layer has started, a record without cells composes nothing either, and the
// screen image keeps what it held.
TEST_F(WinRefreshTest, WincomposeOfARecordWithoutCellsPaintsNothing) {
  Window& w = window_state.table[5];
  w.flags = WIN_OPEN | WIN_SHOWN;
  w.top = 2, w.left = 3, w.bottom = 6, w.right = 20;
  w.buf_rows = 5, w.buf_cols = 18;
  const std::vector<Cell> before(window_state.screen_image, window_state.screen_image + window_state.screen_cells);
  EXPECT_EQ(wincompose(5), 0);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), window_state.screen_image)) << "the screen image changed";
  w = Window{};
}

// A window left below the screen's last row by a mode change has nothing on the screen
// to compose: it succeeds, and the screen image is left as it is.
TEST_F(WinRefreshTest, WincomposeOfAWindowOffTheScreenPaintsNothing) {
  ASSERT_GE(scrmode(70, 5), 0);  // the tall text mode
  ASSERT_EQ(screen_state.rows, 50);
  const int low = winopen(30, 10, 40, 30, nullptr, WIN_SHOWN | WIN_BORDER, 0, 0, 1, ' ');
  ASSERT_GT(low, 0);
  mark(low);
  ASSERT_GE(scrmode(3, 5), 0);
  ASSERT_EQ(screen_state.rows, 25);
  const std::vector<Cell> before(window_state.screen_image, window_state.screen_image + window_state.screen_cells);
  EXPECT_EQ(wincompose(low), 0);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), window_state.screen_image)) << "the screen image changed";
}

// A (bottom) and B (top) overlap; selecting A raises it and repaints only A's rectangle.
TEST_F(WinRefreshTest, SelectRaisesAWindowAndReturnsThePreviousOne) {
  const int a = open_box(5, 5, 15, 40), b = open_box(10, 20, 20, 60);
  mark(a, 'a');
  mark(b, 'A');
  composeall(0);
  winflush(a);
  winflush(b);
  window_state.table[a].cur_row = 2;
  window_state.table[a].cur_col = 3;
  m->clear_dirty();
  EXPECT_EQ(winselect(a), b);
  EXPECT_EQ(window_state.current_window, a);
  EXPECT_EQ(stack(), (std::vector<int>{b, a}));
  EXPECT_EQ(display_state.cursor_row, 2);
  EXPECT_EQ(display_state.cursor_col, 3);
  EXPECT_TRUE(display_matches());
  EXPECT_EQ(m->cell(12, 30), window_state.table[a].cells[6 * 34 + 24]);  // A now covers B there
  EXPECT_EQ(m->cursor().row, 5 + 1 + 2);
  EXPECT_EQ(m->cursor().col, 5 + 1 + 3);
  for (int r = 0; r < m->rows(); ++r) {
    const auto& d = m->dirty()[r];
    if (r < 5 || r > 15) {
      EXPECT_FALSE(d.dirty()) << r;
    } else {
      EXPECT_GE(d.first, 5) << r;
      EXPECT_LE(d.last, 40) << r;
    }
  }
}

// The current window lying under another one stays there when it is selected again:
// it goes on top of the list, but nothing is repainted.
TEST_F(WinRefreshTest, SelectOfTheCurrentWindowRepaintsNothing) {
  const int a = open_box(5, 5, 15, 40);
  const int c = winopen(8, 8, 18, 50, nullptr, WIN_BORDER | WIN_CURSOR, 0, 0, 4, ' ');  // not shown
  ASSERT_EQ(winselect(a), c);
  ASSERT_EQ(winshow(c), 0);  // goes on top; a stays current
  EXPECT_EQ(window_state.current_window, a);
  EXPECT_EQ(stack(), (std::vector<int>{a, c}));
  EXPECT_TRUE(display_matches());
  m->clear_dirty();
  EXPECT_EQ(winselect(a), a);
  EXPECT_FALSE(m->any_dirty());
  EXPECT_EQ(stack(), (std::vector<int>{c, a}));
}

TEST_F(WinRefreshTest, SelectOfAHiddenWindowMakesItCurrentWithoutPainting) {
  const int a = open_box(5, 5, 15, 40), b = open_box(10, 20, 20, 60);
  ASSERT_EQ(winhide(a), 0);
  m->clear_dirty();
  EXPECT_EQ(winselect(a), b);
  EXPECT_EQ(window_state.current_window, a);
  EXPECT_EQ(stack(), (std::vector<int>{b, a}));
  EXPECT_FALSE(m->any_dirty());
  EXPECT_TRUE(display_matches());
  EXPECT_EQ(winselect(9), -1);
  EXPECT_EQ(winselect(0), -1);
  EXPECT_EQ(winselect(-5), -1);
}

TEST_F(WinRefreshTest, HideAndShowKeepTheStackingPosition) {
  const int a = open_box(5, 5, 15, 40), b = open_box(10, 20, 20, 60);
  mark(a, 'a');
  mark(b, 'A');
  composeall(0);
  winflush(a);
  winflush(b);
  ASSERT_TRUE(display_matches());
  EXPECT_EQ(winhide(a), 0);
  EXPECT_FALSE(window_state.table[a].flags & WIN_SHOWN);
  EXPECT_TRUE(window_state.table[a].flags & WIN_OPEN);
  EXPECT_EQ(stack(), (std::vector<int>{a, b}));
  EXPECT_TRUE(display_matches());
  EXPECT_EQ(m->cell(6, 6), window_state.backdrop[6 * 80 + 6]);
  EXPECT_EQ(winhide(a), 0);  // hidden already
  EXPECT_EQ(winshow(a), 0);
  EXPECT_EQ(stack(), (std::vector<int>{a, b}));
  EXPECT_TRUE(display_matches());
  EXPECT_EQ(m->cell(12, 30), window_state.table[b].cells[1 * 39 + 9]);  // b still covers a there
  EXPECT_EQ(window_state.current_window, b);
  EXPECT_EQ(winshow(a), 0);  // shown already

  // Hiding the current window hides the hardware cursor; it stays current.
  EXPECT_EQ(winhide(b), 0);
  EXPECT_TRUE(m->cursor().hidden());
  EXPECT_EQ(window_state.current_window, b);
  EXPECT_TRUE(display_matches());
  EXPECT_EQ(winhide(7), -1);
  EXPECT_EQ(winshow(7), -1);
}

TEST_F(WinRefreshTest, ShowOfANewWindowPutsItOnTopAndKeepsTheCurrentOne) {
  const int a = open_box(5, 5, 15, 40);
  const int c = winopen(8, 8, 18, 50, nullptr, WIN_BORDER | WIN_CURSOR, 0, 0, 4, ' ');
  EXPECT_EQ(stack(), (std::vector<int>{a}));
  EXPECT_TRUE(display_matches());  // opening it hidden changed nothing
  winselect(a);
  curset(4, 6);
  ASSERT_EQ(winshow(c), 0);
  EXPECT_EQ(stack(), (std::vector<int>{a, c}));
  EXPECT_EQ(window_state.current_window, a);
  EXPECT_TRUE(display_matches());
  EXPECT_EQ(m->cursor().row, 5 + 1 + 4);
  EXPECT_EQ(m->cursor().col, 5 + 1 + 6);

  // A rectangle that no longer lies on the screen is refused before anything else.
  const int d = winopen(0, 0, 3, 3, nullptr, 0, 0, 0, 0, ' ');
  window_state.table[d].bottom = 25;
  EXPECT_EQ(winshow(d), -2);
  window_state.table[d].bottom = 3;
  window_state.table[d].right = 80;
  EXPECT_EQ(winshow(d), -2);
}

TEST_F(WinRefreshTest, ViewFollowsTheCursor) {
  struct {
    int view_row, view_col, cur_row, cur_col;
    int want_row, want_col, moved;
  } cases[] = {
      {0, 0, 0, 78, 0, 8, 1},    {0, 0, 0, 195, 0, 122, 1}, {0, 8, 0, 7, 0, 0, 1},   {0, 30, 0, 20, 0, 12, 1},
      {0, 0, 0, 77, 0, 0, 0},    {0, 100, 0, 120, 0, 100, 0}, {0, 0, 0, 191, 0, 121, 1}, {0, 0, 0, 192, 0, 122, 1},
      {0, 0, 25, 0, 6, 0, 1},    {10, 0, 3, 0, 3, 0, 1},    {10, 0, 29, 0, 10, 0, 0}, {0, 0, 49, 199, 30, 122, 1},
  };
  const int n = winopen(0, 0, 21, 79, nullptr, WIN_BORDER | WIN_CURSOR, 50, 200, 1, ' ');
  Window& w = window_state.table[n];
  for (const auto& c : cases) {
    w.view_row = static_cast<std::int16_t>(c.view_row);
    w.view_col = static_cast<std::int16_t>(c.view_col);
    w.cur_row = static_cast<std::int16_t>(c.cur_row);
    w.cur_col = static_cast<std::int16_t>(c.cur_col);
    EXPECT_EQ(viewfollow(n), c.moved) << c.cur_row << ',' << c.cur_col;
    EXPECT_EQ(w.view_row, c.want_row) << c.cur_row << ',' << c.cur_col;
    EXPECT_EQ(w.view_col, c.want_col) << c.cur_row << ',' << c.cur_col;
  }
  // An interior narrower than 8 columns moves one column at a time.
  const int narrow = winopen(0, 0, 5, 6, nullptr, WIN_BORDER, 4, 40, 1, ' ');
  Window& x = window_state.table[narrow];
  x.cur_col = 5;
  EXPECT_EQ(viewfollow(narrow), 1);
  EXPECT_EQ(x.view_col, 1);
  x.cur_col = 6;
  EXPECT_EQ(viewfollow(narrow), 1);
  EXPECT_EQ(x.view_col, 2);
  x.cur_col = 1;
  EXPECT_EQ(viewfollow(narrow), 1);
  EXPECT_EQ(x.view_col, 0);
}

// Moving the cursor of a shown window out of view scrolls it and repaints it.
TEST_F(WinRefreshTest, CursorOutOfViewRecomposesTheWindow) {
  const int n = winopen(2, 0, 12, 79, nullptr, WIN_BORDER | WIN_SHOWN | WIN_CURSOR, 40, 200, 1, ' ');
  mark(n);
  curset(30, 150);
  Window& w = window_state.table[n];
  EXPECT_EQ(w.view_col, 150 + 8 - 78);
  EXPECT_EQ(w.view_row, 30 - 9 + 1);
  EXPECT_TRUE(display_matches());
  EXPECT_EQ(m->cursor().row, 2 + 1 + 30 - w.view_row);
  EXPECT_EQ(m->cursor().col, 1 + 150 - w.view_col);
}

TEST_F(WinRefreshTest, WincursorPutsTheCursorBackInsideTheBuffer) {
  struct {
    int row, col, want_row, want_col;
  } cases[] = {
      {19, 78, 0, 0},  {0, -1, 19, 77}, {5, 78, 6, 0},   {5, -1, 4, 77},  {20, 5, 0, 5},     {-1, 5, 19, 5},
      {2, 200, 3, 44}, {5, -80, 3, 76}, {-3, 0, 17, 0},  {0, -78, 19, 0}, {-41, -1, 18, 77}, {10, 10, 10, 10},
  };
  const int n = open_dialog();
  ASSERT_EQ(n, 1);
  Window& w = window_state.table[n];
  for (const auto& c : cases) {
    w.cur_row = static_cast<std::int16_t>(c.row);
    w.cur_col = static_cast<std::int16_t>(c.col);
    wincursor(n);
    EXPECT_EQ(w.cur_row, c.want_row) << c.row << ',' << c.col;
    EXPECT_EQ(w.cur_col, c.want_col) << c.row << ',' << c.col;
  }
  // Values far below -1 end inside too.
  for (int row : {-32768, -1000, -21, 32767})
    for (int col : {-32768, -157, -78, 32767}) {
      w.cur_row = static_cast<std::int16_t>(row);
      w.cur_col = static_cast<std::int16_t>(col);
      wincursor(n);
      EXPECT_TRUE(w.cur_row >= 0 && w.cur_row < 20 && w.cur_col >= 0 && w.cur_col < 78) << row << ',' << col;
    }
}

TEST_F(WinRefreshTest, WincursorBringsAColumnFarBelowZeroBackByWholeRows) {
  const int n = winopen(2, 2, 10, 30, nullptr, WIN_SHOWN | WIN_CURSOR | WIN_BORDER, testing::CURSOR_CASE_ROWS,
                        testing::CURSOR_CASE_COLS, 1, ' ');
  ASSERT_GT(n, 0);
  Window& w = window_state.table[n];
  for (const auto& c : testing::cursor_cases) {
    w.cur_row = static_cast<std::int16_t>(c.row);
    w.cur_col = static_cast<std::int16_t>(c.col);
    wincursor(n);
    EXPECT_EQ(w.cur_row, c.want_row) << c.row << ',' << c.col;
    EXPECT_EQ(w.cur_col, c.want_col) << c.row << ',' << c.col;
  }
}

TEST_F(WinRefreshTest, DialogCursorOnTheScreenAndItsShape) {
  ASSERT_EQ(open_dialog(), 1);
  struct {
    int row, col, screen_row, screen_col;
  } cases[] = {{0, 0, 1, 1}, {19, 77, 20, 78}, {1, 41, 2, 42}};
  for (const auto& c : cases) {
    curset(c.row, c.col);
    EXPECT_EQ(display_state.cursor_row, c.row);
    EXPECT_EQ(display_state.cursor_col, c.col);
    EXPECT_EQ(m->cursor().row, c.screen_row);
    EXPECT_EQ(m->cursor().col, c.screen_col);
    EXPECT_EQ(m->cursor().start, 6);
    EXPECT_EQ(m->cursor().end, 7);
  }
  display_state.insert_mode = 1;
  wincursor(1);
  EXPECT_EQ(m->cursor().start, 0);
  EXPECT_EQ(m->cursor().end, 7);
  // A current window without WIN_CURSOR hides the hardware cursor.
  open_box(3, 3, 8, 8, WIN_BORDER, 2);
  window_state.table[2].flags &= static_cast<std::uint16_t>(~WIN_CURSOR);
  wincursor(2);
  EXPECT_TRUE(m->cursor().hidden());
}

TEST_F(WinRefreshTest, SuspendedRefreshCopiesNothing) {
  const int n = open_dialog();
  mark(n);
  composeall(0);
  curset(2, 2);
  m->clear_dirty();
  window_state.refresh_suspended = 1;
  winflush(n);
  curset(5, 78);  // still put back inside the buffer, but the hardware cursor stays
  EXPECT_EQ(window_state.table[n].cur_row, 6);
  EXPECT_EQ(window_state.table[n].cur_col, 0);
  EXPECT_FALSE(m->any_dirty());
  EXPECT_FALSE(m->cursor_changed());
  EXPECT_EQ(m->cursor().row, 3);
  window_state.refresh_suspended = 0;
  winflush(n);
  EXPECT_TRUE(display_matches());
}

// Any sequence of the window operations keeps the display equal to the backdrop with
// every shown window painted over it in stacking order.
TEST_F(WinRefreshTest, RandomOperationsKeepThePaintingOrder) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    layer_reset();
    m = &pc::install_machine(pc::MachineConfig{}, &host);
    start();
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<int> open;
    for (int step = 0; step < 150; ++step) {
      const int op = open.empty() ? 0 : pick(0, 7);
      const int any = open.empty() ? 0 : open[pick(0, static_cast<int>(open.size()) - 1)];
      std::string what;
      switch (op) {
        case 0: {
          if (open.size() >= 12) break;
          const int top = pick(0, 20), left = pick(0, 70);
          const unsigned flags = (pick(0, 3) ? WIN_SHOWN : 0) | (pick(0, 1) ? WIN_BORDER : 0) | WIN_CURSOR |
                                 (static_cast<unsigned>(pick(0, 2)) << 5) |
                                 (static_cast<unsigned>(pick(0, 3)) << 13);
          const int n = winopen(top, left, pick(top + 2, 24), pick(left + 2, 79), pick(0, 1) ? "Title" : nullptr,
                                flags, pick(0, 30), pick(0, 90), -1, '.');
          what = "open " + std::to_string(n);
          if (n > 0) {
            open.push_back(n);
            mark(n, static_cast<unsigned char>('a' + n));
            winclear(n, -1);
            mark(n, static_cast<unsigned char>('a' + n));
            if (window_state.table[n].flags & WIN_SHOWN) {
              composeall(0);
              winflush(n);
            }
          }
          break;
        }
        case 1:
          what = "close " + std::to_string(any);
          ASSERT_EQ(winclose(any), 0);
          open.erase(std::find(open.begin(), open.end(), any));
          break;
        case 2: {
          // Selecting the current window while another lies over it repaints nothing by
          // design; that case has a test of its own.
          if (any == window_state.current_window && window_state.stack_count > 0 &&
              window_state.window_stack[window_state.stack_count] != any && (window_state.table[any].flags & WIN_SHOWN))
            break;
          what = "select " + std::to_string(any);
          winselect(any);
          break;
        }
        case 3:
          what = "hide " + std::to_string(any);
          EXPECT_EQ(winhide(any), 0);
          break;
        case 4:
          what = "show " + std::to_string(any);
          EXPECT_EQ(winshow(any), 0);
          break;
        case 5:
          what = "cursor " + std::to_string(any);
          if (any == window_state.current_window) curset(pick(-1, 40), pick(-1, 100));
          break;
        case 6:
          what = "clear " + std::to_string(any);
          winclear(any, pick(0, 1) ? -1 : 0x4F);
          break;
        default: {
          what = "view " + std::to_string(any);
          Window& w = window_state.table[any];
          w.cur_row = static_cast<std::int16_t>(pick(0, w.buf_rows - 1));
          w.cur_col = static_cast<std::int16_t>(pick(0, w.buf_cols - 1));
          wincursor(any);
          break;
        }
      }
      ASSERT_TRUE(display_matches()) << "seed " << seed << " step " << step << ": " << what;
      ASSERT_TRUE(image_matches()) << "seed " << seed << " step " << step << ": " << what;
      int shown = 0;
      for (int n : open) shown += stackhas(n);
      ASSERT_LE(shown, window_state.stack_count);
      ASSERT_EQ(window_state.open_count, static_cast<int>(open.size()));
    }
    for (int n : open) ASSERT_EQ(winclose(n), 0);
    EXPECT_TRUE(display_matches());
    EXPECT_EQ(window_state.stack_count, 0);
    EXPECT_EQ(core_state.alloc_count, 3);  // the two screen buffers and window 0
  }
}

}  // namespace
}  // namespace casement
