// The window record's constructor and the window file.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "sanitizer.h"
#include "window_fixture.h"
#include "tests/shared/compose_check.h"

namespace casement {
namespace {

using WinRecordTest = testing::LayerTest;
using WinSaveTest = testing::StackedWindowsTest;

int build(int number, unsigned flags, int top, int left, int bottom, int right, const char* title = nullptr,
          int rows = 0, int cols = 0) {
  return wininit(number, flags, top, left, bottom, right, ' ', 0x1E, 0x70, 0x1F, 0x70, 0x1F, 0x71, title, rows,
                 cols);
}

TEST_F(WinRecordTest, WininitSizesTheBufferFromTheInterior) {
  // What an earlier window of slot 1 left in its record (margins a program set, its
  // cursor and view) goes.
  Window& earlier = window_state.table[1];
  earlier.margin_left = 5, earlier.margin_right = 9;
  earlier.cur_row = 3, earlier.cur_col = 4, earlier.view_row = 2, earlier.view_col = 1;
  ASSERT_EQ(build(1, WIN_BORDER | WIN_SHOWN, 0, 0, 21, 79), 0);
  const Window& w = window_state.table[1];
  EXPECT_EQ(w.buf_rows, 20);
  EXPECT_EQ(w.buf_cols, 78);
  EXPECT_EQ(w.margin_left, 0);
  EXPECT_EQ(w.margin_right, 77);
  EXPECT_EQ(w.cur_row, 0);
  EXPECT_EQ(w.cur_col, 0);
  EXPECT_EQ(w.view_row, 0);
  EXPECT_EQ(w.view_col, 0);
  EXPECT_EQ(w.flags, WIN_BORDER | WIN_SHOWN);  // not marked open: presenting does that
  EXPECT_EQ(w.fill_attr, 0x1E);
  EXPECT_EQ(w.border_attr, 0x70);
  EXPECT_EQ(w.title_attr, 0x71);
  EXPECT_EQ(core_state.alloc_count, 1);  // the cells; no title
  for (int i = 0; i < 20 * 78; ++i) ASSERT_EQ(w.cells[i], 0) << i;

  // A larger request is built as asked; a smaller one gives the interior.
  ASSERT_EQ(build(2, 0, 5, 10, 9, 49, nullptr, 3, 100), 0);
  EXPECT_EQ(window_state.table[2].buf_rows, 5);
  EXPECT_EQ(window_state.table[2].buf_cols, 100);
  EXPECT_EQ(window_state.table[2].margin_right, 99);
}

TEST_F(WinRecordTest, WininitClampsCornersToTheScreen) {
  struct {
    int top, left, bottom, right;
    int want_top, want_left, want_bottom, want_right;
  } cases[] = {
      {-1, 5, 10, 20, 0, 5, 10, 20},  {25, 5, 10, 20, 0, 5, 10, 20},  {3, -4, 10, 20, 3, 0, 10, 20},
      {3, 80, 10, 20, 3, 0, 10, 20},  {3, 5, 2, 20, 3, 5, 24, 20},    {3, 5, 25, 20, 3, 5, 24, 20},
      {3, 30, 10, 29, 3, 30, 10, 79}, {3, 30, 10, 80, 3, 30, 10, 79}, {30, 90, -1, -1, 0, 0, 24, 79},
      {24, 79, 24, 79, 24, 79, 24, 79}, {0, 0, 0, 0, 0, 0, 0, 0},  // the last cell and the first stay
  };
  for (const auto& c : cases) {
    ASSERT_EQ(build(3, 0, c.top, c.left, c.bottom, c.right), 0);
    const Window& w = window_state.table[3];
    EXPECT_EQ(w.top, c.want_top) << c.top << ',' << c.left << ',' << c.bottom << ',' << c.right;
    EXPECT_EQ(w.left, c.want_left) << c.top << ',' << c.left << ',' << c.bottom << ',' << c.right;
    EXPECT_EQ(w.bottom, c.want_bottom) << c.top << ',' << c.left << ',' << c.bottom << ',' << c.right;
    EXPECT_EQ(w.right, c.want_right) << c.top << ',' << c.left << ',' << c.bottom << ',' << c.right;
    EXPECT_EQ(w.buf_rows, w.bottom - w.top + 1);
    EXPECT_EQ(w.buf_cols, w.right - w.left + 1);
    memfree(w.cells);
  }
}

TEST_F(WinRecordTest, WininitCopiesTheTitleAndTreatsEmptyAsNone) {
  char title[] = "Mine";
  ASSERT_EQ(build(1, WIN_BORDER, 0, 0, 5, 20, title), 0);
  EXPECT_NE(window_state.table[1].title, title);
  title[0] = 'X';
  EXPECT_STREQ(window_state.table[1].title, "Mine");
  EXPECT_EQ(core_state.alloc_count, 2);

  ASSERT_EQ(build(2, WIN_BORDER, 0, 0, 5, 20, ""), 0);
  EXPECT_EQ(window_state.table[2].title, nullptr);
  EXPECT_EQ(core_state.alloc_count, 3);
}

TEST_F(WinRecordTest, WininitRefusesAnOpenSlotAndChangesNothing) {
  ASSERT_EQ(build(4, WIN_BORDER, 0, 0, 5, 20, "T"), 0);
  window_state.table[4].flags |= WIN_OPEN;
  const Window before = window_state.table[4];
  const int count = core_state.alloc_count;
  EXPECT_EQ(build(4, 0, 1, 1, 3, 3), -1);
  EXPECT_EQ(core_state.last_error, ERR_WINDOW_OPEN);
  EXPECT_EQ(core_state.alloc_count, count);
  EXPECT_EQ(window_state.table[4].cells, before.cells);
  EXPECT_EQ(window_state.table[4].title, before.title);
  EXPECT_EQ(window_state.table[4].top, before.top);
  EXPECT_EQ(window_state.table[4].right, before.right);
  EXPECT_EQ(build(-1, 0, 0, 0, 1, 1), -1);
  EXPECT_EQ(build(MAX_WINDOWS + 1, 0, 0, 0, 1, 1), -1);
}

// A window's buffer may not pass WIN_BUFFER_LIMIT bytes (16 MiB), nor 32767 rows or
// columns (the record's 16-bit counts); the refusal leaves nothing allocated and says
// why in last_error, which a build that succeeds leaves alone.
TEST_F(WinRecordTest, WininitRefusesABufferOverTheLimit) {
  struct {
    int rows, cols;
    int want;
  } cases[] = {{1, 32767, 0},     {2, 16384, 0},    {256, 128, 0},     {200, 200, 0},  {30000, 255, 0},
               {2048, 4096, 0},   {4096, 2048, 0},  {2049, 4096, -1},  {4096, 2049, -1}, {32768, 1, -1},
               {1, 32768, -1},    {65535, 1, -1},   {30000, 30000, -1}, {70000, 70000, -1}};
  for (const auto& c : cases) {
    core_state.last_error = ERR_NO_MATCH;
    const int count = core_state.alloc_count;
    EXPECT_EQ(build(5, 0, 0, 0, 0, 0, nullptr, c.rows, c.cols), c.want) << c.rows << 'x' << c.cols;
    if (c.want == 0) {
      EXPECT_EQ(static_cast<long>(window_state.table[5].buf_rows) * window_state.table[5].buf_cols,
                static_cast<long>(c.rows) * c.cols);
      EXPECT_EQ(core_state.last_error, ERR_NO_MATCH);
      memfree(window_state.table[5].cells);
      window_state.table[5] = Window{};
    } else {
      EXPECT_EQ(core_state.last_error, ERR_TOO_LARGE) << c.rows << 'x' << c.cols;
    }
    EXPECT_EQ(core_state.alloc_count, count) << c.rows << 'x' << c.cols;
  }
}

// Start-up on the largest emulated screen builds window 0 with a buffer of the whole
// screen (130050 bytes).
TEST_F(WinRecordTest, WindowZeroCoversTheLargestScreen) {
  pc::MachineConfig big;
  big.rows = 255;
  big.columns = 255;
  boot(big);
  ASSERT_EQ(scrstart(0), 0);
  const Window& w = window_state.table[0];
  EXPECT_EQ(w.bottom, 254);
  EXPECT_EQ(w.right, 254);
  EXPECT_EQ(w.buf_rows, 255);
  EXPECT_EQ(w.buf_cols, 255);
  ASSERT_NE(w.cells, nullptr);
  EXPECT_GE(window_state.screen_cells, 255u * 255u);
  EXPECT_EQ(m->cell(254, 254), make_cell(' ', 0x07));
}

// A full-screen window on the largest emulated screen: without a border its buffer
// is 255 x 255 cells (130050 bytes), and it opens, takes text and shows it like any
// other; a buffer behind it four times the screen's size opens as well.
TEST_F(WinRecordTest, FullScreenWindowsOpenOnTheLargestScreen) {
  pc::MachineConfig big;
  big.rows = 255;
  big.columns = 255;
  boot(big);
  ASSERT_EQ(scrstart(0), 0);
  struct {
    unsigned flags;
    int buf_rows, buf_cols, want_rows, want_cols;
  } cases[] = {{WIN_SHOWN | WIN_CONTROL, 0, 0, 255, 255},
               {WIN_SHOWN | WIN_BORDER | WIN_CONTROL, 0, 0, 253, 253},
               {WIN_SHOWN | WIN_CONTROL, 510, 510, 510, 510}};
  for (const auto& c : cases) {
    const int live = core_state.alloc_count;
    core_state.last_error = 0;
    const int n = winopen(0, 0, 254, 254, "Full", c.flags, c.buf_rows, c.buf_cols, 1, ' ');
    ASSERT_EQ(n, 1) << "last_error " << core_state.last_error;
    EXPECT_EQ(window_state.table[n].buf_rows, c.want_rows);
    EXPECT_EQ(window_state.table[n].buf_cols, c.want_cols);
    winsay(c.want_rows - 1, c.want_cols - 4, "end", -1);
    winsay(0, 0, "top\rnext", -1);  // CR is a new line in a WIN_CONTROL window
    EXPECT_TRUE(testing::display_matches());
    const int b = (c.flags & WIN_BORDER) ? 1 : 0;
    EXPECT_EQ(m->text(b, b, 3), "top");
    EXPECT_EQ(m->text(b + 1, b, 4), "next");
    if (c.want_rows <= 255 - 2 * b) {
      EXPECT_EQ(m->text(254 - b, 251 - b, 3), "end");
    }
    EXPECT_EQ(core_state.last_error, 0);
    ASSERT_EQ(winclose(n), 0);
    EXPECT_EQ(core_state.alloc_count, live);
  }
}

// The title's allocation failing gives the cell buffer back. The failure is real: a
// child process whose address space is limited so that a copy of a huge title
// cannot be had.
TEST_F(WinRecordTest, AllocationFailuresGiveEverythingBack) {
  // Budget 0: the cell buffer is refused; budget 1: the cells are had, the title is not.
  for (long budget : {0L, 1L}) {
    SCOPED_TRACE(budget);
    core_state.last_error = ERR_NO_MATCH;
    const int count = core_state.alloc_count;
    core_state.alloc_budget = budget;
    const int result = build(6, WIN_BORDER, 0, 0, 5, 20, "A title");
    core_state.alloc_budget = -1;
    EXPECT_EQ(result, -1);
    EXPECT_EQ(core_state.alloc_count, count);
    EXPECT_EQ(core_state.last_error, ERR_NO_MATCH);  // left as it was
    EXPECT_EQ(window_state.table[6].cells, nullptr);
    EXPECT_EQ(window_state.table[6].title, nullptr);
  }
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string temp_path(const char* name) { return std::string(::testing::TempDir()) + name; }

TEST_F(WinSaveTest, WinsaveWritesTheDialogWindow) {
  ASSERT_EQ(open_dialog(), 1);
  Window& w = window_state.table[1];
  w.cells[0] = make_cell('H', 0x1F);
  w.cells[20 * 78 - 1] = make_cell(0xE9, 0x4E);
  w.cur_row = 3;
  w.cur_col = 41;
  const std::string path = temp_path("dialog.win");
  ASSERT_EQ(winsave(1, path.c_str()), 0);
  const std::string header = "0 0 21 79 671 20 78 32 112 30 30 112 31 112 41 3 0 0\n"
                             " Lower case to upper case converter.\n";
  const std::string file = slurp(path);
  ASSERT_EQ(file.size(), header.size() + 20 * 78 * 2);
  EXPECT_EQ(file.substr(0, header.size()), header);
  const std::string cells = file.substr(header.size());
  EXPECT_EQ(cells.substr(0, 4), std::string("H\x1F \x1E", 4));
  EXPECT_EQ(cells.substr(cells.size() - 2), std::string("\xE9\x4E", 2));
  std::remove(path.c_str());
}

TEST_F(WinSaveTest, WinsaveOfAWindowWithoutTitleWritesAnEmptyLine) {
  const int n = winopen(2, 3, 4, 6, nullptr, WIN_SHOWN, 0, 0, 4, '.');
  ASSERT_EQ(n, 1);
  const std::string path = temp_path("plain.win");
  ASSERT_EQ(winsave(n, path.c_str()), 0);
  // Scheme 4: border 0x2F, fill 0x0A, text 0x0A, field 0x0E, edit 0x2F, title 0x2F.
  const std::string header = "2 3 4 6 5 3 4 46 47 10 10 47 14 47 0 0 0 0\n\n";
  std::string want = header;
  for (int i = 0; i < 12; ++i) want += std::string(".\x0A", 2);
  EXPECT_EQ(slurp(path), want);
  std::remove(path.c_str());
}

// The line holds the record's words as signed numbers: an attribute word set to -1
// (the default marker) and a flags word with its top bit set read as negative.
TEST_F(WinSaveTest, WinsaveWritesTheWordsAsSignedNumbers) {
  const int n = winopen(2, 3, 4, 6, nullptr, WIN_SHOWN, 0, 0, 4, '.');
  ASSERT_EQ(n, 1);
  Window& w = window_state.table[n];
  w.fill_attr = 0xFFFF;
  w.title_attr = 0x80FE;
  w.flags = static_cast<std::uint16_t>(w.flags | 0x8000);
  const std::string path = temp_path("signed.win");
  ASSERT_EQ(winsave(n, path.c_str()), 0);
  const std::string file = slurp(path);
  EXPECT_EQ(file.substr(0, file.find('\n')), "2 3 4 6 -32763 3 4 46 47 -1 10 47 14 -32514 0 0 0 0");
  std::remove(path.c_str());
}

TEST_F(WinSaveTest, WinsaveFailures) {
  ASSERT_EQ(open_box(0, 0, 9, 9), 1);
  EXPECT_EQ(winsave(0, temp_path("zero.win").c_str()), -4);  // the screen is never open
  EXPECT_EQ(winsave(2, temp_path("two.win").c_str()), -4);
  EXPECT_EQ(winsave(-1, temp_path("neg.win").c_str()), -4);
  EXPECT_EQ(winsave(51, temp_path("big.win").c_str()), -4);
  EXPECT_EQ(winsave(1, "/nonexistent-dir/x.win"), -1);
  EXPECT_EQ(winsave(1, nullptr), -1);
  // A full device: a small file fails only when it is closed; a buffer larger than
  // the stream's own fails while the cells are written.
  EXPECT_EQ(winsave(1, "/dev/full"), -3);
  ASSERT_EQ(winopen(0, 0, 9, 9, nullptr, WIN_SHOWN, 100, 80, 0, ' '), 2);
  EXPECT_EQ(winsave(2, "/dev/full"), -2);
}

}  // namespace
}  // namespace casement
