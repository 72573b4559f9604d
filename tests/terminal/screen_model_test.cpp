// The terminal model on its own: the replay of a recording shows what it makes of the
// bytes, and the render tests judge the renderer by it, so each sequence it knows must
// leave the cells and the cursor where an xterm leaves them.
#include <gtest/gtest.h>

#include <string>

#include "casement/pc.h"
#include "casement/testing.h"
#include "terminal_model.h"

namespace casement::term::testing {
namespace {

// The rows of the model joined by '/', each without its trailing blanks.
std::string rows_of(const TerminalModel& model, int rows, int columns) {
  // A glyph is added as a string, so a cell holding a three-byte UTF-8 character still counts as
  // one column here. Colours are not part of the result; the tests that care about them compare
  // whole cells.
  std::string out;
  for (int r = 0; r < rows; ++r) {
    std::string row;
    for (int c = 0; c < columns; ++c) row += model.at(r, c).glyph;
    // On a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
    // erased. An empty screen of four rows therefore reads "///".
    row.erase(row.find_last_not_of(' ') + 1);
    out += (r > 0 ? "/" : "") + row;
  }
  return out;
}

// Each case gets a fresh model, so neither a scroll region nor a cursor position carries over from
// one case to the next.
TEST(TerminalModelTest, EachSequenceLeavesTheCellsAndTheCursorAsAnXtermDoes) {
  constexpr int ROWS = 4, COLS = 6;
  struct Case {
    const char* what;
    const char* bytes;
    const char* rows;
    // Counted from 0, while the sequences count from 1: "\x1b[2;5Hx" writes at row 1, column 4 and
    // leaves the cursor at column 5. After a write in the last column, col is COLS itself, one
    // past the last cell.
    int row, col;
  };
  // To trace one: "\x1b[2;3r" makes rows 2 and 3 the region and "\x1b[3;1H" goes to its last row.
  // The line feed then moves c up over b and blanks row 3, while a and d stay: "a/c//d", cursor at
  // 2, 0.
  const Case cases[] = {
      {"text", "ab", "ab///", 0, 2},
      {"position", "\x1b[2;5Hx", "/    x//", 1, 5},
      {"position, row left out", "\x1b[;3Hx", "  x///", 0, 3},
      {"position, column left out", "\x1b[3Hx", "//x/", 2, 1},
      {"position, both left out", "zz\x1b[Hx", "xz///", 0, 1},
      {"position, zeros count as ones", "\x1b[0;0Hx", "x///", 0, 1},
      {"position past the screen is held at its edge", "\x1b[9;9Hx", "///     x", 3, 6},
      {"the last column is written over", "abcdefgh", "abcdeh///", 0, 6},
      {"return and line feed", "ab\r\ncd\rX", "ab/Xd//", 1, 1},
      {"a line feed on the last row scrolls", "a\r\nb\r\nc\r\nd\r\ne", "b/c/d/e", 3, 1},
      {"scroll up", "a\r\nb\r\nc\x1b[S", "b/c//", 2, 1},
      {"scroll up by two", "a\r\nb\r\nc\x1b[2S", "c///", 2, 1},
      {"a region homes the cursor", "ab\x1b[2;3rx", "xb///", 0, 1},
      {"a line feed scrolls only the region", "a\r\nb\r\nc\r\nd\x1b[2;3r\x1b[3;1H\n", "a/c//d", 2, 0},
      {"a region's bottom left out is the last row", "a\r\nb\r\nc\r\nd\x1b[2r\x1b[2S", "a/d//", 0, 0},
      {"a region's top left out is the first row", "a\r\nb\r\nc\r\nd\x1b[;2r\x1b[S", "b//c/d", 0, 0},
      {"lines deleted at the cursor", "a\r\nb\r\nc\r\nd\x1b[2;1H\x1b[M", "a/c/d/", 1, 0},
      {"lines inserted at the cursor", "a\r\nb\r\nc\r\nd\x1b[2;1H\x1b[2L", "a///b", 1, 0},
      {"a line deleted sends the cursor to the row's start", "ab\r\ncd\x1b[1;2H\x1b[Mx", "xd///", 0, 1},
      {"a line inserted sends the cursor to the row's start", "ab\x1b[1;2H\x1b[Lx", "x/ab//", 0, 1},
      {"lines deleted within the region", "a\r\nb\r\nc\r\nd\x1b[1;3r\x1b[2;1H\x1b[M", "a/c//d", 1, 0},
      {"lines outside the region stay", "a\r\nb\r\nc\r\nd\x1b[1;2r\x1b[4;1H\x1b[M", "a/b/c/d", 3, 0},
      {"lines above the region stay", "a\r\nb\r\nc\r\nd\x1b[2;3r\x1b[1;1H\x1b[M", "a/b/c/d", 0, 0},
      {"a line feed on the last row below the region stays", "a\r\nb\r\nc\r\nd\x1b[1;2r\x1b[4;1H\nx", "a/b/c/x", 3, 1},
      {"clear", "ab\r\ncd\x1b[2J", "///", 1, 2},
      {"a UTF-8 character is one cell", "\xe2\x94\x80x", "\xe2\x94\x80x///", 0, 2},
      {"a bell and a character set draw nothing", "\a\x1b(0a\x1b(Bb", "ab///", 0, 2},
      {"a character set at the end of the bytes is whole", "a\x1b(B", "a///", 0, 1},
      {"erase to the end of the row", "abcd\r\nef\x1b[1;2H\x1b[K", "a/ef//", 0, 1},
      {"erase to the end of the row, its 0 given", "abcd\x1b[1;3H\x1b[0K", "ab///", 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalModel model(ROWS, COLS, false);
    model.feed(c.bytes);
    EXPECT_EQ(rows_of(model, ROWS, COLS), c.rows) << shown(c.bytes);
    EXPECT_EQ(model.row(), c.row);
    EXPECT_EQ(model.col(), c.col);
    // Without this, a sequence the model merely skipped would pass wherever skipping it leaves the
    // same screen, as with the character sets.
    EXPECT_EQ(model.unknown(), "");
    EXPECT_FALSE(model.cut());
  }
}

TEST(TerminalModelTest, ColoursStayUntilResetAndErasedCellsTakeTheBackgroundOnlyWithBce) {
  for (bool bce : {false, true}) {
    SCOPED_TRACE(bce);
    TerminalModel model(2, 4, bce);
    // The second sequence gives no background, so b keeps 44 from the first. Both "\x1b[0m" and
    // the bare "\x1b[m" reset everything.
    model.feed("\x1b[31;44ma\x1b[5;97mb\x1b[0mc\x1b[42md\x1b[m");
    // Colours are kept as the numbers of their sequences (31, 44, 97), with -1 for the terminal's
    // default; the last member is the blink that 5 turns on.
    const TerminalModel::Cell want[] = {{"a", 31, 44, false}, {"b", 97, 44, true}, {"c", -1, -1, false},
                                        {"d", -1, 42, false}};
    for (int col = 0; col < 4; ++col) EXPECT_EQ(model.at(0, col), want[col]) << col;
    // The x is written on the second row and scrolled up to the first, pushing out the row checked
    // above.
    model.feed("\x1b[45m\x1b[2;1Hx\x1b[S");  // the scroll's new row is erased
    const TerminalModel::Cell erased = {" ", -1, bce ? 45 : -1, false};
    for (int col = 0; col < 4; ++col) EXPECT_EQ(model.at(1, col), erased) << col;
    // A written cell takes the background 45 with or without bce; only erased cells depend on it.
    EXPECT_EQ(model.at(0, 0), (TerminalModel::Cell{"x", -1, 45, false}));
  }
}

TEST(TerminalModelTest, ModesQueriesAndTheKeyboardProtocolAreKeptApartFromTheCells) {
  TerminalModel model(2, 4, false);
  // One sequence may set several modes, as "\x1b[?1000;1006h" does. The two queries counted below
  // are "\x1b[?u" and "\x1b[c".
  model.feed("\x1b[?25l\x1b[?1000;1006h\x1b[?2004h\x1b[?u\x1b[c\x1b[>1u\x1b[>1u\x1b[>4;2m\x1b[2 q");
  EXPECT_FALSE(model.cursor_visible());
  EXPECT_EQ(model.input_modes(), (std::set<int>{1000, 1006, 2004}));
  EXPECT_EQ(model.queries(), 2);
  EXPECT_EQ(model.keyboard_pushed(), 2);
  EXPECT_EQ(model.modify_other_keys(), 2);
  // Only the mode named is cleared, one push is popped, and "\x1b[>4m" without a value goes back
  // to 0.
  model.feed("\x1b[?25h\x1b[?1000l\x1b[<u\x1b[>4m");
  EXPECT_TRUE(model.cursor_visible());
  EXPECT_EQ(model.input_modes(), (std::set<int>{1006, 2004}));
  EXPECT_EQ(model.keyboard_pushed(), 1);
  EXPECT_EQ(model.modify_other_keys(), 0);
  model.feed("\x1b[<5u");
  EXPECT_EQ(model.keyboard_pushed(), 0) << "popping more than was pushed leaves none";
  EXPECT_EQ(rows_of(model, 2, 4), "/");
  EXPECT_EQ(model.unknown(), "");
  // What it does not know, it names, so that a test can fail on it.
  model.feed("\x1b[?9h\x1b[5n\x1b" "7\x01\x1b[=5c\x1b[?999h\x1b[?1007h\x1b[?2003h\x1b[?2005h\x1b[?6n\x1b[?4h\x1b[?5m\x1b[2 @\x1b[1q");
  // Names are joined in order of arrival. A private mode keeps its number, while other sequences
  // lose their parameters: "\x1b[5n" becomes "[n]". "\x1b[1q" is unknown although "\x1b[2 q" above
  // is not, since the space is part of the sequence.
  EXPECT_EQ(model.unknown(), "[?9h][n]\\e7^1[=c][?999h][?1007h][?2003h][?2005h][?n][?4h][?m][@][q]")
      << "a mode next to the input modes taken for one of them";
}

// Against video memory, the model names the first cell that differs, in any row and
// column, and a cell past the machine's screen that is not blank.
TEST(TerminalModelTest, AMismatchNamesTheFirstCellThatDiffers) {
  ::casement::testing::ScriptedHost host;
  pc::MachineConfig config;
  config.rows = 2;
  config.columns = 3;
  const pc::Machine& m = pc::install_machine(config, &host);
  // Video memory's blanks (grey on black), and a terminal one column wider.
  const std::string screen = "\x1b[37;40m   \x1b[m \r\n\x1b[37;40m   \x1b[m ";
  // The untouched screen must match first, so that each mismatch below can only come from the x
  // written there.
  TerminalModel same(2, 4, false);
  same.feed(screen);
  EXPECT_EQ(same.mismatch(m), "");
  // The corners of the machine's 2 x 3 screen, then the model's extra fourth column on both rows.
  const struct {
    int row, col;
  } cases[] = {{0, 0}, {0, 2}, {1, 0}, {1, 2}, {0, 3}, {1, 3}};
  for (const auto& c : cases) {
    TerminalModel model(2, 4, false);
    // The cells count from 0 and the sequence from 1, so {1, 3} is sent as "\x1b[2;4Hx".
    model.feed(screen + "\x1b[" + std::to_string(c.row + 1) + ";" + std::to_string(c.col + 1) + "Hx");
    const std::string where = "row " + std::to_string(c.row) + " col " + std::to_string(c.col) + ":";
    // With 0 as its start, rfind tries only the beginning of the message, so this asks whether it
    // starts with where.
    EXPECT_EQ(model.mismatch(m).rfind(where, 0), 0u) << model.mismatch(m);
  }
  // The installed machine was given a pointer to the local host, so another without a host takes
  // its place before host is destroyed.
  pc::install_machine(pc::MachineConfig{}, nullptr);
}

TEST(TerminalModelTest, BytesCutInsideASequenceOrACharacterAreSaidToBeCut) {
  // The cuts fall after the escape, after the bracket, among the parameters, before the character
  // set's letter and after two bytes of a three-byte character.
  for (const char* cut : {"\x1b", "\x1b[", "\x1b[12;", "\x1b(", "\xe2\x94"}) {
    SCOPED_TRACE(shown(cut));
    TerminalModel model(1, 4, false);
    model.feed(std::string("a") + cut);
    EXPECT_TRUE(model.cut());
    // The unfinished tail must neither draw nor move the cursor: only the a before it shows.
    EXPECT_EQ(model.at(0, 0).glyph, "a");
    EXPECT_EQ(model.col(), 1);
    // Only cut() is checked after this, so the test leaves open whether the b completes the tail
    // or is drawn as text.
    model.feed("b");
    EXPECT_FALSE(model.cut()) << "a whole feed after it is not cut";
  }
}

}  // namespace
}  // namespace casement::term::testing
