// Opening, closing and clearing windows.
#include <cstdlib>
#include <vector>

#include "image_fixture.h"
#include "window_fixture.h"

namespace casement {
namespace {

using testing::display_matches;
using WinOpenTest = testing::StackedWindowsTest;

std::vector<Cell> display_copy(const pc::Machine& m) {
  return std::vector<Cell>(m.cells(), m.cells() + static_cast<std::size_t>(m.rows()) * m.columns());
}

TEST_F(WinOpenTest, TheConvertersDialogWindow) {
  const std::vector<Cell> before = display_copy(*m);
  ASSERT_EQ(open_dialog(), 1);
  const Window& w = window_state.table[1];
  EXPECT_EQ(w.flags, 0x029F);
  EXPECT_EQ(w.buf_rows, 20);
  EXPECT_EQ(w.buf_cols, 78);
  for (int i = 0; i < 20 * 78; ++i) ASSERT_EQ(w.cells[i], make_cell(' ', 0x1E)) << i;
  EXPECT_EQ(window_state.open_count, 1);
  EXPECT_EQ(window_state.current_window, 1);
  EXPECT_EQ(stack(), (std::vector<int>{1}));

  EXPECT_EQ(m->cell(0, 0), make_cell(0xC9, 0x70));
  EXPECT_EQ(m->cell(21, 79), make_cell(0xBC, 0x70));
  EXPECT_EQ(m->cell(10, 0), make_cell(0xBA, 0x70));
  EXPECT_EQ(m->cell(0, 21), make_cell(0xCD, 0x70));
  EXPECT_EQ(m->text(0, 22, 36), " Lower case to upper case converter.");
  EXPECT_EQ(m->cell(0, 22), make_cell(' ', 0x70));
  EXPECT_EQ(m->cell(1, 1), make_cell(' ', 0x1E));
  for (int r = 22; r < 25; ++r)
    for (int c = 0; c < 80; ++c) ASSERT_EQ(m->cell(r, c), before[r * 80 + c]) << r << ',' << c;
  EXPECT_EQ(m->cursor().row, 1);
  EXPECT_EQ(m->cursor().col, 1);
  EXPECT_FALSE(m->cursor().hidden());
  EXPECT_TRUE(display_matches());
}

TEST_F(WinOpenTest, CornersAreChecked) {
  struct {
    int top, left, bottom, right;
    unsigned flags;
    bool ok;
  } cases[] = {
      {5, 5, 6, 20, WIN_BORDER, false}, {5, 5, 7, 20, WIN_BORDER, true},  {5, 5, 9, 6, WIN_BORDER, false},
      {5, 5, 9, 7, WIN_BORDER, true},   {0, 0, 24, 79, WIN_BORDER, true}, {0, 1, 24, 80, WIN_BORDER, false},
      {0, 0, 25, 79, 0, false},         {-1, 0, 5, 5, 0, false},          {0, -1, 5, 5, 0, false},
      {5, 5, 5, 5, 0, true},            {5, 5, 4, 5, 0, false},           {5, 5, 5, 4, 0, false},
  };
  core_state.last_error = ERR_NO_MATCH;
  for (const auto& c : cases) {
    const int n = winopen(c.top, c.left, c.bottom, c.right, nullptr, c.flags | WIN_SHOWN, 0, 0, 0, ' ');
    EXPECT_EQ(n > 0, c.ok) << c.top << ',' << c.left << ',' << c.bottom << ',' << c.right;
    if (n > 0) {
      EXPECT_TRUE(display_matches());
      EXPECT_EQ(winclose(n), 0);
    }
  }
  EXPECT_EQ(core_state.last_error, ERR_NO_MATCH);
  EXPECT_EQ(winopen(0, 0, 5, 5, nullptr, WIN_SHOWN, 0, 0, 10, ' '), -1);  // no scheme 10
  EXPECT_EQ(winopen(0, 0, 5, 5, nullptr, WIN_SHOWN, 0, 0, -2, ' '), -1);
  EXPECT_EQ(window_state.open_count, 0);
  EXPECT_EQ(core_state.alloc_count, 3);
}

// The first window captures the display before its arguments are looked at.
TEST_F(WinOpenTest, ARefusedFirstOpenStillCapturesTheDisplay) {
  Cell x = make_cell('#', 0x4E);
  scrput(3, 7, &x, 1);
  EXPECT_EQ(winopen(0, 0, 30, 10, nullptr, WIN_SHOWN, 0, 0, 0, ' '), -1);
  EXPECT_EQ(window_state.backdrop[3 * 80 + 7], x);
  EXPECT_EQ(window_state.screen_image[3 * 80 + 7], x);
}

TEST_F(WinOpenTest, NumbersSchemesAndTheLowestFreeSlot) {
  for (int i = 1; i <= 12; ++i) ASSERT_EQ(open_box(i, i, i + 5, i + 20), i);
  for (int n : {7, 12, 3}) {
    const ColourScheme& s = scheme_state.scheme[n % 10];
    const Window& w = window_state.table[n];
    EXPECT_EQ(w.border_attr, s.slot[SLOT_BORDER]) << n;
    EXPECT_EQ(w.fill_attr, s.slot[SLOT_FILL]) << n;
    EXPECT_EQ(w.text_attr, s.slot[SLOT_TEXT]) << n;
    EXPECT_EQ(w.field_attr, s.slot[SLOT_FIELD]) << n;
    EXPECT_EQ(w.edit_attr, s.slot[SLOT_EDIT]) << n;
    EXPECT_EQ(w.title_attr, s.slot[SLOT_TITLE]) << n;
  }
  EXPECT_EQ(winclose(2), 0);
  EXPECT_EQ(winclose(5), 0);
  EXPECT_EQ(open_box(0, 0, 3, 3), 2);
  EXPECT_EQ(open_box(0, 0, 3, 3), 5);
  EXPECT_EQ(open_box(0, 0, 3, 3), 13);
  EXPECT_TRUE(display_matches());
}

// With every number 1..50 in use there is no slot: -1 with ERR_NO_WINDOW, nothing
// allocated, nothing drawn.
TEST_F(WinOpenTest, AllFiftyNumbersInUse) {
  for (int i = 1; i <= MAX_WINDOWS; ++i) ASSERT_EQ(winopen(0, 0, 2, 2, nullptr, 0, 0, 0, 0, ' '), i);
  const int count = core_state.alloc_count;
  m->clear_dirty();
  EXPECT_EQ(winopen(0, 0, 2, 2, nullptr, WIN_SHOWN, 0, 0, 0, ' '), -1);
  EXPECT_EQ(core_state.last_error, ERR_NO_WINDOW);
  EXPECT_EQ(core_state.alloc_count, count);
  EXPECT_EQ(window_state.open_count, MAX_WINDOWS);
  EXPECT_FALSE(m->any_dirty());
  EXPECT_EQ(winclose(31), 0);
  EXPECT_EQ(winopen(0, 0, 2, 2, nullptr, 0, 0, 0, 0, ' '), 31);
}

// A record that cannot be built (a buffer past the limits, no memory for the cells or
// for the title's copy) is refused with -1, never with a number: nothing stays open,
// allocated or drawn.
TEST_F(WinOpenTest, ARecordThatCannotBeBuiltIsRefused) {
  const struct {
    const char* name;
    int buf_rows, buf_cols, budget;
    const char* title;
  } cases[] = {
      {"a buffer past the limits", 30000, 30000, -1, nullptr},
      {"no memory for the cells", 0, 0, 0, nullptr},
      {"no memory for the title", 0, 0, 1, "title"},
  };
  for (const auto& c : cases) {
    const int count = core_state.alloc_count;
    m->clear_dirty();
    core_state.alloc_budget = c.budget;
    const int n = winopen(2, 2, 8, 30, c.title, WIN_BORDER | WIN_SHOWN | WIN_CURSOR, c.buf_rows, c.buf_cols, 1, ' ');
    core_state.alloc_budget = -1;
    EXPECT_EQ(n, -1) << c.name;
    EXPECT_EQ(window_state.open_count, 0) << c.name;
    EXPECT_FALSE(window_state.table[1].flags & WIN_OPEN) << c.name;
    EXPECT_EQ(core_state.alloc_count, count) << c.name << ": what was had is given back";
    EXPECT_FALSE(m->any_dirty()) << c.name << ": something was drawn";
  }
}

TEST_F(WinOpenTest, ClosingTheCurrentTopWindowRaisesTheNextOne) {
  const int a = open_box(5, 5, 15, 40), b = open_box(10, 20, 20, 60);
  mark(a, 'a');
  composeall(0);
  winflush(a);
  window_state.table[a].cur_row = 1;
  window_state.table[a].cur_col = 4;
  ASSERT_EQ(winclose(b), 0);
  EXPECT_EQ(window_state.current_window, a);
  EXPECT_EQ(stack(), (std::vector<int>{a}));
  EXPECT_EQ(window_state.open_count, 1);
  EXPECT_TRUE(display_matches());
  EXPECT_EQ(m->cursor().row, 5 + 1 + 1);
  EXPECT_EQ(m->cursor().col, 5 + 1 + 4);
  EXPECT_EQ(display_state.cursor_col, 4);
}

TEST_F(WinOpenTest, ClosingAnotherWindowKeepsTheCurrentOne) {
  const int a = open_box(5, 5, 15, 40), b = open_box(10, 20, 20, 60);
  curset(3, 2);
  ASSERT_EQ(winclose(a), 0);
  EXPECT_EQ(window_state.current_window, b);
  EXPECT_EQ(stack(), (std::vector<int>{b}));
  EXPECT_TRUE(display_matches());
  EXPECT_EQ(m->cursor().row, 10 + 1 + 3);
  EXPECT_EQ(m->cursor().col, 20 + 1 + 2);
}

TEST_F(WinOpenTest, ClosingTheLastWindowGivesTheScreenBack) {
  const std::vector<Cell> before = display_copy(*m);
  const int count = core_state.alloc_count;
  const int a = open_box(2, 2, 12, 50), b = winopen(5, 30, 20, 70, "Second", WIN_BORDER | WIN_SHOWN, 0, 0, 5, ' ');
  ASSERT_EQ(winclose(a), 0);
  ASSERT_EQ(winclose(b), 0);
  EXPECT_EQ(window_state.open_count, 0);
  EXPECT_EQ(window_state.stack_count, 0);
  EXPECT_EQ(display_copy(*m), before);
  EXPECT_EQ(core_state.alloc_count, count);
  EXPECT_EQ(winclose(b), -1);
  EXPECT_EQ(winclose(0), -1);
  EXPECT_EQ(winclose(51), -1);
  EXPECT_EQ(winclose(-1), -1);
  // Its number comes back without the old title.
  ASSERT_EQ(winopen(0, 0, 5, 5, nullptr, WIN_BORDER, 0, 0, 0, ' '), 1);
  ASSERT_EQ(winopen(0, 0, 5, 5, nullptr, WIN_BORDER, 0, 0, 0, ' '), 2);
  EXPECT_EQ(window_state.table[2].title, nullptr);
}

TEST_F(WinOpenTest, AWindowNeverShownTouchesNothing) {
  const int count = core_state.alloc_count;
  m->clear_dirty();
  const int n = winopen(3, 3, 10, 30, "Hidden", WIN_BORDER | WIN_CURSOR, 0, 0, 0, ' ');
  ASSERT_EQ(n, 1);
  EXPECT_EQ(window_state.current_window, n);
  EXPECT_EQ(window_state.stack_count, 0);
  EXPECT_FALSE(m->any_dirty());
  ASSERT_EQ(winclose(n), 0);
  EXPECT_FALSE(m->any_dirty());
  EXPECT_EQ(core_state.alloc_count, count);
}

TEST_F(WinOpenTest, ClosingAHiddenStackedWindowOnlyTakesItOffTheList) {
  const int a = open_box(5, 5, 15, 40), b = open_box(10, 20, 20, 60);
  ASSERT_EQ(winhide(a), 0);
  m->clear_dirty();
  ASSERT_EQ(winclose(a), 0);
  EXPECT_FALSE(m->any_dirty());
  EXPECT_EQ(stack(), (std::vector<int>{b}));
  EXPECT_EQ(window_state.current_window, b);
  // The only stacked window closing leaves the current number as it was.
  const int hidden = winopen(0, 0, 3, 3, nullptr, 0, 0, 0, 0, ' ');
  winselect(b);
  ASSERT_EQ(winclose(b), 0);
  EXPECT_EQ(window_state.current_window, b);
  EXPECT_EQ(window_state.open_count, 1);
  EXPECT_TRUE(window_state.table[hidden].flags & WIN_OPEN);
  EXPECT_TRUE(display_matches());
}

// A code 1 left by an earlier failure elsewhere does not make a good open fail, and
// the layer's own bit in the caller's flags does not spoil the presentation.
TEST_F(WinOpenTest, EarlierErrorCodeAndStrayOpenBit) {
  core_state.last_error = ERR_NO_MEMORY;
  EXPECT_EQ(open_box(1, 1, 6, 6), 1);
  EXPECT_EQ(core_state.last_error, ERR_NO_MEMORY);
  EXPECT_EQ(winopen(2, 2, 8, 8, nullptr, WIN_OPEN | WIN_SHOWN | WIN_BORDER, 0, 0, 0, ' '), 2);
  EXPECT_EQ(window_state.open_count, 2);
  EXPECT_EQ(stack(), (std::vector<int>{1, 2}));
  EXPECT_TRUE(display_matches());
  EXPECT_EQ(winpresent(2), -1);
  EXPECT_EQ(core_state.last_error, ERR_WINDOW_OPEN);
}

// The explode effect cannot get its working table: winopen reports -1 with code 1,
// and, as the caller has no number to close it by, the window is closed again.
// Memory runs out for real, in a child process: blocks of the two sizes the window
// needs (its 80-byte cells and a node of the allocator's set of blocks) are set
// aside, everything else is used up, and the blocks are given back just before.
TEST_F(WinOpenTest, ExplodeWithoutMemoryLeavesNothingOpen) {
  const int count = core_state.alloc_count;
  core_state.alloc_budget = 1;  // the cell buffer is had, the explode table is not
  const int n = winopen(0, 0, 6, 9, nullptr, WIN_BORDER | WIN_SHOWN | WIN_CURSOR | 0x2000, 0, 0, 1, ' ');
  core_state.alloc_budget = -1;
  EXPECT_EQ(n, -1);
  EXPECT_EQ(core_state.last_error, ERR_NO_MEMORY);
  EXPECT_EQ(window_state.open_count, 0);
  EXPECT_EQ(window_state.stack_count, 0);
  EXPECT_FALSE(window_state.table[1].flags & WIN_OPEN);
  EXPECT_EQ(core_state.alloc_count, count);
  EXPECT_TRUE(display_matches());
}

TEST_F(WinOpenTest, ShortFormsUseTheDefaults) {
  const int n = winopensimple(2, 2, 8, 30, "Simple");
  ASSERT_EQ(n, 1);
  EXPECT_EQ(window_state.table[n].flags, window_state.default_flags | WIN_OPEN);
  EXPECT_EQ(window_state.table[n].fill_attr, scheme_state.scheme[1].slot[SLOT_FILL]);
  EXPECT_EQ(window_state.table[n].fill_char, ' ');
  EXPECT_EQ(window_state.table[n].buf_rows, 5);
  const int d = winopendef(10, 10, 20, 20, nullptr, WIN_SHOWN, 30, 40);
  ASSERT_EQ(d, 2);
  EXPECT_EQ(window_state.table[d].buf_cols, 40);
  EXPECT_EQ(window_state.table[d].border_attr, scheme_state.scheme[2].slot[SLOT_BORDER]);
  EXPECT_TRUE(display_matches());
}

TEST_F(WinOpenTest, ClearingAWindow) {
  const int n = open_dialog();
  mark(n);
  Window& w = window_state.table[n];
  w.view_row = 0;
  w.cur_row = 7;
  w.cur_col = 9;
  m->clear_dirty();
  bufclear(n, 0x4F);  // the buffer only
  EXPECT_FALSE(m->any_dirty());
  EXPECT_EQ(w.cells[100], make_cell(' ', 0x4F));
  winclear(n, -1);
  for (int i = 0; i < 20 * 78; ++i) ASSERT_EQ(w.cells[i], make_cell(' ', 0x1E)) << i;
  EXPECT_EQ(w.cur_row + w.cur_col + w.view_row + w.view_col, 0);
  EXPECT_TRUE(display_matches());
  EXPECT_EQ(m->cursor().row, 1);
  EXPECT_EQ(m->cursor().col, 1);

  curset(4, 4);
  winclearattr(0x2A);
  EXPECT_EQ(m->cell(1, 1), make_cell(' ', 0x2A));
  EXPECT_EQ(m->cell(23, 5), window_state.backdrop[23 * 80 + 5]);  // only the window
  EXPECT_EQ(w.cur_row, 0);
  EXPECT_EQ(m->cursor().row, 1);
  winclearcur();
  EXPECT_EQ(m->cell(20, 78), make_cell(' ', 0x1E));
  EXPECT_TRUE(display_matches());

  // In direct mode the whole screen is blanked through the BIOS.
  screen_state.direct_mode = 1;
  winclearattr(0x17);
  EXPECT_EQ(m->cell(24, 79), make_cell(' ', 0x17));
  EXPECT_EQ(m->cell(0, 0), make_cell(' ', 0x17));
  EXPECT_EQ(m->cursor().row, 0);
  EXPECT_EQ(m->cursor().col, 0);
  winclearcur();
  EXPECT_EQ(m->cell(12, 40), make_cell(' ', 0x07));
}

}  // namespace
}  // namespace casement
