// The converter's echo: the one-cell screen update must leave the buffer, the screen
// image and the display exactly as a full recomposition after every cell would.
#include <string>
#include <vector>

#include "tests/shared/sample_text.h"
#include "text_fixture.h"

namespace casement::testing {
namespace {

struct Snapshot {
  std::vector<Cell> buffer, image, video;
  int cur_row, cur_col, layer_row, layer_col, hw_row, hw_col;
  bool operator==(const Snapshot&) const = default;
};

class EchoTest : public TextTest {
 protected:
  Snapshot snapshot() {
    return {buffer(),           image(),           video(),          win().cur_row, win().cur_col,
            display_state.cursor_row, display_state.cursor_col, m->cursor().row, m->cursor().col};
  }
  // Echoes the text byte by byte as the converter does, on a fresh layer, optionally
  // under a second window that covers part of the dialog.
  // Snapshots are taken every 499 bytes and at the end.
  std::vector<Snapshot> echo(const std::string& s, bool recompose_always, bool covered) {
    boot(pc::MachineConfig{});
    start();
    if (covered) {
      // One window under the dialog, and two above it (opened hidden, then shown,
      // which puts them on top without taking the current window away).
      EXPECT_EQ(winopen(8, 30, 14, 60, " below ", WIN_SHOWN | WIN_BORDER, 0, 0, 4, '#'), 2);
      winselect(1);
      EXPECT_EQ(winopen(2, 70, 4, 79, nullptr, 0, 0, 0, 7, '&'), 3);
      EXPECT_EQ(winopen(18, 50, 23, 79, " above ", WIN_BORDER, 0, 0, 6, '%'), 4);
      winselect(1);
      winshow(3);
      winshow(4);
      EXPECT_EQ(window_state.current_window, 1);
    }
    text_state.always_recompose = recompose_always ? 1 : 0;
    std::vector<Snapshot> shots;
    char one[2] = {0, 0};
    for (std::size_t i = 0; i < s.size(); ++i) {
      one[0] = s[i];
      winputs(one);
      if (i % 499 == 0) shots.push_back(snapshot());
    }
    shots.push_back(snapshot());
    return shots;
  }
};

TEST_F(EchoTest, OneCellUpdateMatchesFullRecomposition) {
  const std::string s = sample::text(12000);
  for (bool covered : {false, true}) {
    SCOPED_TRACE(covered ? "under other windows" : "on top");
    std::vector<Snapshot> plain = echo(s, true, covered);
    std::vector<Snapshot> fast = echo(s, false, covered);
    ASSERT_EQ(fast.size(), plain.size());
    for (std::size_t i = 0; i < fast.size(); ++i) {
      SCOPED_TRACE(i);
      ASSERT_EQ(fast[i].buffer, plain[i].buffer);
      ASSERT_EQ(fast[i].image, plain[i].image);
      ASSERT_EQ(fast[i].video, plain[i].video);
      ASSERT_TRUE(fast[i] == plain[i]) << "cursors differ";
    }
    expect_composed();
  }
}

TEST_F(EchoTest, EchoRecomposesOnlyOnScrollOrWrap) {
  curset(0, 0);
  m->clear_dirty();
  winputs("A");
  winputs("B");
  EXPECT_EQ(dirty_cells(), 2);
  // A new line below the last row scrolls: the whole window goes to the display.
  curset(19, 0);
  m->clear_dirty();
  winputs("\n");
  EXPECT_GE(dirty_cells(), 20 * 78);
  // A word wrap, at the character that starts it, brings the window up to date as a
  // recomposition would, storing only what changed: the 'f' itself, the three cells
  // of the word that became spaces and the four of the word on the next row.
  curset(5, 0);
  winputs((std::string(73, 'a') + " cde").c_str());
  m->clear_dirty();
  winputs("f");
  EXPECT_EQ(dirty_cells(), 8);
  EXPECT_EQ(m->text(6, 75, 4), "    ");
  EXPECT_EQ(m->text(7, 1, 4), "cdef");
  expect_composed();
}

}  // namespace
}  // namespace casement::testing
