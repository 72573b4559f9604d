// Interactive move and resize of the converter's dialog window, and winmove.
#include <string>
#include <vector>

#include "casement/upcase.h"
#include "fixture.h"

namespace casement::testing {
namespace {

constexpr KeyCode UP = 0x148, DOWN = 0x150, LEFT = 0x14B, RIGHT = 0x14D, END = 0x14F, F2 = 0x13C,
                  ESC = 0x1B, ENTER = 0x0D;
constexpr const char* MOVE_HELP =
    " Use Arrows to Move Window -- Press End to Change Size -- Return to Quit";
constexpr const char* SIZE_HELP =
    " Use Arrows to Change Size -- Press End to Move Window -- Return to Quit";

// The display as each key of a drag reaches keyget (seen through the key filter),
// so the outline and the help line can be checked between the steps.
struct Screens {
  pc::Machine* m = nullptr;
  std::vector<std::vector<Cell>> before_key;
  std::vector<bool> display_touched;  // since the key before
};
Screens screens;

KeyCode record_screen(KeyCode key) {
  const pc::Machine& m = *screens.m;
  screens.before_key.emplace_back(m.cells(), m.cells() + m.rows() * m.columns());
  screens.display_touched.push_back(screens.m->any_dirty());
  screens.m->clear_dirty();
  return key;
}

class DragTest : public LayerTest {
 protected:
  int dialog = 0;
  Cell corner_mark = make_cell('Z', 0x4E);

  void SetUp() override {
    LayerTest::SetUp();
    ASSERT_EQ(scrstart(0), 0);
    installschemes();
    // A mark in the bottom-right corner, which the help line must leave alone.
    scrput(24, 79, &corner_mark, 1);
    dialog = upcase_dialog();
    ASSERT_EQ(dialog, 1);
    screens = Screens{};
    screens.m = m;
  }

  void press(std::initializer_list<KeyCode> keys) {
    for (KeyCode k : keys) host.press(k);
  }
  void press(KeyCode key, int times) {
    for (int i = 0; i < times; ++i) host.press(key);
  }
  const Window& win() const { return window_state.table[dialog]; }
  void expect_corners(int t, int l, int b, int r, const char* what) {
    EXPECT_EQ(win().top, t) << what;
    EXPECT_EQ(win().left, l) << what;
    EXPECT_EQ(win().bottom, b) << what;
    EXPECT_EQ(win().right, r) << what;
  }
  static std::string row_text(const std::vector<Cell>& screen, int row, int from, int count) {
    std::string s;
    for (int c = from; c < from + count; ++c) s += static_cast<char>(cell_char(screen[row * 80 + c]));
    return s;
  }
};

TEST_F(DragTest, MoveModeKeepsTheDialogOnTheScreen) {
  struct Case {
    const char* what;
    std::vector<KeyCode> keys;
    int top, left, bottom, right;
  } cases[] = {
      {"up", {UP, UP}, 0, 0, 21, 79},
      {"left", {LEFT}, 0, 0, 21, 79},
      {"right", {RIGHT, RIGHT}, 0, 0, 21, 79},
      {"down five times", {DOWN, DOWN, DOWN, DOWN, DOWN}, 3, 0, 24, 79},
      {"down, up", {DOWN, DOWN, UP}, 1, 0, 22, 79},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(winmove(dialog, 0, 0, 21, 79), 0);
    for (KeyCode k : c.keys) host.press(k);
    host.press(ENTER);
    EXPECT_EQ(windrag(dialog), 0) << c.what;
    expect_corners(c.top, c.left, c.bottom, c.right, c.what);
    EXPECT_TRUE(host.keys.empty()) << c.what;
  }
  EXPECT_EQ(host.exhausted_reads, 0);
  EXPECT_EQ(host.beeps, 0);  // refused steps are silent
}

TEST_F(DragTest, SizeModeShrinksButNeverGrowsBeyondTheBuffer) {
  struct Case {
    const char* what;
    std::vector<KeyCode> keys;
    int bottom, right;
  } cases[] = {
      {"down and right", {END, DOWN, RIGHT, DOWN}, 21, 79},
      {"one up", {END, UP}, 20, 79},
      {"one left", {END, LEFT}, 21, 78},
      {"up to three rows", std::vector<KeyCode>(30, UP), 2, 79},
      {"left to three columns", std::vector<KeyCode>(100, LEFT), 21, 2},
      {"shrink, grow back past the buffer", {END, UP, UP, DOWN, DOWN, DOWN, LEFT, RIGHT, RIGHT}, 21, 79},
  };
  cases[3].keys.insert(cases[3].keys.begin(), END);
  cases[4].keys.insert(cases[4].keys.begin(), END);
  const Cell* cells = win().cells;
  for (const Case& c : cases) {
    ASSERT_EQ(winmove(dialog, 0, 0, 21, 79), 0);
    for (KeyCode k : c.keys) host.press(k);
    host.press(ENTER);
    EXPECT_EQ(windrag(dialog), 0) << c.what;
    expect_corners(0, 0, c.bottom, c.right, c.what);
    EXPECT_EQ(win().buf_rows, 20) << c.what;
    EXPECT_EQ(win().buf_cols, 78) << c.what;
    EXPECT_EQ(win().cells, cells) << c.what;
  }
  EXPECT_EQ(host.exhausted_reads, 0);
}

TEST_F(DragTest, RefusedStepsTouchNothing) {
  keyboard_state.key_filter = record_screen;
  press({UP, LEFT, RIGHT, END, DOWN, RIGHT, 'q', UP, ENTER});
  ASSERT_EQ(windrag(dialog), 0);
  // Seen at each key: what the previous key did to the display. Only End (new help
  // text) and the accepted Up in size mode change it.
  EXPECT_EQ(screens.display_touched,
            (std::vector<bool>{true, false, false, false, true, false, false, false, true}));
  expect_corners(0, 0, 20, 79, "one row less");
}

TEST_F(DragTest, OutlineFollowsTheKeysAndTheWindowMovesAtTheEnd) {
  keyboard_state.key_filter = record_screen;
  const Cell frame = static_cast<Cell>(win().border_attr << 8);
  press({DOWN, DOWN, UP, ENTER});
  ASSERT_EQ(windrag(dialog), 0);
  ASSERT_EQ(screens.before_key.size(), 4u);

  // Before any step: the single-line outline lies over the double border.
  const auto& first = screens.before_key[0];
  EXPECT_EQ(first[0], frame | 0xDA);
  EXPECT_EQ(first[79], frame | 0xBF);
  EXPECT_EQ(first[21 * 80], frame | 0xC0);
  EXPECT_EQ(first[10 * 80 + 79], frame | 0xB3);
  EXPECT_EQ(first[1 * 80 + 1], make_cell(' ', win().fill_attr));  // the interior is not touched
  // After two steps down: the outline at rows 2..23, the window still at rows 0..21.
  const auto& third = screens.before_key[2];
  EXPECT_EQ(third[0], frame | 0xC9);  // the window's own ╔ back in place
  EXPECT_EQ(third[1 * 80], frame | 0xBA);
  EXPECT_EQ(third[2 * 80], frame | 0xDA);
  EXPECT_EQ(third[23 * 80 + 40], frame | 0xC4);
  EXPECT_EQ(third[21 * 80 + 40], frame | 0xCD);  // the window's bottom border, uncovered

  // The end: the window stands where the outline stood, and no outline is left.
  expect_corners(1, 0, 22, 79, "after");
  EXPECT_EQ(m->cell(1, 0), frame | 0xC9);
  EXPECT_EQ(m->cell(22, 0), frame | 0xC8);
  EXPECT_EQ(m->text(0), std::string(80, ' '));
  EXPECT_EQ(m->text(23), std::string(80, ' '));
  EXPECT_EQ(m->text(1, 22, 36), " Lower case to upper case converter.");
  EXPECT_EQ(m->text(24, 0, 79), std::string(79, ' '));  // the help line is gone
}

TEST_F(DragTest, HelpLineFromColumnThreeAndEndSwitchesModes) {
  keyboard_state.key_filter = record_screen;
  press({END, END, DOWN, ENTER});
  ASSERT_EQ(windrag(dialog), 0);
  ASSERT_EQ(screens.before_key.size(), 4u);
  const char* expected[] = {MOVE_HELP, SIZE_HELP, MOVE_HELP};
  for (int i = 0; i < 3; ++i) {
    const auto& s = screens.before_key[i];
    EXPECT_EQ(row_text(s, 24, 0, 3), "   ") << i;
    EXPECT_EQ(row_text(s, 24, 3, 72), expected[i]) << i;
    EXPECT_EQ(row_text(s, 24, 75, 4), "    ") << i;
    EXPECT_EQ(s[24 * 80 + 79], corner_mark) << i;
  }
  // End twice is move mode again: Down moved the window.
  expect_corners(1, 0, 22, 79, "after");
  EXPECT_EQ(m->cell(24, 79), corner_mark);
  EXPECT_EQ(window_state.current_window, dialog);
}

TEST_F(DragTest, EveryEndKeyKeepsTheNewPlaceAndEveryDragStartsInMoveMode) {
  for (KeyCode end : {ESC, F2, ENTER}) {
    ASSERT_EQ(winmove(dialog, 0, 0, 21, 79), 0);
    press({END, UP, END, DOWN, end});
    ASSERT_EQ(windrag(dialog), 0);
    expect_corners(1, 0, 21, 79, "shrunk by one, moved down by one");
    EXPECT_TRUE(host.keys.empty());
  }
  EXPECT_EQ(keyboard_state.drag_busy, 0);
}

TEST_F(DragTest, KeygetRunsTheDragOnF2AndGoesOnReading) {
  curset(4, 10);
  press({F2, DOWN, DOWN, F2, 'a'});
  EXPECT_EQ(keyget(), 'a');
  expect_corners(2, 0, 23, 79, "after F2");
  EXPECT_EQ(keyboard_state.drag_busy, 0);
  EXPECT_EQ(window_state.current_window, dialog);
  EXPECT_EQ(window_state.open_count, 1);
  // The cursor stands at the window's cursor again, in its new place.
  EXPECT_EQ(win().cur_row, 4);
  EXPECT_EQ(win().cur_col, 10);
  EXPECT_EQ(m->cursor().row, 2 + 1 + 4);
  EXPECT_EQ(m->cursor().col, 1 + 10);
  EXPECT_FALSE(m->cursor().hidden());
  EXPECT_EQ(host.exhausted_reads, 0);
}

TEST_F(DragTest, ShrunkAndMovedWindowKeepsBufferAndCursor) {
  winsay(0, 10, "ABCDEFGH", -1);
  curset(5, 40);
  const Cell* cells = win().cells;
  press({F2, END});
  press(UP, 10);     // 10 interior rows
  press(LEFT, 40);   // 38 interior columns
  press({END, DOWN, DOWN});
  press(RIGHT, 5);
  press({ENTER, 'x'});
  EXPECT_EQ(keyget(), 'x');
  expect_corners(2, 5, 13, 44, "shrunk and moved");
  EXPECT_EQ(win().cells, cells);
  EXPECT_EQ(win().buf_rows, 20);
  EXPECT_EQ(win().buf_cols, 78);
  EXPECT_EQ(win().cur_row, 5);
  EXPECT_EQ(win().cur_col, 40);
  // The view was reset and then followed the cursor: 40 + 8 - 38 = 10 columns in.
  EXPECT_EQ(win().view_row, 0);
  EXPECT_EQ(win().view_col, 10);
  EXPECT_EQ(m->text(3, 6, 8), "ABCDEFGH");  // buffer row 0 from column 10
  EXPECT_EQ(m->cursor().row, 2 + 1 + 5);
  EXPECT_EQ(m->cursor().col, 5 + 1 + 40 - 10);
}

TEST_F(DragTest, RefusedWindowsAreLeftAlone) {
  int hidden = winopen(5, 5, 10, 30, nullptr, WIN_BORDER, 0, 0, 2, ' ');
  int fixed = winopen(5, 40, 10, 60, nullptr, 0x000E | WIN_FIXED, 0, 0, 3, ' ');
  ASSERT_GT(hidden, 0);
  ASSERT_GT(fixed, 0);
  std::vector<Cell> before(m->cells(), m->cells() + 80 * 25);
  press({DOWN, ENTER});
  EXPECT_EQ(windrag(hidden), -1);
  EXPECT_EQ(windrag(fixed), -2);
  EXPECT_EQ(windrag(0), -1);   // the screen itself is never shown
  EXPECT_EQ(windrag(51), -1);
  EXPECT_EQ(windrag(-1), -1);
  EXPECT_EQ(host.keys.size(), 2u);  // no key was read
  EXPECT_EQ(std::vector<Cell>(m->cells(), m->cells() + 80 * 25), before);
  EXPECT_EQ(keyboard_state.drag_busy, 0);
  // F2 on the fixed window: consumed, nothing moves, reading goes on.
  host.keys.clear();
  press({F2, 'q'});
  EXPECT_EQ(keyget(), 'q');
  EXPECT_EQ(window_state.table[fixed].top, 5);
}

TEST_F(DragTest, NoRoomForTheHelpLineLeavesTheCornersAsTheyWere) {
  while (winopen(23, 70, 23, 72, nullptr, WIN_SHOWN, 0, 0, 0, '.') > 0) {
  }
  ASSERT_EQ(window_state.open_count, MAX_WINDOWS);
  press({DOWN, ENTER});
  std::int16_t t = 0, l = 0, b = 21, r = 79;
  EXPECT_EQ(dragloop(&t, &l, &b, &r, 0, 0, 24, 79, 0x1F, 1, 20, 78, F2), -3);
  EXPECT_EQ(t, 0);
  EXPECT_EQ(b, 21);
  EXPECT_EQ(windrag(dialog), 0);
  expect_corners(0, 0, 21, 79, "unchanged");
  EXPECT_EQ(host.keys.size(), 2u);
  EXPECT_EQ(m->cell(0, 0), make_cell(0xC9, win().border_attr));
}

TEST_F(DragTest, WinmoveCutsTheCornersBackToTheBuffer) {
  int small = winopen(2, 2, 7, 20, nullptr, 0x000E, 0, 0, 4, ' ');  // buffer 4 x 17
  ASSERT_GT(small, 0);
  const Window& w = window_state.table[small];
  ASSERT_EQ(w.buf_rows, 4);
  ASSERT_EQ(w.buf_cols, 17);
  EXPECT_EQ(winmove(small, 5, 10, 24, 79), 0);
  EXPECT_EQ(w.top, 5);
  EXPECT_EQ(w.left, 10);
  EXPECT_EQ(w.bottom, 5 + 2 + 4 - 1);
  EXPECT_EQ(w.right, 10 + 2 + 17 - 1);
  // A smaller rectangle is taken as it is.
  EXPECT_EQ(winmove(small, 0, 60, 3, 70), 0);
  EXPECT_EQ(w.bottom, 3);
  EXPECT_EQ(w.right, 70);
  EXPECT_EQ(m->cell(0, 60), make_cell(0xC9, w.border_attr));
  EXPECT_EQ(m->cell(3, 70), make_cell(0xBC, w.border_attr));
}

TEST_F(DragTest, SizeModeStopsAtTheBufferAwayFromTheScreensEdges) {
  // The dialog's buffer ends where the screen does; a small window's ends well inside
  // it, so only the buffer can stop its outline growing, column by column and row by
  // row (the window itself is cut back to its buffer at the end in any case).
  int small = winopen(2, 2, 7, 20, nullptr, 0x000E, 0, 0, 4, ' ');  // buffer 4 x 17
  ASSERT_GT(small, 0);
  const Window& w = window_state.table[small];
  const Cell frame = static_cast<Cell>(w.border_attr << 8);
  keyboard_state.key_filter = record_screen;
  press({END, LEFT, LEFT, UP});
  press(RIGHT, 5);
  press(DOWN, 4);
  host.press(ENTER);
  ASSERT_EQ(windrag(small), 0);
  ASSERT_FALSE(screens.before_key.empty());
  const auto& last = screens.before_key.back();  // the outline as Enter comes
  EXPECT_EQ(last[2 * 80 + 20], frame | 0xBF) << "the outline's right edge is not at the buffer's last column";
  EXPECT_EQ(last[7 * 80 + 2], frame | 0xC0) << "the outline's bottom is not at the buffer's last row";
  EXPECT_EQ(last[7 * 80 + 20], frame | 0xD9);
  EXPECT_EQ(w.bottom, 7);
  EXPECT_EQ(w.right, 20);
}

TEST_F(DragTest, WinmoveOfAWindowNotCurrentBringsItsCursorIntoView) {
  int small = winopen(2, 2, 7, 20, nullptr, 0x000E, 0, 0, 4, ' ');  // buffer 4 x 17
  ASSERT_GT(small, 0);
  winsayin(small, 3, 15, "Z");
  winlocate(small, 3, 15);
  winselect(dialog);
  ASSERT_NE(window_state.current_window, small);
  // Below the dialog, an interior of one row and five columns.
  ASSERT_EQ(winmove(small, 22, 10, 24, 16), 0);
  const Window& w = window_state.table[small];
  EXPECT_EQ(w.view_row, 3) << "the view did not follow the cursor's row";
  EXPECT_TRUE(w.view_col <= 15 && 15 < w.view_col + 5) << "view column " << w.view_col;
  EXPECT_EQ(cell_char(m->cell(23, 11 + 15 - w.view_col)), 'Z') << "the cursor's cell is not on the screen";
}

TEST_F(DragTest, WinmoveRefusesBadCornersAndHiddenWindows) {
  struct Case {
    int top, left, bottom, right;
  } bad[] = {{0, 0, 1, 79}, {0, 0, 21, 1}, {0, 1, 21, 80}, {4, 0, 25, 79}, {-1, 0, 20, 79}, {0, -1, 21, 78}};
  std::vector<Cell> before(m->cells(), m->cells() + 80 * 25);
  for (const Case& c : bad) {
    EXPECT_EQ(winmove(dialog, c.top, c.left, c.bottom, c.right), -2)
        << c.top << "," << c.left << "," << c.bottom << "," << c.right;
    expect_corners(0, 0, 21, 79, "refused");
  }
  EXPECT_EQ(std::vector<Cell>(m->cells(), m->cells() + 80 * 25), before);
  EXPECT_EQ(winhide(dialog), 0);
  EXPECT_EQ(winmove(dialog, 1, 0, 22, 79), -1);
  expect_corners(0, 0, 21, 79, "hidden");
  EXPECT_EQ(winmove(0, 0, 0, 24, 79), -1);
  EXPECT_EQ(winmove(99, 0, 0, 24, 79), -1);
  // An unbordered window may be one cell.
  int cell = winopen(10, 10, 10, 10, nullptr, WIN_SHOWN, 0, 0, 5, '*');
  ASSERT_GT(cell, 0);
  EXPECT_EQ(winmove(cell, 12, 12, 12, 12), 0);
  EXPECT_EQ(m->cell(12, 12), make_cell('*', window_state.table[cell].fill_attr));
}

TEST_F(DragTest, MovedWindowKeepsItsStackingPlace) {
  int top = winopen(5, 10, 12, 40, nullptr, 0x000E, 0, 0, 3, '#');
  ASSERT_EQ(top, 2);
  EXPECT_EQ(winmove(dialog, 2, 0, 23, 79), 0);
  ASSERT_EQ(window_state.stack_count, 2);
  EXPECT_EQ(window_state.window_stack[1], dialog);
  EXPECT_EQ(window_state.window_stack[2], top);
  EXPECT_EQ(m->cell(8, 20), make_cell('#', window_state.table[top].fill_attr));  // still over the dialog
  EXPECT_EQ(window_state.current_window, top);
}

TEST_F(DragTest, DraggingAWindowUnderAnotherKeepsItCurrent) {
  int other = winopen(5, 10, 12, 40, nullptr, WIN_BORDER, 0, 0, 3, '#');
  ASSERT_EQ(other, 2);
  ASSERT_EQ(winselect(dialog), other);
  ASSERT_EQ(winshow(other), 0);  // on top, the dialog stays current
  ASSERT_EQ(window_state.current_window, dialog);
  press({F2, DOWN, ENTER, 'k'});
  EXPECT_EQ(keyget(), 'k');
  expect_corners(1, 0, 22, 79, "moved");
  EXPECT_EQ(window_state.current_window, dialog);
  EXPECT_EQ(window_state.open_count, 2);
  // Made current again the way winselect does it: raised over the other window.
  EXPECT_EQ(window_state.window_stack[2], dialog);
  EXPECT_EQ(m->cursor().row, 2);
  EXPECT_EQ(m->cursor().col, 1);
}

}  // namespace
}  // namespace casement::testing
