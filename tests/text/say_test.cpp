// Positioned output, painting, clearing to the end of a line, strblank and the queries.
#include <cstring>
#include <string>

#include "text_fixture.h"

namespace casement::testing {
namespace {

using SayTest = TextTest;

// Three coordinate pairs are checked against each other. The border takes screen row 0 and column
// 0, so interior position (1, 1) shows at screen (2, 2). The 39 characters move the window cursor
// from column 1 to 40, the layer cursor holds the same interior position, and the hardware cursor
// stands one further, at (2, 41).
TEST_F(SayTest, ConverterPromptLandsInTheInteriorInTheTextAttribute) {
  winsay(1, 1, "Enter full name and path of input file:", -1);
  EXPECT_EQ(m->text(2, 2, 39), "Enter full name and path of input file:");
  EXPECT_EQ(m->cell(2, 2), make_cell('E', DIALOG_TEXT));
  EXPECT_EQ(win().cur_row, 1);
  EXPECT_EQ(win().cur_col, 40);
  EXPECT_EQ(display_state.cursor_row, 1);
  EXPECT_EQ(display_state.cursor_col, 40);
  EXPECT_EQ(m->cursor().row, 2);
  EXPECT_EQ(m->cursor().col, 41);
  EXPECT_EQ(text_state.cursor_update, 1);
  expect_composed();
}

// A column past the edge carries into the rows below: with 78 columns, (1, 80) becomes (2, 2).
TEST_F(SayTest, PositionPastTheBufferStartsAtTheWrappedPosition) {
  winsay(1, 80, "X", -1);
  EXPECT_EQ(cell(2, 2), make_cell('X', DIALOG_TEXT));
  winsay(21, 3, "Y", -1);  // row 21 of 20 is row 1
  EXPECT_EQ(cell(1, 3), make_cell('Y', DIALOG_TEXT));
}

// The two calls agree on -1, which selects the window's text attribute, but part on other negative
// values: winsay keeps the low byte, so -2 becomes 0xFE, while winsayinattr gives the text
// attribute for -2 as well.
TEST_F(SayTest, AttributeArgumentsOfWinsayAndWinsayinattr) {
  struct Case {
    bool in;  // winsayinattr rather than winsay
    int attr;
    unsigned expected;
  } cases[] = {
      {false, 0x4E, 0x4E}, {false, -1, DIALOG_TEXT}, {false, -2, 0xFE},
      {true, 0x4E, 0x4E},  {true, -1, DIALOG_TEXT},  {true, -2, DIALOG_TEXT},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.in << " " << k.attr);
    if (k.in) {
      winsayinattr(1, 5, 5, "a", k.attr);
    } else {
      winsay(5, 5, "a", k.attr);
    }
    EXPECT_EQ(cell(5, 5), make_cell('a', k.expected));
  }
  winsaydef(6, 0, "b");
  EXPECT_EQ(cell(6, 0), make_cell('b', DIALOG_TEXT));
}

// Writing three characters at (9, 4) leaves the window's own cursor at column 7, while the layer
// cursor stays at the (2, 2) set beforehand. A caller that goes on writing at the layer cursor is
// therefore not disturbed.
TEST_F(SayTest, WinsayinMovesOnlyTheWindowCursor) {
  curset(2, 2);
  text_state.cursor_update = 0;  // string writers always leave it at 1
  winsayin(1, 9, 4, "abc");
  EXPECT_EQ(row_text(9, 4, 3), "abc");
  EXPECT_EQ(win().cur_row, 9);
  EXPECT_EQ(win().cur_col, 7);
  EXPECT_EQ(display_state.cursor_row, 2);
  EXPECT_EQ(display_state.cursor_col, 2);
  EXPECT_EQ(text_state.cursor_update, 1);
}

TEST_F(SayTest, WinlocateSetsTheCursor) {
  EXPECT_EQ(winlocate(1, 4, 6), 0);
  EXPECT_EQ(win().cur_row, 4);
  EXPECT_EQ(win().cur_col, 6);
  EXPECT_EQ(display_state.cursor_row, 4);
  EXPECT_EQ(m->cursor().row, 5);
  EXPECT_EQ(m->cursor().col, 7);
  // Window 2 was not opened and 60 is above the last window number, 50; both are refused with the
  // same code.
  EXPECT_EQ(winlocate(2, 1, 1), -1);
  EXPECT_EQ(winlocate(60, 1, 1), -1);
}

TEST_F(SayTest, WinpaintChangesOnlyTheAttributesOfTheRun) {
  winsay(3, 8, "abcdefghijkl", -1);
  winlocate(1, 3, 10);
  // The copy is taken after the text is written, so the loop can compare characters and attributes
  // cell by cell and catch a change on either side of the run.
  std::vector<Cell> before = buffer();
  EXPECT_EQ(winpaint(1, 0x4F, 5), 0);
  for (int c = 0; c < DIALOG_COLS; ++c) {
    unsigned attr = (c >= 10 && c <= 14) ? 0x4F : cell_attr(before[3 * 78 + c]);
    EXPECT_EQ(cell(3, c), make_cell(cell_char(before[3 * 78 + c]), attr)) << c;
  }
  // The text began at column 8, so the run from column 10 covers "cdefg", interior columns 10 to
  // 14. On the screen these are columns 11 to 15, and the h at column 16 keeps its attribute.
  EXPECT_EQ(m->text(4, 11, 5), "cdefg");
  EXPECT_EQ(m->cell(4, 11), make_cell('c', 0x4F));
  EXPECT_EQ(m->cell(4, 16), make_cell('h', DIALOG_TEXT));
  EXPECT_EQ(win().cur_col, 10);
  expect_composed();
}

// A run is counted through the buffer, not the row: four cells from (2, 76) cover columns 76 and
// 77, then columns 0 and 1 of row 3.
TEST_F(SayTest, WinpaintIntoFollowingRowsAndPastTheEnd) {
  winlocate(1, 2, 76);
  EXPECT_EQ(winpaint(1, 0x4F, 4), 0);
  EXPECT_EQ(cell_attr(cell(2, 77)), 0x4F);
  EXPECT_EQ(cell_attr(cell(3, 1)), 0x4F);
  EXPECT_EQ(cell_attr(cell(3, 2)), DIALOG_FILL);

  winlocate(1, 19, 70);
  std::vector<Cell> before = buffer();
  // From column 70 of the last row there are 78 - 70 = 8 cells left. Nine are refused as a whole,
  // not cut short, which the comparison with the earlier copy of the buffer shows.
  EXPECT_EQ(winpaint(1, 0x4F, 9), -1) << "one cell past the end of the buffer";
  EXPECT_EQ(winpaint(1, 0x4F, -1), -1);
  EXPECT_EQ(winpaint(1, 0x4F, 0), 0) << "a run of no cells inside the buffer paints nothing and succeeds";
  EXPECT_EQ(buffer(), before);
  EXPECT_EQ(winpaint(1, 0x4F, 8), 0) << "up to the last cell";
  EXPECT_EQ(cell_attr(cell(19, 77)), 0x4F);
  EXPECT_EQ(winpaint(3, 0x4F, 1), -1);
}

// winpaint brings only the cursor's row of what it painted to the display, up to the
// interior's right edge: the rows it ran on into change in the screen image alone (a
// later flush shows them), and nothing at all reaches the display while refresh is
// suspended. A row that ends at the screen's last cell is shown whole.
TEST_F(SayTest, WinpaintShowsOnlyTheCursorsRowOfWhatItPainted) {
  auto attr_at = [this](int r, int c) { return cell_attr(m->cell(r, c)); };
  auto image_attr_at = [](int r, int c) { return cell_attr(window_state.screen_image[r * 80 + c]); };
  // Kept before painting: the run ends its first row at screen column 78, and this border cell is
  // the next one on the display.
  const Cell border = m->cell(3, 79);
  winlocate(1, 2, 76);  // screen row 3, column 77
  ASSERT_EQ(winpaint(1, 0x4F, 4), 0);
  EXPECT_EQ(attr_at(3, 77), 0x4Fu);
  EXPECT_EQ(attr_at(3, 78), 0x4Fu);
  EXPECT_EQ(m->cell(3, 79), border) << "painted over the border";
  EXPECT_EQ(image_attr_at(4, 1), 0x4Fu);
  EXPECT_EQ(attr_at(4, 1), DIALOG_FILL) << "the next row reached the display";
  EXPECT_EQ(attr_at(4, 2), DIALOG_FILL);

  winlocate(1, 5, 10);
  window_state.refresh_suspended = 1;
  ASSERT_EQ(winpaint(1, 0x4E, 3), 0);
  window_state.refresh_suspended = 0;
  // The screen image is updated even while refresh is suspended; what lags is the display. The
  // checks come after the flag is cleared, which shows that clearing it does not by itself bring
  // the display up to date.
  EXPECT_EQ(image_attr_at(6, 11), 0x4Eu);
  EXPECT_EQ(attr_at(6, 11), DIALOG_TEXT) << "shown while refresh was suspended";

  // Without a border the interior starts at screen column 70, so column 5 is screen column 75 and
  // five cells end exactly at column 79.
  const int corner = winopen(24, 70, 24, 79, nullptr, WIN_SHOWN, 0, 0, 1, ' ');  // the screen's last cells
  ASSERT_GT(corner, 1);
  winlocate(corner, 0, 5);
  ASSERT_EQ(winpaint(corner, 0x4F, 5), 0);
  for (int c = 75; c < 80; ++c) EXPECT_EQ(attr_at(24, c), 0x4Fu) << "column " << c;
}

TEST_F(SayTest, BufclreolClearsToTheEndOfTheLine) {
  struct Case {
    int col, attr;
    unsigned expected;
  } cases[] = {{0, -1, DIALOG_FILL}, {77, -1, DIALOG_FILL}, {30, 0x47, 0x47}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.col);
    fill_row(4, std::string(78, 'x'), 0x07);
    // A fill character other than a space tells cleared cells from blank ones. It stays set on the
    // window, so the checks after the loop expect dots too.
    win().fill_char = '.';
    winlocate(1, 4, k.col);
    bufclreol(1, k.attr);
    for (int c = 0; c < DIALOG_COLS; ++c)
      EXPECT_EQ(cell(4, c), c < k.col ? make_cell('x', 0x07) : make_cell('.', k.expected)) << c;
    EXPECT_EQ(win().cur_col, k.col);
    expect_composed();
  }
  winlocate(1, 5, 3);
  fill_row(5, "abcdef");
  winclreol();
  EXPECT_EQ(row_text(5, 0, 5), "abc..");
  winclreolattr(0x4E);
  EXPECT_EQ(cell(5, 3), make_cell('.', 0x4E));
  // A cursor on a row of the buffer but in a column outside it clears nothing.
  for (int col : {-1, DIALOG_COLS, DIALOG_COLS + 5}) {
    fill_row(3, std::string(78, 'a'), 0x07);
    fill_row(4, std::string(78, 'b'), 0x07);
    fill_row(5, std::string(78, 'c'), 0x07);
    const std::vector<Cell> before = buffer();
    // The cursor is stored straight into the record so that bufclreol meets the bad column as it
    // is. Taken as a plain offset, column 78 of row 4 would be the first cell of row 5, hence the
    // filled rows on either side.
    win().cur_row = 4;
    win().cur_col = static_cast<std::int16_t>(col);
    bufclreol(1, -1);
    EXPECT_TRUE(buffer() == before) << "a cursor at row 4, column " << col << " cleared cells";
  }
}

TEST_F(SayTest, ClearToTheEndOfALineOnTheDirectPath) {
  // With the dialog closed no window is current, so clearing acts on the screen itself: from
  // column 75 it takes the five cells up to column 79 and must not run on into row 11.
  winclose(1);
  for (int c = 0; c < 80; ++c) {
    Cell x = make_cell('x', 0x07);
    scrput(10, c, &x, 1);
  }
  curset(10, 75);
  winclreolattr(0x4E);
  EXPECT_EQ(m->text(10, 70, 10), "xxxxx     ");
  EXPECT_EQ(m->cell(10, 79), make_cell(' ', 0x4E));
  EXPECT_EQ(m->cell(11, 0), make_cell(' ', 0x07));
  curset(10, 0);
  winclreol();
  EXPECT_EQ(m->cell(10, 0), make_cell(' ', 0x07));
}

TEST_F(SayTest, StrblankLeavesSpacesAndANul) {
  struct Case {
    int n;
    int spaces;  // -1: nothing written
  } cases[] = {{1, 0}, {42, 41}, {0, -1}, {-5, -1}};
  // The count includes the closing NUL: 42 gives 41 spaces and a NUL in byte 41, and 1 gives an
  // empty string. Zero and negative counts leave the buffer untouched.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.n);
    char buf[50];
    std::memset(buf, '#', sizeof buf);
    strblank(buf, k.n);
    if (k.spaces < 0) {
      EXPECT_EQ(std::string(buf, 50), std::string(50, '#'));
    } else {
      EXPECT_EQ(std::string(buf), std::string(static_cast<std::size_t>(k.spaces), ' '));
      EXPECT_EQ(buf[k.n], '#') << "nothing past byte n - 1";
    }
  }
  // A null pointer must be accepted and ignored; the test passes if the call returns.
  strblank(nullptr, 4);
}

TEST_F(SayTest, QueriesOfAnOpenWindow) {
  std::int16_t a = 0, b = 0, c = 0, d = 0;
  EXPECT_EQ(winrecord(1), &win());
  EXPECT_EQ(winrows(1), 20);
  EXPECT_EQ(wincols(1), 78);
  EXPECT_EQ(winframe(1, &a, &b, &c, &d), 0);
  EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{0, 0, 21, 79}));
  EXPECT_EQ(winbufsize(1, &a, &b), 0);
  EXPECT_EQ((std::vector<int>{a, b}), (std::vector<int>{20, 78}));
  winlocate(1, 7, 9);
  EXPECT_EQ(wincurget(1, &a, &b), 0);
  EXPECT_EQ((std::vector<int>{a, b}), (std::vector<int>{7, 9}));
  EXPECT_EQ(winview(1, &a, &b), 0);
  EXPECT_EQ((std::vector<int>{a, b}), (std::vector<int>{0, 0}));
  EXPECT_EQ(winbuffer(1), win().cells);

  std::uint16_t flags = 0;
  EXPECT_EQ(winflags(1, &flags, WIN_GET), 0);
  EXPECT_EQ(flags, 0x029F);
  flags = 0x0290;  // WIN_OPEN dropped by the caller: the layer keeps it
  EXPECT_EQ(winflags(1, &flags, WIN_SET), 0);
  EXPECT_EQ(win().flags, 0x0291);

  std::uint16_t v[6] = {};
  // The pointers stand for border, fill, text, edit, field and title. Reading all six first lets
  // the later WIN_SET change the text attribute while writing the other five back as they were.
  EXPECT_EQ(winattrs(1, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], WIN_GET), 0);
  EXPECT_EQ(v[2], DIALOG_TEXT);
  EXPECT_EQ(v[3], DIALOG_EDIT);
  EXPECT_EQ(v[4], DIALOG_FIELD);
  v[2] = 0x4E;
  EXPECT_EQ(winattrs(1, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], WIN_SET), 0);
  EXPECT_EQ(win().text_attr, 0x4E);
}

// A window whose every property differs from the others, so that a query that reports
// one field for another, or leaves one out, shows.
TEST_F(SayTest, QueriesTellEachPropertyApart) {
  // The buffer of 40 by 61 is larger than the interior, which is 7 - 2 = 5 rows by 26 - 2 = 24
  // columns, so interior size and buffer size cannot be confused and the view has room to move.
  const int n = winopen(3, 5, 9, 30, nullptr, WIN_BORDER | WIN_SHOWN | WIN_CURSOR, 40, 61, 2, ' ');
  ASSERT_EQ(n, 2);
  // No property queried here can be -7, so an out value still at -7 was not written.
  std::int16_t a = -7, b = -7, c = -7, d = -7;
  EXPECT_EQ(winframe(n, &a, &b, &c, &d), 0);
  EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{3, 5, 9, 30})) << "top, left, bottom, right";
  EXPECT_EQ(winrows(n), 5);
  EXPECT_EQ(wincols(n), 24);
  EXPECT_EQ(winbufsize(n, &a, &b), 0);
  EXPECT_EQ((std::vector<int>{a, b}), (std::vector<int>{40, 61})) << "buffer rows, columns";
  // Any out pointer may be left out; the others are still written.
  a = b = c = d = -7;
  EXPECT_EQ(winframe(n, nullptr, &b, nullptr, &d), 0);
  EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{-7, 5, -7, 30}));
  EXPECT_EQ(winbufsize(n, nullptr, &b), 0);
  EXPECT_EQ(b, 61);

  // The cursor far into the buffer: the view follows it, off both of its starts.
  EXPECT_EQ(winlocate(n, 33, 52), 0);
  EXPECT_EQ(wincurget(n, &a, &b), 0);
  EXPECT_EQ((std::vector<int>{a, b}), (std::vector<int>{33, 52})) << "cursor row, column";
  EXPECT_EQ(winview(n, &a, &b), 0);
  EXPECT_EQ((std::vector<int>{a, b}), (std::vector<int>{win(n).view_row, win(n).view_col}));
  // To show (33, 52) in 5 rows by 24 columns, the view must start between rows 29 and 33 and
  // between columns 29 and 52.
  EXPECT_TRUE(a <= 33 && 33 < a + 5 && b <= 52 && 52 < b + 24) << "view " << a << "," << b << " shows the cursor";
  EXPECT_GT(a, 0);
  // Equal starts would hide an exchange of the two out values, so the chosen cursor position has
  // to give different ones.
  EXPECT_NE(a, b);

  // The six attributes, set and read back each apart; a null pointer leaves its own.
  std::uint16_t set[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
  EXPECT_EQ(winattrs(n, &set[0], &set[1], &set[2], &set[3], &set[4], &set[5], WIN_SET), 0);
  EXPECT_EQ((std::vector<int>{win(n).border_attr, win(n).fill_attr, win(n).text_attr, win(n).edit_attr,
                              win(n).field_attr, win(n).title_attr}),
            (std::vector<int>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66}))
      << "border, fill, text, edit, field, title as set";
  std::uint16_t other = 0x77;
  // A single pointer is passed, so the title goes from 0x66 to 0x77 and the other five must read
  // back as set before.
  EXPECT_EQ(winattrs(n, nullptr, nullptr, nullptr, nullptr, nullptr, &other, WIN_SET), 0);
  std::uint16_t got[6] = {};
  EXPECT_EQ(winattrs(n, &got[0], &got[1], &got[2], &got[3], &got[4], &got[5], WIN_GET), 0);
  EXPECT_EQ((std::vector<int>(got, got + 6)), (std::vector<int>{0x11, 0x22, 0x33, 0x44, 0x55, 0x77}))
      << "border, fill, text, edit, field, title as read";
  std::uint16_t flags = 0;
  EXPECT_EQ(winflags(n, nullptr, WIN_GET), -2) << "no place to read the flags into";
  EXPECT_EQ(winflags(n, &flags, WIN_GET), 0);
  EXPECT_EQ(flags, WIN_OPEN | WIN_BORDER | WIN_SHOWN | WIN_CURSOR);
}

TEST_F(SayTest, QueriesOfWindowsThatAreNotOpen) {
  std::int16_t a = 0, b = 0;
  std::uint16_t f = 0;
  std::uint16_t v[6] = {};
  // The numbers cover a negative one, zero, one within the table that is not open, and 51, just
  // past the last.
  for (int n : {-1, 0, 2, 51}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(winrecord(n), nullptr);
    EXPECT_EQ(winbuffer(n), nullptr);
    EXPECT_EQ(winrows(n), -1);
    EXPECT_EQ(wincols(n), -1);
    EXPECT_EQ(winframe(n, &a, &b, &a, &b), -1);
    EXPECT_EQ(winbufsize(n, &a, &b), -1);
    EXPECT_EQ(winview(n, &a, &b), -1);
    EXPECT_EQ(wincurget(n, &a, &b), -1);
    // The two codes are exchanged between winflags and winattrs.
    EXPECT_EQ(winflags(n, &f, WIN_GET), -1);
    EXPECT_EQ(winattrs(n, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], WIN_GET), -2);
  }
  // For an unknown operation on an open window the codes are again the other way round: -2 from
  // winflags and -1 from winattrs. A caller cannot share one error check between them.
  EXPECT_EQ(winflags(1, &f, 3), -2);
  EXPECT_EQ(winattrs(1, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], 6), -1);
}

}  // namespace
}  // namespace casement::testing
