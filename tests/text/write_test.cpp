// Writing text into a window: the cell writer, control codes, word wrap, scrolling,
// the caret escapes and the direct path.
#include <string>

#include "casement/keytable.h"
#include "text_fixture.h"
#include "windows/cursor_cases.h"

namespace casement::testing {
namespace {

using WriteTest = TextTest;

// ---- Stored cells ----

TEST_F(WriteTest, ControlBytesAreStoredAsGlyphsWithoutSound) {
  const unsigned char bytes[] = {0x07, 0x1B, 0x7F, 0x80, 0xA5, 0xFF, 0x01};
  for (unsigned char b : bytes) {
    SCOPED_TRACE(static_cast<int>(b));
    curset(2, 5);
    const char s[] = {static_cast<char>(b), 0};
    winputs(s);
    EXPECT_EQ(cell(2, 5), make_cell(b, DIALOG_TEXT));
    EXPECT_EQ(win().cur_col, 6);
    EXPECT_EQ(m->cell(3, 6), make_cell(b, DIALOG_TEXT)) << "the cell is on the display";
  }
  EXPECT_EQ(host.beeps, 0);
}

TEST_F(WriteTest, EmptyTextAndLoneCaretWriteNothing) {
  for (const char* s : {"", "^"}) {
    SCOPED_TRACE(s);
    curset(4, 9);
    std::vector<Cell> before = buffer();
    winputs(s);
    EXPECT_EQ(buffer(), before);
    EXPECT_EQ(win().cur_row, 4);
    EXPECT_EQ(win().cur_col, 9);
    EXPECT_EQ(display_state.cursor_row, 4);
    EXPECT_EQ(display_state.cursor_col, 9);
  }
  winputs(nullptr);  // no text at all: nothing either
  EXPECT_EQ(win().cur_col, 9);
}

TEST_F(WriteTest, EchoedByteCostsOneDisplayCellAndNoRecomposition) {
  curset(3, 10);
  m->clear_dirty();
  winputs("Q");
  EXPECT_EQ(dirty_cells(), 1);
  EXPECT_EQ(m->cell(4, 11), make_cell('Q', DIALOG_TEXT));
  EXPECT_EQ(m->cursor().row, 4);
  EXPECT_EQ(m->cursor().col, 12) << "the hardware cursor follows the echo";
  expect_composed();
}

TEST_F(WriteTest, TextToAWindowThatIsNotOpenIsRefused) {
  EXPECT_EQ(bufputc(2, 'x', 0x07), -1);
  EXPECT_EQ(bufputc(-1, 'x', 0x07), -1);
  EXPECT_EQ(bufputc(51, 'x', 0x07), -1);
  EXPECT_EQ(bufadvance(2, 0), -1);
  std::vector<Cell> before = video();
  winputsin(2, "abc", 0x07);
  winsayin(7, 1, 1, "abc");
  EXPECT_EQ(video(), before);
}

// ---- Control codes ----

TEST_F(WriteTest, BackspaceAtColumnZeroGoesToTheEndOfThePreviousRow) {
  fill_row(4, std::string(78, 'z'));
  fill_row(5, "row five");
  curset(5, 0);
  std::vector<Cell> before = buffer();
  winputs("\b");
  EXPECT_EQ(buffer(), before) << "nothing is erased";
  EXPECT_EQ(win().cur_row, 4);
  EXPECT_EQ(win().cur_col, 77);
}

TEST_F(WriteTest, TabGoesToTheNextMultipleOfFourFromTheLayerCursor) {
  struct Case {
    int from, layer_col, win_row, win_col;
  } cases[] = {{0, 4, 6, 4}, {4, 8, 6, 8}, {77, 80, 7, 2}, {3, 4, 6, 4}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.from);
    curset(6, k.from);
    winputs("\t");
    EXPECT_EQ(display_state.cursor_col, k.layer_col);
    EXPECT_EQ(win().cur_row, k.win_row);
    EXPECT_EQ(win().cur_col, k.win_col);
  }
}

TEST_F(WriteTest, TabCountsFromTheLayerCursorNotFromWrittenCharacters) {
  curset(1, 0);
  winputs("abcdef\tX");  // the layer cursor is still at column 0: TAB goes to 4
  EXPECT_EQ(row_text(1, 0, 8), "abcdXf  ");
}

TEST_F(WriteTest, LineFeedMovesDownAndScrollsAtTheLastRow) {
  curset(3, 7);
  winputs("\n");
  EXPECT_EQ(win().cur_row, 4);
  EXPECT_EQ(win().cur_col, 0);

  for (int r = 0; r < DIALOG_ROWS; ++r) fill_row(r, "line " + std::to_string(r));
  win().fill_char = '.';  // shows which cells the scroll blanks
  curset(19, 12);
  winputs("\n");
  for (int r = 0; r < DIALOG_ROWS - 1; ++r)
    EXPECT_EQ(row_text(r, 0, 8), "line " + std::to_string(r + 1) + (r + 1 < 10 ? "  " : " "));
  for (int c = 0; c < DIALOG_COLS; ++c) ASSERT_EQ(cell(19, c), make_cell('.', DIALOG_FILL));
  EXPECT_EQ(win().cur_row, 19);
  EXPECT_EQ(win().cur_col, 0);
  EXPECT_EQ(m->text(1, 1, 7), "line 1 ") << "the scroll reached the display";
  expect_composed();
}

TEST_F(WriteTest, CarriageReturnReturnsToTheMarginColumn) {
  curset(2, 10);
  winputs("abc\r");
  EXPECT_EQ(win().cur_row, 2);
  EXPECT_EQ(win().cur_col, 0);

  curset(5, 10);
  winputsindent("one\rtwo\nsix", 1);
  EXPECT_EQ(row_text(5, 10, 3), "two");
  EXPECT_EQ(row_text(6, 10, 3), "six");
  EXPECT_EQ(display_state.cursor_col, 10);
}

TEST_F(WriteTest, ControlCodesOnlyActInWindowsWithWinControl) {
  curset(1, 1);
  winputsattr("a\rb", 0x4E);
  EXPECT_EQ(cell(1, 1), make_cell('a', 0x4E));
  EXPECT_EQ(cell(2, 0), make_cell('b', 0x4E)) << "CR is a full new line in a WIN_CONTROL window";

  win().flags &= static_cast<std::uint16_t>(~WIN_CONTROL);
  curset(4, 1);
  winputsattr("a\rb", 0x4E);
  EXPECT_EQ(row_text(4, 1, 3), "a\rb") << "without WIN_CONTROL CR is a cell";
}

TEST_F(WriteTest, KeySlotsAreComparedAtTheMomentOfTheCall) {
  EXPECT_EQ(isbufctrl(8), 1);
  EXPECT_EQ(isbufctrl('L'), 0);
  keytable_state.key_left = 'L';
  keytable_state.key_up = 'U';
  EXPECT_EQ(isbufctrl('L'), 1);
  curset(5, 5);
  winputsattr("LU", 0x1E);
  EXPECT_EQ(win().cur_row, 4);
  EXPECT_EQ(win().cur_col, 4);
  EXPECT_EQ(row_text(5, 0, 10), std::string(10, ' '));
  for (int code : {9, 10, 13}) EXPECT_EQ(isbufctrl(code), 1);
  EXPECT_EQ(isbufctrl(0x14B), 0) << "the left arrow is no longer a slot value";
  EXPECT_EQ(isbufctrl(0x14D), 1) << "the right arrow still is";
}

TEST_F(WriteTest, BufferTabUsesTheTabStops) {
  struct Case {
    int from, to;
  } cases[] = {{0, 8}, {7, 8}, {8, 16}, {70, 72}, {151, 152}, {152, 8}, {200, 8}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.from);
    win().cur_col = static_cast<std::int16_t>(k.from);
    bufctrl(1, 9, 0x1E);
    EXPECT_EQ(win().cur_col, k.to);
  }
}

TEST_F(WriteTest, CursorLeftOutsideTheBufferByAControlCodeIsBroughtBackBeforeAStore) {
  // winputsattr holds cursor_update at 0, so no wincursor follows the control codes.
  curset(19, 76);
  winputsattr("\tZ", 0x4E);  // TAB to column 80 on the last row: wraps to row 0, column 2
  EXPECT_EQ(cell(0, 2), make_cell('Z', 0x4E));
  win().flags &= static_cast<std::uint16_t>(~(WIN_SCROLL | WIN_WRAP));
  curset(0, 0);
  winputsattr("\bY", 0x4E);  // column -1 of row 0: the last cell of the buffer
  EXPECT_EQ(cell(19, 77), make_cell('Y', 0x4E));
  EXPECT_EQ(win().cur_row, 0);
  EXPECT_EQ(win().cur_col, 0);
  expect_composed();
}

TEST_F(WriteTest, CellStoredAtACursorOutsideTheBufferLandsWhereWincursorBringsIt) {
  const int n = winopen(2, 2, 10, 30, nullptr, WIN_SHOWN | WIN_CURSOR | WIN_BORDER, CURSOR_CASE_ROWS,
                        CURSOR_CASE_COLS, 1, ' ');
  ASSERT_GT(n, 0);
  Window& w = win(n);
  for (const auto& c : cursor_cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
    winclear(n, -1);
    std::vector<Cell> want = buffer(n);
    want[static_cast<std::size_t>(c.want_row) * CURSOR_CASE_COLS + c.want_col] = make_cell('Z', 0x4E);
    w.cur_row = static_cast<std::int16_t>(c.row);
    w.cur_col = static_cast<std::int16_t>(c.col);
    EXPECT_EQ(bufputc(n, 'Z', 0x4E), 0);
    EXPECT_EQ(buffer(n), want);
    EXPECT_EQ(m->cell(3 + c.want_row, 3 + c.want_col), make_cell('Z', 0x4E)) << "the cell is on the display";
    expect_composed(n);
  }
  // Insert mode breaks the line from the same place: the cursor goes to the row after 3.
  w.flags |= WIN_INSERT | WIN_CONTROL;
  w.cur_row = 5;
  w.cur_col = -28;
  bufputc(n, 13, 0x4E);
  EXPECT_EQ(w.cur_row, 4);
  EXPECT_EQ(w.cur_col, 0);
}

// ---- Word wrap and line breaks ----

TEST_F(WriteTest, WordReachingTheLastColumnMovesToTheNextRow) {
  curset(2, 0);
  winputs((std::string(73, 'a') + " cdef").c_str());
  EXPECT_EQ(row_text(2, 0, 73), std::string(73, 'a'));
  EXPECT_EQ(row_text(2, 73), "     ");
  EXPECT_EQ(row_text(3, 0, 5), "cdef ");
  EXPECT_EQ(win().cur_row, 3);
  EXPECT_EQ(win().cur_col, 4);
  EXPECT_EQ(m->text(4, 1, 4), "cdef");
  expect_composed();
}

TEST_F(WriteTest, WordWrapShiftsTheRestOfTheBuffer) {
  fill_row(3, "next row");
  fill_row(4, "row after");
  curset(2, 0);
  winputs((std::string(73, 'a') + " cdef").c_str());
  EXPECT_EQ(row_text(3, 0, 12), "cdefnext row") << "the word pushes the following text on";
  EXPECT_EQ(row_text(4, 0, 13), "    row after");
}

TEST_F(WriteTest, RunWithoutASpaceBreaksAfterTheLastColumn) {
  curset(2, 0);
  std::string run;
  for (int i = 0; i < 79; ++i) run.push_back(static_cast<char>('A' + i % 26));
  winputs(run.c_str());
  EXPECT_EQ(row_text(2), run.substr(0, 78));
  EXPECT_EQ(row_text(3, 0, 2), run.substr(78, 1) + " ");
  EXPECT_EQ(win().cur_row, 3);
  EXPECT_EQ(win().cur_col, 1);
}

TEST_F(WriteTest, WordWrapOnTheLastRowScrollsTheWordIntoView) {
  fill_row(0, "top line");
  curset(19, 0);
  winputs((std::string(70, 'b') + " wrapped").c_str());
  EXPECT_EQ(row_text(18, 0, 70), std::string(70, 'b'));
  EXPECT_EQ(row_text(18, 70), std::string(8, ' '));
  EXPECT_EQ(row_text(19, 0, 8), "wrapped ");
  EXPECT_EQ(win().cur_row, 19);
  EXPECT_EQ(win().cur_col, 7);
  EXPECT_NE(row_text(0, 0, 8), "top line") << "the buffer scrolled";
  expect_composed();
}

TEST_F(WriteTest, WordWrapOnTheLastRowWithoutScrollingContinuesAtRowZero) {
  win().flags &= static_cast<std::uint16_t>(~WIN_SCROLL);
  fill_row(0, "0123456789 top row");
  fill_row(1, "second row");
  curset(19, 0);
  winputs((std::string(70, 'b') + " wrapped").c_str());
  EXPECT_EQ(row_text(19, 0, 70), std::string(70, 'b'));
  EXPECT_EQ(row_text(19, 70), std::string(8, ' '));
  EXPECT_EQ(row_text(0, 0, 18), "wrapped789 top row") << "the word overwrites the start of row 0";
  EXPECT_EQ(row_text(1, 0, 10), "second row");
  EXPECT_EQ(win().cur_row, 0);
  EXPECT_EQ(win().cur_col, 7);
  expect_composed();
}

TEST_F(WriteTest, OneRowWindowsWrapWithinTheirOnlyRow) {
  struct Case {
    std::uint16_t flags;
    const char* row;  // the buffer afterwards
  } cases[] = {
      {WIN_SHOWN | WIN_CONTROL | WIN_WRAP | WIN_SCROLL, "ghij      "},
      {WIN_SHOWN | WIN_CONTROL | WIN_WRAP, "ghijef    "},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.flags);
    int n = winopen(23, 0, 23, 9, nullptr, k.flags, 0, 0, 3, ' ');
    ASSERT_GT(n, 1);
    winputsin(n, "abcdef ghij", 0x07);
    EXPECT_EQ(row_text(0, 0, 10, n), k.row);
    EXPECT_EQ(win(n).cur_col, 4);
    winclose(n);
  }
}

// ---- Caret escapes ----

// A carriage return in insert mode on the only row of a scrolling window: the scroll
// takes the row away and the rest of the line comes back alone at the row's start, the
// row otherwise fill, and the display shows it.
TEST_F(WriteTest, InsertModeCarriageReturnInAOneRowWindowKeepsOnlyTheRestOfTheLine) {
  const int one = winopen(10, 0, 10, 79, nullptr, WIN_SHOWN | WIN_CONTROL | WIN_INSERT | WIN_SCROLL, 0, 0, 2, '.');
  ASSERT_EQ(one, 2);
  winputs("HELLO WORLD");
  curset(0, 6);
  bufputc(one, 13, 0x2E);  // the cell writer acts on it (a string writer's CR only moves the cursor)
  EXPECT_EQ(row_text(0, 0, 80, one), "WORLD" + std::string(75, '.'));
  EXPECT_EQ(win(one).cur_col, 0);
  EXPECT_EQ(m->text(10, 0, 8), "WORLD...") << "the display does not show the broken line";
  expect_composed(one);
  curset(0, 2);
  EXPECT_EQ(bufctrl(one, 13, 0x1E), 1) << "the line break is more than a cursor move";
}

// A string's run of plain characters goes into the window in one step, but a run
// never starts with a byte the window acts on: a backspace or a key slot's letter
// before the characters moves the cursor first, as it does alone.
TEST_F(WriteTest, AControlCodeBeforeARunMovesTheCursorFirst) {
  struct Case {
    const char* name;
    KeyCode left;  // the left key slot
    const char* text;
  };
  const Case cases[] = {
      {"backspace", keycode::left, "\bXYZ"},
      {"a letter in the left slot", 'K', "KXYZ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keytable_state.key_left = c.left;
    fill_row(2, "");
    curset(2, 10);
    winputs(c.text);
    EXPECT_EQ(row_text(2, 8, 6), " XYZ  ") << "the first byte was stored instead of moving the cursor back";
    EXPECT_EQ(win().cur_col, 12);
    keytable_state = KeyTable{};
  }
}

// bufctrl's answer: 1 when more than the cursor changed (the buffer scrolled, the view
// moved to follow the cursor), else 0.
TEST_F(WriteTest, BufctrlAnswersOneExactlyWhenMoreThanTheCursorChanged) {
  const int big = winopen(3, 5, 14, 60, " big ", 0x069E, 30, 90, 3, ' ');
  ASSERT_EQ(big, 2);
  struct Case {
    const char* name;
    int row, code, answer;
  };
  const Case cases[] = {
      {"a new line inside the view", 2, 10, 0},
      {"a new line below the view", 9, 10, 1},
      {"a new line on the buffer's last row scrolls", 29, 10, 1},
      {"a carriage return inside the view", 3, 13, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    curset(c.row, 0);
    EXPECT_EQ(bufctrl(big, c.code, 0x1E), c.answer);
  }
  EXPECT_EQ(bufctrl(7, 10, 0x1E), 0) << "a window that is not open";
  // The dialog shows its whole buffer: without scrolling, a new line on its last row
  // only takes the cursor to row 0.
  win(1).flags &= static_cast<std::uint16_t>(~WIN_SCROLL);
  win(1).cur_row = 19;
  EXPECT_EQ(bufctrl(1, 10, 0x1E), 0) << "a new line to row 0 without scrolling";
  EXPECT_EQ(win(1).cur_row, 0);
}

// bufwordwrap is the cell writer's step for a Cell just stored in the wrap column: the
// word before it moves to the next row. Called with the cursor anywhere else (another
// column, a row outside the buffer) it leaves the buffer and the cursor alone.
TEST_F(WriteTest, BufwordwrapMovesTheWordOnlyFromTheWrapColumn) {
  struct Case {
    const char* name;
    int row, col;
    bool moves;
  };
  const Case cases[] = {
      {"in the wrap column", 2, 77, true}, {"one column short of it", 2, 76, false}, {"at column 0", 2, 0, false},
      {"above the buffer", -1, 77, false},  {"below the buffer", 20, 77, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fill_row(2, std::string(73, 'a') + " cdef");
    fill_row(3, "next");
    win().cur_row = static_cast<std::int16_t>(c.row);
    win().cur_col = static_cast<std::int16_t>(c.col);
    const std::vector<Cell> before = buffer();
    bufwordwrap(1, nullptr);
    if (c.moves) {
      EXPECT_EQ(row_text(2, 73), "     ") << "the word's old cells did not become spaces";
      EXPECT_EQ(row_text(3, 0, 8), "cdefnext") << "the word did not go to the next row";
      EXPECT_EQ(win().cur_row, 3);
      EXPECT_EQ(win().cur_col, 3);
    } else {
      EXPECT_EQ(buffer(), before) << "a word wrap from outside the wrap column changed the buffer";
      EXPECT_EQ(win().cur_row, c.row);
      EXPECT_EQ(win().cur_col, c.col);
    }
  }
}

TEST_F(WriteTest, CaretEscapesChooseTheAttribute) {
  struct Case {
    const char* text;
    const char* chars;
    std::vector<unsigned> attrs;
  } cases[] = {
      {"^sA^rB^nC", "ABC", {DIALOG_TEXT, DIALOG_REVERSE, DIALOG_TEXT}},
      {"^x1FA", "A", {0x1F}},
      {"^x4eAB^nC", "ABC", {0x4E, 0x4E, DIALOG_TEXT}},
      {"^x", "", {}},
      {"^xF", "", {}},
      {"^x7", "", {}},
      {"^^", "^", {DIALOG_TEXT}},
      {"^Q", "Q", {DIALOG_TEXT}},
      {"^bA^rB^bC^rD", "ABCD", {DIALOG_TEXT | 8, DIALOG_REVERSE | 8, DIALOG_REVERSE, DIALOG_TEXT}},
      {"^aA^gB^sC", "ABC", {DIALOG_EDIT, DIALOG_FIELD, DIALOG_TEXT}},
      {"^x1F^^A", "^A", {0x1F, DIALOG_TEXT}},
      {"^xzzA", "A", {DIALOG_TEXT}},  // no digits: the attribute stays, two characters used up
      {"^x 7AB", "AB", {0x7A, 0x7A}},  // the blank is skipped and "7A" read; " 7" used up
      {"A^", "A", {DIALOG_TEXT}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    curset(8, 0);
    bufclreol(1, -1);
    winputs(k.text);
    std::string chars = k.chars;
    for (std::size_t i = 0; i < chars.size(); ++i)
      EXPECT_EQ(cell(8, static_cast<int>(i)), make_cell(static_cast<unsigned char>(chars[i]), k.attrs[i])) << i;
    EXPECT_EQ(cell(8, static_cast<int>(chars.size())), make_cell(' ', DIALOG_FILL)) << "nothing more written";
    EXPECT_EQ(win().cur_col, static_cast<int>(chars.size()));
  }
}

TEST_F(WriteTest, EscapesDoNotSpanCalls) {
  curset(8, 0);
  winputs("A^");
  winputs("rB");
  EXPECT_EQ(row_text(8, 0, 3), "ArB");
  EXPECT_EQ(cell(8, 2), make_cell('B', DIALOG_TEXT));
}

// ---- Windows stacked above ----

TEST_F(WriteTest, CellUnderAWindowAboveIsStoredButNotDrawn) {
  int top = winopen(5, 10, 9, 30, nullptr, WIN_SHOWN | WIN_BORDER, 0, 0, 4, '#');
  ASSERT_EQ(top, 2);
  Cell covered = m->cell(7, 15);
  winsayinattr(1, 6, 14, "XY", 0x4E);  // buffer (6,14) shows at screen (7,15): covered
  EXPECT_EQ(cell(6, 14), make_cell('X', 0x4E));
  EXPECT_EQ(m->cell(7, 15), covered);
  EXPECT_EQ(window_state.screen_image[7 * 80 + 15], covered);
  winsayinattr(1, 12, 14, "XY", 0x4E);  // not covered
  EXPECT_EQ(m->cell(13, 15), make_cell('X', 0x4E));
  EXPECT_EQ(winexposed(1, 7, 15), 0);
  EXPECT_EQ(winexposed(1, 7, 31), 1);
  EXPECT_EQ(winexposed(2, 7, 15), 1) << "nothing lies above the top window";
  // A window that is not in the stacking list has every stacked window above it.
  EXPECT_EQ(winexposed(7, 15, 40), 0) << "the dialog at the bottom of the list covers (15, 40)";
  EXPECT_EQ(winexposed(7, 23, 40), 1) << "no window covers (23, 40)";
  winhide(top);
  EXPECT_EQ(winexposed(1, 7, 15), 1) << "a hidden window covers nothing";
  expect_composed();
}

// ---- The direct path ----

// A window shown after its cursor went below its view (hidden windows do not follow
// their cursor) stores the next cell there: the view follows it, and nothing is drawn
// at the place the cell would have had below the window.
TEST_F(WriteTest, ACellStoredBelowTheViewIsDrawnOnlyOnceTheViewFollows) {
  const int low = winopen(5, 10, 6, 30, nullptr, 0, 5, 21, 4, '#');  // unbordered, hidden
  ASSERT_EQ(low, 2);
  ASSERT_EQ(winlocate(low, 2, 3), 0);
  ASSERT_EQ(winshow(low), 0);
  const Cell below = m->cell(7, 13);
  ASSERT_EQ(bufputc(low, 'X', 0x4E), 0);
  EXPECT_EQ(win(low).view_row, 1);
  EXPECT_EQ(m->cell(6, 13), make_cell('X', 0x4E));
  EXPECT_EQ(m->cell(7, 13), below) << "the cell was drawn below the window";
  expect_composed(low);
}

// The same on every side of the view: a cell stored above, below, left or right of it
// (the view set or the cursor moved while the window was hidden, and the window shown
// while another is current) shows only once the view has followed it (the cursor
// moved on past it then: one column left of the view, it stays out of view); nothing is drawn outside the window, whose rectangle alone
// changes on the display.
TEST_F(WriteTest, ACellStoredOutsideTheViewIsDrawnOnlyInsideTheWindow) {
  const struct {
    const char* side;
    int cur_row, cur_col, view_row, view_col;
  } cases[] = {{"below", 3, 3, 0, 0},        {"one row below", 2, 3, 0, 0}, {"above", 0, 3, 3, 0},
               {"one row above", 2, 3, 3, 0}, {"right", 1, 40, 0, 0},        {"one column right", 1, 21, 0, 0},
               {"left", 1, 2, 0, 28},         {"one column left", 1, 27, 0, 28}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.side);
    const int low = winopen(5, 10, 6, 30, nullptr, 0, 5, 60, 4, '#');  // unbordered, hidden, 2 x 21 of 5 x 60
    ASSERT_GT(low, 1);
    ASSERT_EQ(winselect(1), low);  // the dialog current again: showing low moves no view of its
    ASSERT_EQ(winlocate(low, c.cur_row, c.cur_col), 0);
    win(low).view_row = static_cast<std::int16_t>(c.view_row);
    win(low).view_col = static_cast<std::int16_t>(c.view_col);
    ASSERT_EQ(winshow(low), 0);
    const std::vector<Cell> before = video();
    ASSERT_EQ(bufputc(low, 'X', 0x4E), 0);
    const Window& w = win(low);
    const int vr = c.cur_row - w.view_row, vc = c.cur_col - w.view_col;
    if (vr >= 0 && vr < 2 && vc >= 0 && vc < 21) {
      EXPECT_EQ(m->cell(5 + vr, 10 + vc), make_cell('X', 0x4E));
    }
    const std::vector<Cell> after = video();
    for (std::size_t i = 0; i < after.size(); ++i) {
      const int r = static_cast<int>(i / 80), col = static_cast<int>(i % 80);
      if (r >= 5 && r <= 6 && col >= 10 && col <= 30) continue;
      EXPECT_EQ(after[i], before[i]) << "drawn outside the window at row " << r << ", column " << col;
    }
    expect_composed(low);
    winclose(low);
  }
}

// A window opened on the tall screen lies past the last row once the mode is set back
// to 25 rows of 40 columns: text still goes into its buffer, and nothing of it reaches
// video memory past the screen (which a program may read), run or single cell.
TEST_F(WriteTest, TextIntoAWindowBelowTheScreensLastRowStaysInItsBuffer) {
  ASSERT_GE(scrmode(70, 5), 0);  // the tall text mode
  ASSERT_EQ(screen_state.rows, 50);
  const int low = winopen(30, 10, 40, 30, nullptr, WIN_SHOWN, 0, 0, 1, ' ');
  ASSERT_GT(low, 0);
  ASSERT_GE(scrmode(1, 5), 0);
  ASSERT_EQ(screen_state.rows, 25);
  ASSERT_EQ(screen_state.columns, 40);
  auto video_at = [](int row, int col) {
    Cell c = 0;
    farpeek(0xB800, static_cast<std::uint32_t>((row * 40 + col) * 2), &c, 2);
    return c;
  };
  std::vector<Cell> before;
  for (int col = 10; col < 14; ++col) before.push_back(video_at(30, col));
  winputs("XYZ");
  winputs("Q");
  EXPECT_EQ(row_text(0, 0, 4, low), "XYZQ");
  for (int col = 10; col < 14; ++col) EXPECT_EQ(video_at(30, col), before[col - 10]) << col;
}

// A window reaching past the screen's last column after a mode change to 40 columns:
// text shows up to the last column, and the cell past it goes nowhere (not into the
// next row's first cell, which follows it in video memory).
TEST_F(WriteTest, TextIntoAWindowPastTheScreensLastColumnStopsThere) {
  const int wide = winopen(2, 20, 10, 60, nullptr, WIN_SHOWN | WIN_BORDER | WIN_CURSOR, 0, 0, 1, ' ');
  ASSERT_GT(wide, 0);
  ASSERT_GE(scrmode(1, 5), 0);
  ASSERT_EQ(screen_state.columns, 40);
  const std::vector<Cell> before = video();
  winputs("ABCDEFGHIJKLMNOPQRST");  // interior columns 21 to 40 of screen row 3
  EXPECT_EQ(row_text(0, 0, 20, wide), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(m->text(3, 21, 19), "ABCDEFGHIJKLMNOPQRS");
  const std::vector<Cell> after = video();
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (i / 40 == 3 && i % 40 >= 21) continue;
    EXPECT_EQ(after[i], before[i]) << "video memory changed at row " << i / 40 << ", column " << i % 40;
  }
}

TEST_F(WriteTest, WithNoWindowOpenTextGoesStraightToTheScreen) {
  winclose(1);
  ASSERT_EQ(window_state.open_count, 0);
  struct Case {
    int row, col;
    int end_row, end_col;
    int b_row, b_col;  // where the second character lands
  } cases[] = {{3, 78, 4, 0, 3, 79}, {3, 79, 4, 1, 4, 0}, {24, 79, 0, 1, 0, 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.row << "," << k.col);
    curset(k.row, k.col);
    winputs("ab");
    EXPECT_EQ(m->cell(k.b_row, k.b_col), make_cell('b', 0x07));
    EXPECT_EQ(display_state.cursor_row, k.end_row);
    EXPECT_EQ(display_state.cursor_col, k.end_col);
    EXPECT_EQ(m->cursor().row, k.end_row);
    EXPECT_EQ(m->cursor().col, k.end_col);
  }
  curset(24, 5);
  winputs("x\ny");  // LF on the last screen row: a cell, then back to the margin column
  EXPECT_EQ(m->cell(24, 6), make_cell(0x0A, 0x07));
  EXPECT_EQ(m->cell(24, 0), make_cell('y', 0x07));
  curset(2, 0);
  winputs("^x4Fz");
  EXPECT_EQ(m->cell(2, 0), make_cell('z', 0x4F));
}

TEST_F(WriteTest, DirectModeWritesToTheScreenWhileTheWindowStays) {
  screen_state.direct_mode = 1;
  std::vector<Cell> before = buffer();
  curset(23, 0);
  winputs("done");
  EXPECT_EQ(m->text(23, 0, 4), "done");
  EXPECT_EQ(m->cell(23, 0), make_cell('d', DIALOG_TEXT)) << "the attribute is still the open window's";
  EXPECT_EQ(buffer(), before);
  // The block echo too, its runs along a row included.
  const unsigned char block[] = "block of text";
  curset(22, 0);
  winputbytes(block, sizeof block - 1);
  EXPECT_EQ(m->text(22, 0, 13), "block of text");
  EXPECT_EQ(buffer(), before);
}

// ---- Insert mode and margins ----

TEST_F(WriteTest, InsertModePushesTheRestOfTheBufferOn) {
  win().flags |= WIN_INSERT;
  fill_row(2, "helo");
  fill_row(3, "next");
  curset(2, 3);
  winputs("l");
  EXPECT_EQ(row_text(2, 0, 6), "hello ");
  EXPECT_EQ(row_text(3, 0, 5), " next") << "the whole rest of the buffer moves on";
  EXPECT_EQ(win().cur_col, 4);
  expect_composed();
  // The last cell of the buffer is what falls off the end.
  win().cells[20 * 78 - 1] = make_cell('!', DIALOG_TEXT);
  win().cells[20 * 78 - 2] = make_cell('?', DIALOG_TEXT);
  curset(19, 0);
  winputs("i");
  EXPECT_EQ(cell(19, 77), make_cell('?', DIALOG_TEXT));
}

TEST_F(WriteTest, InsertModeCarriageReturnBreaksTheLine) {
  win().flags |= WIN_INSERT;
  fill_row(2, "first second");
  fill_row(3, "third");
  curset(2, 6);
  winputsattr("\r", 0x1E);
  EXPECT_EQ(row_text(2, 0, 8), "first   ");
  EXPECT_EQ(cell(2, 6), make_cell(' ', DIALOG_FILL));
  EXPECT_EQ(row_text(3, 0, 8), "second  ");
  EXPECT_EQ(row_text(4, 0, 5), "third");
  EXPECT_EQ(win().cur_row, 3);
  EXPECT_EQ(win().cur_col, 0);
  EXPECT_EQ(window_state.refresh_suspended, 0);
  expect_composed();

  // On the last row the buffer scrolls to make room.
  fill_row(19, "last line");
  curset(19, 4);
  winputsattr("\r", 0x1E);
  EXPECT_EQ(row_text(18, 0, 6), "last  ");
  EXPECT_EQ(row_text(19, 0, 6), " line ");
  EXPECT_EQ(win().cur_row, 19);
  // A suspension the caller set outlasts the break.
  window_state.refresh_suspended = 1;
  curset(5, 2);
  winputsattr("\r", 0x1E);
  EXPECT_EQ(window_state.refresh_suspended, 1);
  EXPECT_EQ(win().cur_row, 6);
  window_state.refresh_suspended = 0;
}

// A word wrap between margins in a one-row scrolling window: the scroll takes the row
// away, the word comes back alone at the left margin and the cursor goes on after it.
TEST_F(WriteTest, MarginWordWrapInAOneRowWindowGoesOnAfterTheWord) {
  const int one = winopen(10, 0, 10, 79, nullptr, WIN_SHOWN | WIN_CONTROL | WIN_WRAP | WIN_SCROLL | WIN_MARGINS, 0, 0,
                          2, '.');
  ASSERT_EQ(one, 2);
  win(one).margin_left = 5;
  win(one).margin_right = 30;
  curset(0, 5);
  winputs(("HELLO " + std::string(20, 'W') + "Z").c_str());
  EXPECT_EQ(row_text(0, 0, 27, one), "....." + std::string(20, 'W') + "Z.") << "the word did not come back at the margin";
  EXPECT_EQ(win(one).cur_row, 0);
  EXPECT_EQ(win(one).cur_col, 26) << "the cursor did not go on after the word";
}

TEST_F(WriteTest, MarginsBoundTheCursorAndWordWrap) {
  Window& w = win();
  w.flags |= WIN_MARGINS;
  w.margin_left = 10;
  w.margin_right = 29;
  fill_row(3, std::string(78, '.'));
  curset(2, 0);  // left of the margin: the first cell goes to the left margin
  winputs("alpha beta gamma delta");
  EXPECT_EQ(row_text(2, 0, 10), std::string(10, ' '));
  EXPECT_EQ(row_text(2, 10, 20), "alpha beta gamma    ");
  EXPECT_EQ(row_text(3, 0, 20), "..........delta.....") << "the word lands at the left margin";
  EXPECT_EQ(row_text(3, 30, 5), ".....");
  EXPECT_EQ(w.cur_row, 3);
  EXPECT_EQ(w.cur_col, 15);
  winputsattr("\rX", 0x1E);
  EXPECT_EQ(cell(4, 10), make_cell('X', 0x1E)) << "CR returns to the left margin";
  // A run without a space breaks at the right margin.
  curset(6, 10);
  winputs(std::string(21, 'r').c_str());
  EXPECT_EQ(row_text(6, 10, 20), std::string(20, 'r'));
  EXPECT_EQ(row_text(7, 10, 2), "r ");
  EXPECT_EQ(row_text(6, 30, 5), "     ");
}

TEST_F(WriteTest, CellShiftMovesOverlappingRuns) {
  Cell cells[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  cellshift(cells, 2, 5);
  EXPECT_EQ(std::vector<Cell>(cells, cells + 8), (std::vector<Cell>{1, 2, 1, 2, 3, 4, 5, 8}));
  cellshift(cells + 2, -2, 3);
  EXPECT_EQ(std::vector<Cell>(cells, cells + 8), (std::vector<Cell>{1, 2, 3, 2, 3, 4, 5, 8}));
  cellshift(cells, 3, 0);
  EXPECT_EQ(cells[3], 2);
}

}  // namespace
}  // namespace casement::testing
