// The renderer: the exact bytes of a small screen, of a one-cell change, of the
// colour modes and the character fall-backs; and the host's batching of output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "casement/keycodes.h"
#include "casement/pc.h"
#include "casement/testing.h"
#include "fixture.h"
#include "terminal/cp437.h"
#include "terminal/host.h"
#include "terminal/render.h"
#include "tests/terminal/terminal_model.h"

namespace casement::term {
namespace {

using testing::shown;

#define EXPECT_BYTES(got, want) EXPECT_EQ(shown(got), shown(want))

class RenderTest : public ::testing::Test {
 protected:
  casement::testing::ScriptedHost host;
  pc::Machine* m = nullptr;

  // No machine may keep pointing at this fixture's hosts once it is gone.
  void TearDown() override { pc::install_machine(pc::MachineConfig{}, nullptr); }
  void boot(int rows, int columns) {
    pc::MachineConfig config;
    config.rows = rows;
    config.columns = columns;
    m = &pc::install_machine(config, &host);
  }
  void put(int row, int col, unsigned char ch, unsigned attr) { casement::testing::put_cell(row, col, ch, attr); }
  // The converter's dialog on an 80 x 25 screen: a border round rows 1-20 of text, row r
  // showing line first + r of the text, so that a scroll of k lines moves rows by k.
  void draw_dialog(int first) {
    for (int row = 0; row < 22; ++row)
      for (int c = 0; c < 80; ++c) {
        int line = first + row;
        bool border = row == 0 || row == 21 || c == 0 || c == 79;
        unsigned char ch = border ? 0xBA : static_cast<unsigned char>('A' + (line * 7 + c) % 26);
        if (!border && (c + line) % 9 == 0) ch = ' ';
        put(row, c, ch, border ? 0x70 : 0x1E);
      }
  }
  void set_cursor(int row, int col, int start = 6, int end = 7) {
    casement::testing::place_cursor(row, col, start, end);
  }
  std::string frame(Renderer& r) {
    std::string out;
    r.frame(*m, out);
    return out;
  }
};

TEST_F(RenderTest, FirstFrameOfASmallScreen) {
  boot(2, 3);
  put(0, 0, 0x01, 0x07);  // smiling face
  put(0, 1, 'A', 0x1E);   // yellow on blue
  put(0, 2, 0xC9, 0x1E);  // double top-left corner
  put(1, 0, 0x00, 0x8C);  // NUL as a blank, blinking bright red
  put(1, 1, 0xFF, 0x70);  // no-break space, black on grey
  put(1, 2, 0x7F, 0x06);  // the house glyph in brown
  set_cursor(1, 1);
  Renderer r(TermCaps{}, 2, 3);
  EXPECT_BYTES(frame(r),
               "\x1b[?7l\x1b[m\x1b[H\x1b[2J"
               "\x1b[1;1H\x1b[0;37;40m\xe2\x98\xba\x1b[93;44mA\xe2\x95\x94"
               "\x1b[2;1H\x1b[91;40;5m \x1b[0;30;47m\xc2\xa0\x1b[33;40m\xe2\x8c\x82"
               "\x1b[2;2H\x1b[?25h\x1b[3 q");
}

TEST_F(RenderTest, WithBackColourEraseTheClearPaintsTheCommonestBlank) {
  // Blue blanks are the most; the clear paints them and only the other cells go out.
  // Where the terminal is larger than the screen, or has no back-colour erase, the
  // clear stays plain and every cell is drawn.
  struct Case {
    const char* what;
    bool bce;
    int term_columns;
    const char* bytes;
  };
  const Case cases[] = {
      {"bce", true, 4,
       "\x1b[?7l\x1b[m\x1b[0;37;44m\x1b[H\x1b[2J\x1b[1;2H\x1b[93mA\x1b[2;4H\x1b[37;40m \x1b[1;1H"
       "\x1b[?25h\x1b[3 q"},
      {"bce, a wider terminal", true, 5,
       "\x1b[?7l\x1b[m\x1b[H\x1b[2J\x1b[1;1H\x1b[0;37;44m \x1b[93mA\x1b[37m  \x1b[2;1H   "
       "\x1b[40m \x1b[1;1H\x1b[?25h\x1b[3 q"},
  };
  for (const Case& c : cases) {
    boot(2, 4);
    for (int row = 0; row < 2; ++row)
      for (int col = 0; col < 4; ++col) put(row, col, ' ', 0x17);
    put(0, 1, 'A', 0x1E);
    put(1, 3, ' ', 0x07);
    set_cursor(0, 0);
    TermCaps caps;
    caps.back_colour_erase = c.bce;
    Renderer r(caps, 2, c.term_columns);
    EXPECT_BYTES(frame(r), c.bytes) << c.what;
  }
}

TEST_F(RenderTest, WithBackColourEraseARowEndingInBlanksErasesToItsEnd) {
  // The rest of row 1 turns into red blanks: erased to the end of the line in red.
  // Not where the blanks are too few to be worth it, where the row goes on with other
  // cells, or where the terminal is wider than the screen.
  struct Case {
    const char* what;
    int from;           // row 1 turns red from this column
    int term_columns;
    bool other_last;    // the last cell is an x
    const char* bytes;  // after the first frame
  };
  const Case cases[] = {
      {"eight blanks", 2, 10, false, "\x1b[2;3H\x1b[41m\x1b[K\x1b[1;1H"},
      {"three blanks", 7, 10, false, "\x1b[2;8H\x1b[41m   \x1b[1;1H"},
      {"another cell last", 2, 10, true, "\x1b[2;3H\x1b[41m       x\x1b[1;1H"},
      {"a wider terminal", 2, 11, false, "\x1b[2;3H\x1b[41m        \x1b[1;1H"},
  };
  for (const Case& c : cases) {
    boot(2, 10);
    set_cursor(0, 0);
    TermCaps caps;
    caps.back_colour_erase = true;
    Renderer r(caps, 2, c.term_columns);
    frame(r);
    for (int col = c.from; col < 10; ++col) put(1, col, col == 9 && c.other_last ? 'x' : ' ', 0x47);
    EXPECT_BYTES(frame(r), c.bytes) << c.what;
    EXPECT_EQ(frame(r), "") << c.what;  // what the erase left is known
  }
}

// Text written after the program (a terminal error's message, the shell's while the
// program is stopped) goes below what the screen uses.
TEST_F(RenderTest, TheRowBelowTheScreenIsBelowItsLastRowInUse) {
  const struct {
    const char* name;
    int terminal_rows;
    std::function<void()> draw;
    int want;
  } cases[] = {
      {"cleared_screen", 25, [] {}, 0},
      {"the_dialog", 25, [this] { draw_dialog(0); }, 22},
      {"blanks_on_blue_are_in_use", 25, [this] { put(23, 5, ' ', 0x17); }, 24},
      {"a_character_on_black_is_in_use", 25, [this] { put(10, 79, '.', 0x07); }, 11},
      {"only_the_first_row_in_use", 25, [this] { put(0, 3, 'x', 0x07); }, 1},
      {"every_row_used_gives_the_last", 25, [this] { put(24, 0, 'x', 0x07); }, 24},
      {"terminal_taller_than_the_screen", 40, [this] { put(24, 0, 'x', 0x07); }, 25},
      {"terminal_shorter_than_the_screen", 10, [this] { draw_dialog(0); }, 9},
  };
  for (const auto& c : cases) {
    boot(25, 80);
    c.draw();
    Renderer r(TermCaps{}, c.terminal_rows, 80);
    EXPECT_EQ(r.row_below_screen(*m), c.want) << c.name;
  }
}

TEST_F(RenderTest, TheRowBelowTheScreenFollowsTheScreenFromFrameToFrame) {
  // The answer is kept between frames and found again when a row at or below the last
  // in use changes, asked after a frame or before one.
  boot(25, 80);
  Renderer r(TermCaps{}, 25, 80);
  const struct {
    int row;
    unsigned char ch;
    bool frame_first;
    int want;
  } steps[] = {
      {5, 'x', true, 6},  {12, 'x', true, 13}, {3, 'y', true, 13}, {12, ' ', true, 6},
      {20, 'z', false, 21}, {20, ' ', false, 6}, {5, ' ', true, 4},
  };
  for (const auto& s : steps) {
    put(s.row, 0, s.ch, 0x07);
    if (s.frame_first) frame(r);
    EXPECT_EQ(r.row_below_screen(*m), s.want) << "row " << s.row << " " << s.ch;
  }
  m->resize(3, 80);  // row 3 is gone with the rows below
  frame(r);
  EXPECT_EQ(r.row_below_screen(*m), 0);
}

TEST_F(RenderTest, AMessageIsWrittenBelowTheScreenNotAtTheLayersCursor) {
  boot(25, 80);
  draw_dialog(0);
  set_cursor(2, 42);  // in the converter's first field
  Renderer r(TermCaps{}, 25, 80);
  frame(r);
  std::string out;
  r.leave_for_message(*m, out);
  EXPECT_EQ(out.rfind("\x1b[23;1H", 0), 0u) << shown(out);
  // From the first column of another row too.
  set_cursor(5, 0);
  r.invalidate();
  frame(r);
  out.clear();
  r.leave_for_message(*m, out);
  EXPECT_EQ(out.rfind("\x1b[23;1H", 0), 0u) << shown(out);
}

// The input modes (the mouse, bracketed paste, the keyboard protocol) are the program's
// only while it draws: a message turns each off, the last turned on first, and the
// frame that draws the screen again turns them all on again.
TEST_F(RenderTest, AMessageTurnsOffEveryModeAndTheNextFrameTurnsThemOnAgain) {
  boot(2, 4);
  Renderer r(TermCaps{}, 2, 4);
  r.add_mode("<a on>", "<a off>");
  r.add_mode("<b on>", "<b off>");
  const std::string first = frame(r);
  EXPECT_NE(first.find("<a on><b on>"), std::string::npos) << shown(first);
  std::string out;
  r.leave_for_message(*m, out);
  EXPECT_NE(out.find("<b off><a off>"), std::string::npos) << shown(out);
  r.invalidate();  // the program goes on after the message
  const std::string again = frame(r);
  EXPECT_NE(again.find("<a on><b on>"), std::string::npos) << shown(again);
  out.clear();
  r.leave_for_message(*m, out);
  EXPECT_NE(out.find("<b off><a off>"), std::string::npos) << shown(out);
}

// A message is written in the terminal's plain attributes and characters, with its
// margins back: the colour and the line-drawing set the last frame left in force are
// turned off after the move below the screen.
TEST_F(RenderTest, AMessageIsWrittenInPlainAttributesWithTheMarginsBack) {
  boot(1, 2);
  TermCaps caps;
  caps.utf8 = false;
  caps.acs_on = "<on>";
  caps.acs_off = "<off>";
  parse_acsc(caps, "qQ");
  Renderer r(caps, 1, 2);
  put(0, 0, 'a', 0x1E);
  put(0, 1, 0xC4, 0x1E);  // a line, the last cell drawn: the set is on at the frame's end
  set_cursor(0, 1);
  const std::string drawn = frame(r);
  ASSERT_NE(drawn.find("\x1b[0;93;44ma<on>Q"), std::string::npos) << shown(drawn);
  std::string out;
  r.leave_for_message(*m, out);
  EXPECT_BYTES(out, "\x1b[1;1H<off>\x1b[m\x1b[?7h");
}

TEST_F(RenderTest, OneCellChangeSendsOnlyThatCell) {
  boot(3, 5);
  Renderer r(TermCaps{}, 3, 5);
  set_cursor(0, 0);
  frame(r);
  put(2, 3, 'x', 0x07);
  // The frame tells whether it appended anything.
  std::string out;
  EXPECT_TRUE(r.frame(*m, out)) << "a frame that sent a cell says it sent nothing";
  EXPECT_BYTES(out, "\x1b[3;4Hx\x1b[1;1H");
  out.clear();
  EXPECT_FALSE(r.frame(*m, out)) << "a frame that sent nothing says it sent something";
  EXPECT_EQ(out, "");  // nothing changed since
}

TEST_F(RenderTest, ACellTypedAtTheCursorKeepsTheCursorShown) {
  // A typed key: its cell where the cursor stands and the cursor one on. The cursor
  // stays shown and in its shape, and so it does in a small frame that moves it
  // elsewhere to draw (see ALargeFrameHidesTheCursorWhileItDraws).
  struct Case {
    const char* what;
    int row, col;       // the changed cell
    int cursor_col;     // where the cursor goes on row 1
    const char* bytes;  // what the frame sends
  };
  const Case cases[] = {
      {"typed, the cursor moves on", 1, 2, 3, "\x1b[93;44mk"},
      {"typed, the cursor stays", 1, 2, 2, "\x1b[93;44mk\x1b[2;3H"},
      {"a cell elsewhere", 0, 4, 2, "\x1b[1;5H\x1b[93;44mk\x1b[2;3H"},
  };
  for (const Case& c : cases) {
    boot(2, 6);
    Renderer r(TermCaps{}, 2, 6);
    set_cursor(1, 2);
    frame(r);
    put(c.row, c.col, 'k', 0x1E);
    set_cursor(1, c.cursor_col);
    EXPECT_BYTES(frame(r), c.bytes) << c.what;
  }
}

TEST_F(RenderTest, RewritingTheSameContentSendsNothing) {
  boot(2, 4);
  Renderer r(TermCaps{}, 2, 4);
  frame(r);
  for (int c = 0; c < 4; ++c) put(1, c, ' ', 0x07);  // what the screen already holds
  EXPECT_EQ(frame(r), "");
}

TEST_F(RenderTest, AdjacentCellsNeedOneMoveAndOneAttribute) {
  boot(2, 8);
  Renderer r(TermCaps{}, 2, 8);
  set_cursor(0, 0);
  frame(r);
  for (int c = 2; c < 6; ++c) put(1, c, static_cast<unsigned char>('a' + c), 0x4F);
  EXPECT_BYTES(frame(r), "\x1b[2;3H\x1b[97;41mcdef\x1b[1;1H");
}

// Between two changed cells of a row, the cells the terminal already shows are sent
// again when they cost fewer bytes than the cursor move over them: a few cells in the
// attribute in force; not a longer run, not cells of another attribute, and without
// UTF-8 not line-drawing glyphs.
TEST_F(RenderTest, AShortRunOfUnchangedCellsIsSentAgainRatherThanMovedOver) {
  struct Case {
    const char* label;
    int gap;             // unchanged cells between the two changes
    unsigned gap_attr;   // their attribute (the changes are in 0x1E)
    unsigned char glyph; // their character
    bool utf8;
    std::string between;  // what goes between "Q" and "R"
  };
  const Case cases[] = {
      {"three cells", 3, 0x1E, 'k', true, "kkk"},
      {"six cells", 6, 0x1E, 'k', true, "kkkkkk"},
      {"eight cells: the move is shorter", 8, 0x1E, 'k', true, "\x1b[2;12H"},
      {"another attribute", 3, 0x1F, 'k', true, "\x1b[2;7H"},
      {"three-byte glyphs: nine bytes", 3, 0x1E, 0xC4, true, "\x1b[2;7H"},
      {"a three-byte glyph", 1, 0x1E, 0xC4, true, "\xe2\x94\x80"},
      {"line drawing without UTF-8", 3, 0x1E, 0xC4, false, "\x1b[2;7H"},
      {"plain text without UTF-8", 3, 0x1E, 'k', false, "kkk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    boot(3, 20);
    TermCaps caps;
    caps.utf8 = c.utf8;
    Renderer r(caps, 3, 20);
    for (int col = 0; col < 20; ++col) put(1, col, c.glyph, c.gap_attr);
    set_cursor(0, 0);
    const std::string first = frame(r);
    put(1, 2, 'Q', 0x1E);
    put(1, 3 + c.gap, 'R', 0x1E);
    std::string out = frame(r);
    const std::string head = "\x1b[2;3H\x1b[93;44mQ";
    ASSERT_EQ(out.compare(0, head.size(), head), 0) << shown(out);
    EXPECT_BYTES(out.substr(head.size()), c.between + "R\x1b[1;1H");
    if (c.utf8) {  // replayed, the terminal shows video memory exactly
      testing::TerminalModel model(3, 20, false);
      model.feed(first + out);
      EXPECT_EQ(model.mismatch(*m), "");
    }
  }
}

TEST_F(RenderTest, CursorShapesAreDistinct) {
  boot(2, 4);
  Renderer r(TermCaps{}, 2, 4);
  set_cursor(1, 2, 6, 7);
  frame(r);
  set_cursor(1, 2, 0, 7);
  EXPECT_BYTES(frame(r), "\x1b[?25h\x1b[1 q");  // insert: a block
  set_cursor(1, 2, 0x20, 0);
  EXPECT_BYTES(frame(r), "\x1b[?25l");  // hidden
  set_cursor(1, 3, 12, 13);
  EXPECT_BYTES(frame(r), "\x1b[2;4H\x1b[?25h\x1b[3 q");  // the monochrome normal shape: a line
  set_cursor(25, 81, 6, 7);
  EXPECT_BYTES(frame(r), "\x1b[?25l");  // off the screen: not shown
}

// The shape a cursor's scan lines make: from the top half of the cell down a block,
// in the lower part only a line, whatever the height of the character.
TEST(CursorShape, AReachFromTheTopHalfDownIsABlock) {
  const struct {
    std::uint8_t start, end;
    CursorShape shape;
  } cases[] = {
      {6, 7, CursorShape::NORMAL},  {0, 7, CursorShape::INSERT},   {3, 7, CursorShape::INSERT},
      {4, 7, CursorShape::NORMAL},  {12, 13, CursorShape::NORMAL}, {11, 12, CursorShape::NORMAL},
      {6, 13, CursorShape::INSERT}, {7, 13, CursorShape::NORMAL},  {0, 13, CursorShape::INSERT},
      {0x46, 7, CursorShape::NORMAL},  // bit 6 of the start is no scan line
      {0x20, 7, CursorShape::HIDDEN},  {0x26, 7, CursorShape::HIDDEN},
  };
  for (const auto& c : cases) {
    pc::CursorState cursor;
    cursor.start = c.start;
    cursor.end = c.end;
    EXPECT_EQ(cursor_shape(cursor), c.shape) << "scan lines " << +c.start << "-" << +c.end;
  }
}

TEST_F(RenderTest, EightColoursShowIntensityAsBold) {
  boot(1, 1);
  TermCaps caps;
  caps.colours = 8;
  Renderer r(caps, 1, 1);
  put(0, 0, 'x', 0x1E);
  EXPECT_NE(frame(r).find("\x1b[0;1;33;44mx"), std::string::npos);
}

TEST_F(RenderTest, TrueColourUsesTheCgaPalette) {
  boot(1, 1);
  TermCaps caps;
  caps.truecolor = true;
  Renderer r(caps, 1, 1);
  put(0, 0, 'x', 0x96);  // blinking brown on blue
  EXPECT_NE(frame(r).find("\x1b[0;38;2;170;85;0;48;2;0;0;170;5mx"), std::string::npos);
}

TEST_F(RenderTest, MonochromeUsesTheTerminalsAttributes) {
  boot(1, 4);
  TermCaps caps;
  caps.colours = 2;
  caps.bold = "<b>";
  caps.reverse = "<r>";
  caps.underline = "<u>";
  caps.blink = "<k>";
  caps.sgr0 = "<0>";
  Renderer r(caps, 1, 4);
  put(0, 0, 'a', 0x0F);
  put(0, 1, 'b', 0x70);
  put(0, 2, 'c', 0x01);
  put(0, 3, 'd', 0x00);  // black on black: invisible
  std::string out = frame(r);
  EXPECT_NE(out.find("<0><b>a<0><r>b<0><u>c<0> "), std::string::npos) << shown(out);
}

TEST_F(RenderTest, WithoutUtf8LinesUseTheLineDrawingSetElseAscii) {
  boot(1, 5);
  TermCaps caps;
  caps.utf8 = false;
  caps.acs_on = "<on>";
  caps.acs_off = "<off>";
  parse_acsc(caps, "lLqQkK");  // corners and the horizontal line only
  Renderer r(caps, 1, 5);
  put(0, 0, 0xC9, 0x07);  // double corner: drawn as the single one
  put(0, 1, 0xCD, 0x07);
  put(0, 2, 0xBA, 0x07);  // vertical line: not in this terminal's set
  put(0, 3, 0x82, 0x07);  // e acute
  put(0, 4, 0x01, 0x07);
  std::string out = frame(r);
  EXPECT_NE(out.find("<on>LQ<off>|eo"), std::string::npos) << shown(out);

  // A lone last character names nothing, and the set ends with the string: what lies
  // past its end (in a description, the next capability) is not read as more pairs.
  const char odd[] = "lLk\0qQ\0";
  parse_acsc(caps, odd);
  EXPECT_EQ(caps.acs['l'], 'L');
  EXPECT_EQ(caps.acs['k'], 0);
  EXPECT_EQ(caps.acs['q'], 0) << "the pairs past the end of the set were read";
}

TEST_F(RenderTest, WithoutUtf8SignsComeFromTheLineDrawingSetWhenItHasThemElseAscii) {
  // The line-drawing set of a VT100 has the pound sign, plus-minus, degree, pi and the
  // two comparison signs; the yen sign is not in it. Without the set, each has its
  // printable stand-in.
  struct {
    unsigned char code;
    const char* what;
    const char* with_set;
    const char* without_set;
  } cases[] = {
      {0x9C, "pound", "<on>}<off>x", "Lx"}, {0x9D, "yen", "Yx", "Yx"},
      {0xF1, "plus-minus", "<on>g<off>x", "+x"}, {0xF8, "degree", "<on>f<off>x", "ox"},
      {0xE3, "pi", "<on>{<off>x", "px"}, {0xF3, "less or equal", "<on>y<off>x", "<x"},
      {0xF2, "greater or equal", "<on>z<off>x", ">x"}, {0xFE, "small square", "<on>0<off>x", "#x"},
      {0xDB, "full block", "<on>0<off>x", "#x"},
  };
  for (bool with_set : {true, false}) {
    TermCaps caps;
    caps.utf8 = false;
    caps.acs_on = "<on>";
    caps.acs_off = "<off>";
    parse_acsc(caps, with_set ? "}}ggff{{yyzz00" : "lLqQkK");
    for (const auto& c : cases) {
      boot(1, 2);
      put(0, 0, c.code, 0x07);
      put(0, 1, 'x', 0x07);
      Renderer r(caps, 1, 2);
      const std::string out = frame(r);
      const std::string want = with_set ? c.with_set : c.without_set;
      EXPECT_NE(out.find(want), std::string::npos)
          << c.what << (with_set ? " with" : " without") << " the line set: " << shown(out);
      if (!with_set) {
        EXPECT_EQ(out.find("<on>"), std::string::npos) << c.what << ": " << shown(out);
      }
    }
  }
}

// Where the terminal has the whole VT100 line-drawing set, every code whose glyph has
// the shape of one of its characters is drawn as that character (double lines as
// single ones), and every other code as its ASCII stand-in.
TEST_F(RenderTest, WithoutUtf8EveryGlyphOfALineDrawingShapeComesFromTheSet) {
  // The set's characters by name, with the code page's glyphs of each one's shape.
  const struct {
    char name;
    const char* glyphs;
  } shapes[] = {
      {'`', "♦"},    {'a', "░▒▓"},  {'f', "°"},    {'g', "±"},    {'j', "┘╝╜╛"}, {'k', "┐╗╖╕"},
      {'l', "┌╔╓╒"}, {'m', "└╚╙╘"}, {'n', "┼╬╫╪"}, {'q', "─═"},   {'t', "├╠╟╞"}, {'u', "┤╣╢╡"},
      {'v', "┴╩╨╧"}, {'w', "┬╦╥╤"}, {'x', "│║"},   {'y', "≤"},    {'z', "≥"},    {'{', "π"},
      {'}', "£"},    {'~', "•∙·"},  {'0', "█■"},   {'+', "→►"},   {',', "←◄"},   {'-', "↑▲"},
      {'.', "↓▼"},
  };
  TermCaps caps;
  caps.utf8 = false;
  caps.acs_on = "<on>";
  caps.acs_off = "<off>";
  parse_acsc(caps, "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~++,,--..00hhii");
  for (unsigned code = 0; code < 256; ++code) {
    const std::string_view glyph = cp437_utf8[code].view();
    char name = 0;
    for (const auto& s : shapes)
      if (static_cast<unsigned char>(glyph[0]) >= 0x80 && std::string_view(s.glyphs).find(glyph) != std::string_view::npos)
        name = s.name;
    boot(1, 2);
    put(0, 0, static_cast<unsigned char>(code), 0x07);
    put(0, 1, 'x', 0x07);
    Renderer r(caps, 1, 2);
    const std::string out = frame(r);
    const std::string want = name != 0 ? std::string("<on>") + name + "<off>x" : std::string("40m") + cp437_ascii[code] + "x";
    EXPECT_NE(out.find(want), std::string::npos)
        << "code 0x" << std::hex << code << " (" << glyph << ") should be drawn as " << shown(want) << ": " << shown(out);
  }
}

TEST_F(RenderTest, ResizeClearsAndRepaintsWhatFits) {
  boot(3, 4);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) put(r, c, static_cast<unsigned char>('a' + r * 4 + c), 0x07);
  Renderer r(TermCaps{}, 3, 4);
  frame(r);
  r.resize(2, 3);
  std::string out = frame(r);
  EXPECT_NE(out.find("\x1b[H\x1b[2J"), std::string::npos);
  EXPECT_NE(out.find("abc"), std::string::npos) << shown(out);
  EXPECT_NE(out.find("efg"), std::string::npos) << shown(out);
  EXPECT_EQ(out.find('d'), std::string::npos);  // beyond the last column now
  EXPECT_EQ(out.find('i'), std::string::npos);  // beyond the last row now
}

TEST_F(RenderTest, InvalidatedTerminalIsRepaintedWhole) {
  boot(1, 2);
  Renderer r(TermCaps{}, 1, 2);
  put(0, 0, 'p', 0x07);
  put(0, 1, 'q', 0x07);
  frame(r);
  r.invalidate();
  std::string out = frame(r);
  EXPECT_EQ(out.rfind("\x1b[?7l", 0), 0u) << shown(out);  // modes set again
  EXPECT_NE(out.find("pq"), std::string::npos) << shown(out);
}

// What the terminal shows of the cursor is unknown after an invalidate (a stop put the
// terminal's own cursor back): the repaint sends its visibility and shape again.
TEST_F(RenderTest, ARepaintSendsTheCursorsShapeAgain) {
  const struct {
    std::uint8_t start, end;
    const char* ending;
  } cases[] = {{6, 7, "\x1b[?25h\x1b[3 q"}, {0, 7, "\x1b[?25h\x1b[1 q"}, {0x20, 0, "\x1b[?25l"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(+c.start);
    boot(1, 2);
    set_cursor(0, 1, c.start, c.end);
    Renderer r(TermCaps{}, 1, 2);
    frame(r);
    r.invalidate();
    const std::string out = frame(r);
    EXPECT_TRUE(std::string_view(out).ends_with(c.ending)) << shown(out) << " should end in " << shown(c.ending);
  }
}

// The clear of a repaint homes the terminal's cursor: a first cell to draw where the
// cursor stood before it is moved to, not written at the home position.
TEST_F(RenderTest, ARepaintDrawsFromWhereTheClearLeftTheCursor) {
  boot(2, 3);
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 3; ++col) put(row, col, ' ', 0x17);
  put(1, 2, 'X', 0x1E);
  set_cursor(1, 2);
  TermCaps caps;
  caps.back_colour_erase = true;  // the clear paints the blue blanks: X is the one cell drawn
  Renderer r(caps, 2, 3);
  testing::TerminalModel model(2, 3, true);
  model.feed(frame(r));
  r.invalidate();
  const std::string out = frame(r);
  model.feed(out);
  EXPECT_EQ(model.mismatch(*m), "") << shown(out);
}

TEST_F(RenderTest, BottomRightCellSkippedOnlyWhenItWouldScroll) {
  boot(2, 2);
  TermCaps caps;
  caps.wrap_off.clear();
  caps.wrap_on.clear();
  caps.eat_newline = false;
  Renderer r(caps, 2, 2);
  put(1, 0, 'y', 0x07);
  put(1, 1, 'z', 0x07);
  std::string out = frame(r);
  EXPECT_NE(out.find('y'), std::string::npos);
  EXPECT_EQ(out.find('z'), std::string::npos);
}

TEST_F(RenderTest, EndSequencePutsModesBack) {
  TermCaps caps;
  caps.acs_off = "<off>";
  Renderer r(caps, 1, 1);
  EXPECT_BYTES(r.end_sequence(), "<off>\x1b[m\x1b[?7h\x1b[0 q\x1b[?25h");
}

// Scrolling: capabilities in a made-up notation, so the bytes show which were used.
TermCaps fake_scroll_caps(const std::string& which) {
  TermCaps caps;
  auto with_n = [](const char* name) {
    return [name](std::string& out, int n) { out += "<" + std::string(name) + std::to_string(n) + ">"; };
  };
  if (which.find("csr") != std::string::npos)
    caps.scroll_region = [](std::string& out, int top, int bottom) {
      out += "<csr" + std::to_string(top) + "," + std::to_string(bottom) + ">";
    };
  if (which.find("indn") != std::string::npos) caps.scroll_n = with_n("indn");
  if (which.find("ind ") != std::string::npos) caps.scroll_one = "<ind>";
  if (which.find("dl ") != std::string::npos) caps.delete_rows = with_n("dl");
  if (which.find("il ") != std::string::npos) caps.insert_rows = with_n("il");
  if (which.find("dl1") != std::string::npos) caps.delete_row = "<dl1>";
  if (which.find("il1") != std::string::npos) caps.insert_row = "<il1>";
  return caps;
}

TEST_F(RenderTest, RowsMovedUpAreScrolledByTheTerminalAndOnlyNewRowsSent) {
  constexpr int COLS = 16;
  const std::string row3(COLS, 'x'), row2(COLS, 'w');
  struct Case {
    const char* caps;
    int k;
    std::string scroll;  // the bytes before the new rows
  };
  const Case cases[] = {
      {"csr indn ind ", 1, "\x1b[m<csr0,3><indn1><csr0,4>"},  // n rows at once preferred
      {"csr ind ", 2, "\x1b[m<csr0,3>\x1b[4;1H<ind><ind><csr0,4>"},
      {"dl il dl1 il1", 1, "\x1b[m\x1b[1;1H<dl1>\x1b[4;1H<il1>"},
      {"dl1 il1", 2, "\x1b[m\x1b[1;1H<dl1><dl1>\x1b[3;1H<il1><il1>"},
      // Half of each way: the lines are deleted and inserted.
      {"csr dl il ", 1, "\x1b[m\x1b[1;1H<dl1>\x1b[4;1H<il1>"},
      {"indn dl il ", 1, "\x1b[m\x1b[1;1H<dl1>\x1b[4;1H<il1>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caps);
    boot(5, COLS);
    for (int r = 0; r < 5; ++r)
      for (int col = 0; col < COLS; ++col) put(r, col, static_cast<unsigned char>('a' + r), 0x07);
    set_cursor(4, 0);
    Renderer r(fake_scroll_caps(c.caps), 5, COLS);
    frame(r);
    // Rows 0-3 move up k rows; row 4 stays.
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < COLS; ++col)
        put(row, col, static_cast<unsigned char>(row + c.k < 4 ? 'a' + row + c.k : row == 3 ? 'x' : 'w'), 0x07);
    std::string want = c.scroll;
    if (c.k == 2) want += "\x1b[3;1H\x1b[0;37;40m" + row2 + "\x1b[4;1H" + row3;
    else want += "\x1b[4;1H\x1b[0;37;40m" + row3;
    want += "\x1b[5;1H";
    EXPECT_BYTES(frame(r), want);
  }
}

// The smallest scroll: of two rows that changed, the second moved up into the first,
// below other rows and as the whole of a terminal two rows high.
TEST_F(RenderTest, TwoRowsOfWhichOneMovedUpAreScrolled) {
  constexpr int COLS = 16;
  for (const int rows : {4, 2}) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    boot(rows, COLS);
    for (int r = 0; r < rows; ++r)
      for (int col = 0; col < COLS; ++col) put(r, col, static_cast<unsigned char>('a' + r), 0x07);
    set_cursor(rows - 1, 0);
    Renderer r(fake_scroll_caps("csr indn "), rows, COLS);
    frame(r);
    for (int col = 0; col < COLS; ++col) {
      put(0, col, 'b', 0x07);
      put(1, col, 'x', 0x07);
    }
    EXPECT_BYTES(frame(r), "\x1b[m<csr0,1><indn1><csr0," + std::to_string(rows - 1) + ">\x1b[2;1H\x1b[0;37;40m" +
                               std::string(COLS, 'x') + "\x1b[" + std::to_string(rows) + ";1H");
  }
}

TEST_F(RenderTest, AScrollRegionIsKeptBetweenFramesWhereItCanBeResetWhole) {
  // Rows 0-3 scroll by one twice: where the region can be reset whole, the second
  // scroll sets no region, and a message or the end puts the whole screen back (the
  // end keeping the cursor where it is). Without the reset every scroll puts it back.
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "kept" : "put back");
    constexpr int COLS = 16;
    boot(5, COLS);
    // Rows 0-3 show lines step to step + 3 of a log (line n in letter n); row 4 stays.
    for (int r = 0; r < 5; ++r)
      for (int col = 0; col < COLS; ++col) put(r, col, static_cast<unsigned char>(r < 4 ? 'a' + r : 'Z'), 0x07);
    set_cursor(4, 0);
    TermCaps caps = fake_scroll_caps("csr indn ");
    if (keep) caps.scroll_region_reset = "<reset>", caps.cursor_save = "<sc>", caps.cursor_restore = "<rc>";
    Renderer r(caps, 5, COLS);
    frame(r);
    std::vector<std::string> scrolls;
    for (int step = 1; step <= 2; ++step) {
      for (int row = 0; row < 4; ++row)
        for (int col = 0; col < COLS; ++col)
          put(row, col, static_cast<unsigned char>('a' + row + step), 0x07);
      const std::string out = frame(r);
      scrolls.push_back(out.substr(0, out.find("\x1b[4;1H")));
    }
    const std::string region = keep ? "" : "<csr0,4>";
    EXPECT_BYTES(scrolls[0], "\x1b[m<csr0,3><indn1>" + region);
    EXPECT_BYTES(scrolls[1], std::string("\x1b[m") + (keep ? "" : "<csr0,3>") + "<indn1>" + region);
    std::string out;
    r.leave_for_message(*m, out);
    EXPECT_EQ(out.rfind("<reset>", 0) == 0, keep) << shown(out);
    EXPECT_EQ(r.end_sequence().find("<sc><reset><rc>") != std::string::npos, keep);
  }
}

TEST_F(RenderTest, WithoutTheCapabilitiesMovedRowsAreRedrawn) {
  // No scroll region and no line insertion: a block above the last row cannot move.
  for (const char* caps : {"", "dl ", "ind indn ", "csr "}) {
    SCOPED_TRACE(caps);
    boot(5, 16);
    for (int r = 0; r < 5; ++r)
      for (int col = 0; col < 16; ++col) put(r, col, static_cast<unsigned char>('a' + r), 0x07);
    Renderer r(fake_scroll_caps(caps), 5, 16);
    frame(r);
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 16; ++col) put(row, col, static_cast<unsigned char>(row < 3 ? 'b' + row : 'x'), 0x07);
    std::string out = frame(r);
    EXPECT_EQ(out.find('<'), std::string::npos) << shown(out);
    EXPECT_NE(out.find(std::string(16, 'b')), std::string::npos) << shown(out);
  }
}

// The capabilities as an xterm-like terminal's description gives them.
TermCaps xterm_scroll_caps(const std::string& which) {
  TermCaps caps;
  auto csi_n = [](char final) {
    return [final](std::string& out, int n) { out += "\x1b[" + std::to_string(n) + final; };
  };
  if (which == "csr indn" || which == "csr ind") {
    caps.scroll_region = [](std::string& out, int top, int bottom) {
      out += "\x1b[" + std::to_string(top + 1) + ";" + std::to_string(bottom + 1) + "r";
    };
    if (which == "csr indn") caps.scroll_n = csi_n('S');
    caps.scroll_one = "\n";
  } else if (which == "dl il") {
    caps.delete_rows = csi_n('M');
    caps.insert_rows = csi_n('L');
  } else if (which == "dl1 il1") {
    caps.delete_row = "\x1b[M";
    caps.insert_row = "\x1b[L";
  }
  return caps;
}

// ech, hpa and cuf as xterm's description gives them.
void add_motion_caps(TermCaps& caps) {
  auto csi_n = [](char final) {
    return [final](std::string& out, int n) { out += "\x1b[" + std::to_string(n) + final; };
  };
  caps.erase_chars = csi_n('X');
  caps.cursor_right = csi_n('C');
  caps.column_address = [](std::string& out, int col) { out += "\x1b[" + std::to_string(col + 1) + "G"; };
}

// Random scrolls of random blocks, a dialog's interior among them, and random cells,
// each frame replayed on the terminal model: the terminal shows video memory exactly,
// colours included, whichever capabilities it has, whether erased cells take the
// background in force or not, and whether it is larger than the emulated screen.
TEST_F(RenderTest, ReplayedFramesShowVideoMemoryExactlyThroughScrolls) {
  struct Size {
    int rows, columns;
  };
  for (const char* which : {"csr indn", "csr ind", "dl il", "dl1 il1", "none"})
    for (bool bce : {false, true})
      for (Size term : {Size{12, 30}, Size{15, 34}}) {
        SCOPED_TRACE(std::string(which) + (bce ? " bce " : " ") + std::to_string(term.rows) + "x" +
                     std::to_string(term.columns));
        constexpr int ROWS = 12, COLS = 30;
        boot(ROWS, COLS);
        TermCaps caps = xterm_scroll_caps(which);
        // With back-colour erase the renderer erases in colour: runs of blanks, the
        // rows a scroll exposes; and moves along a row by column or to the right.
        caps.back_colour_erase = bce;
        if (bce) add_motion_caps(caps);
        Renderer r(caps, term.rows, term.columns);
        testing::TerminalModel model(term.rows, term.columns, bce);
        std::mt19937 rng(7);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        auto random_row = [&](int row, int from, int to) {
          unsigned attr = static_cast<unsigned>(pick(0, 255));
          for (int c = from; c <= to; ++c) {
            if (pick(0, 3) == 0) attr = static_cast<unsigned>(pick(0, 255));
            put(row, c, static_cast<unsigned char>(pick(0, 255)), attr);
          }
        };
        for (int row = 0; row < ROWS; ++row) random_row(row, 0, COLS - 1);
        for (int step = 0; step < 150; ++step) {
          int kind = pick(0, 3);
          if (kind <= 1) {
            // A block of whole rows (kind 0) or a dialog's interior within borders that
            // do not move (kind 1) scrolls up k rows; new text fills what it freed.
            int top = pick(0, ROWS - 2), bottom = pick(top + 1, ROWS - 1), k = pick(1, bottom - top);
            int from = kind == 0 ? 0 : 1, to = kind == 0 ? COLS - 1 : COLS - 2;
            for (int row = top; row <= bottom - k; ++row)
              for (int c = from; c <= to; ++c)
                put(row, c, cell_char(m->cell(row + k, c)), cell_attr(m->cell(row + k, c)));
            for (int row = bottom - k + 1; row <= bottom; ++row) random_row(row, from, to);
            if (pick(0, 2) == 0) random_row(bottom, from, from + 3);  // a scroll and a word
          } else if (kind == 2) {
            for (int n = pick(1, 5); n > 0; --n) put(pick(0, ROWS - 1), pick(0, COLS - 1), 'A', 0x1E);
          } else {
            for (int row = pick(0, ROWS - 1), n = pick(1, 4); n > 0 && row < ROWS; --n, ++row)
              for (int c = 0; c < COLS; ++c) put(row, c, ' ', 0x17);  // identical blank rows
            // and a long run of blanks in a row, between other cells
            for (int row = pick(0, ROWS - 1), c = pick(0, 8), n = pick(11, 20); n > 0 && c < COLS; --n, ++c)
              put(row, c, ' ', 0x47);
          }
          set_cursor(pick(0, ROWS - 1), pick(0, COLS - 1));
          std::string out = frame(r);
          model.feed(out);
          ASSERT_EQ(model.mismatch(*m), "") << "step " << step << ": " << shown(out);
          ASSERT_EQ(model.unknown(), "");
          ASSERT_TRUE(model.cursor_visible());
          ASSERT_EQ(model.row(), m->cursor().row) << "step " << step;
          ASSERT_EQ(model.col(), m->cursor().col) << "step " << step;
        }
        if (std::string(which) != "none") EXPECT_GT(model.scrolls(), 10);
        else EXPECT_EQ(model.scrolls(), 0);
      }
}

// The mouse pointer shows on the terminal where the driver draws it, over whatever
// video memory holds there, and the cell it leaves shows video memory again.
TEST_F(RenderTest, TheMousePointerIsDrawnOverVideoMemoryAndFollowsIt) {
  constexpr int ROWS = 6, COLS = 12;
  boot(ROWS, COLS);
  Regs in, out;
  in.ax = 0;
  biosint(0x33, &in, &out);
  in.ax = 1;
  biosint(0x33, &in, &out);
  Renderer r(TermCaps{}, ROWS, COLS);
  testing::TerminalModel model(ROWS, COLS, false);
  std::mt19937 rng(3);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int row = 0; row < ROWS; ++row)
    for (int c = 0; c < COLS; ++c) put(row, c, static_cast<unsigned char>('a' + pick(0, 25)), 0x17);
  model.feed(frame(r));
  ASSERT_NE(m->shown_cell(3, 6), m->cell(3, 6));  // shown at the centre after the reset
  ASSERT_EQ(model.mismatch(*m), "");
  using R = pc::MouseReport;
  for (int step = 0; step < 60; ++step) {
    SCOPED_TRACE(step);
    if (pick(0, 1) == 0) put(pick(0, ROWS - 1), pick(0, COLS - 1), 'Z', static_cast<unsigned>(pick(0, 255)));
    m->mouse_report(R{pick(0, ROWS - 1), pick(0, COLS - 1), R::Button::NONE, R::Action::MOTION, 0});
    if (step == 30) {
      in.ax = 2;  // hidden: every cell shows video memory
      biosint(0x33, &in, &out);
    }
    model.feed(frame(r));
    ASSERT_EQ(model.mismatch(*m), "");
  }
  for (int row = 0; row < ROWS; ++row)
    for (int c = 0; c < COLS; ++c) ASSERT_EQ(m->shown_cell(row, c), m->cell(row, c));
}

TEST_F(RenderTest, AFrameAfterAScrollOfKRowsCostsAboutKRows) {
  for (int k : {1, 3}) {
    SCOPED_TRACE(k);
    std::size_t sizes[2];
    for (int with_caps = 0; with_caps < 2; ++with_caps) {
      boot(25, 80);
      Renderer r(with_caps ? xterm_scroll_caps("csr indn") : TermCaps{}, 25, 80);
      draw_dialog(0);
      frame(r);
      draw_dialog(k);
      sizes[with_caps] = frame(r).size();
    }
    // Without the terminal's scrolling every interior row goes out again.
    EXPECT_GT(sizes[0], 20u * 78u);
    // Each new row is 78 letters and two 3-byte borders, plus the moves and attributes.
    EXPECT_LT(sizes[1], static_cast<std::size_t>(k) * (78 + 6 + 40) + 60) << sizes[1];
  }
}

TEST_F(RenderTest, AnAttributeChangeSendsOnlyWhatChanged) {
  // From the attribute in force, the colours that changed and a blink that starts;
  // a blink or (on 8 colours) an intensity that ends needs the whole attribute.
  struct Case {
    int colours;
    unsigned from, to;
    const char* bytes;
  };
  const Case cases[] = {
      {16, 0x1E, 0x1F, "\x1b[97m"},          {16, 0x1E, 0x4E, "\x1b[41m"},
      {16, 0x1E, 0x47, "\x1b[37;41m"},       {16, 0x1E, 0x9E, "\x1b[5m"},
      {16, 0x9E, 0x1E, "\x1b[0;93;44m"},     {16, 0x17, 0x1F, "\x1b[97m"},
      {8, 0x17, 0x1F, "\x1b[1m"},            {8, 0x1F, 0x17, "\x1b[0;37;44m"},
      {8, 0x16, 0x1F, "\x1b[1;37m"},        {8, 0x17, 0x11, "\x1b[34m"},
      {8, 0x1F, 0x4F, "\x1b[41m"},          {16, 0x1F, 0x17, "\x1b[37m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.colours) + " colours, " + std::to_string(c.from) + " to " + std::to_string(c.to));
    boot(1, 4);
    for (int col = 0; col < 4; ++col) put(0, col, 'a', c.from);
    set_cursor(0, 3, 0x20, 0);  // hidden
    TermCaps caps;
    caps.colours = c.colours;
    Renderer r(caps, 1, 4);
    frame(r);
    put(0, 1, 'b', c.to);
    EXPECT_BYTES(frame(r), "\x1b[1;2H" + std::string(c.bytes) + "b");
  }
}

TEST_F(RenderTest, ALargeFrameHidesTheCursorWhileItDrawsASmallOneDoesNot) {
  boot(25, 80);
  set_cursor(0, 0);
  Renderer r(TermCaps{}, 25, 80);
  frame(r);
  put(10, 10, 'x', 0x1E);  // a jump away and back: a few bytes, the cursor stays shown
  EXPECT_BYTES(frame(r), "\x1b[11;11H\x1b[93;44mx\x1b[1;1H");
  for (int row = 2; row < 20; ++row)
    for (int c = 0; c < 80; c += 2) put(row, c, 'y', 0x1F);  // hundreds of jumps
  const std::string out = frame(r);
  EXPECT_EQ(out.rfind("\x1b[?25l", 0), 0u) << shown(out.substr(0, 40));
  EXPECT_EQ(out.substr(out.size() - 17), "\x1b[1;1H\x1b[?25h\x1b[3 q");
}

TEST_F(RenderTest, BlanksAreErasedAndMovesAlongARowAreShortWithTheTerminalsCapabilities) {
  // A long run of blanks in one colour between other cells is erased with ech and
  // stepped over; moves along a row go by column (hpa) or to the right (cuf),
  // whichever is shorter. Only with back-colour erase are blanks erased.
  for (const bool bce : {true, false}) {
    SCOPED_TRACE(bce ? "bce" : "no bce");
    boot(2, 40);
    set_cursor(0, 0, 0x20, 0);
    TermCaps caps;
    caps.back_colour_erase = bce;
    add_motion_caps(caps);
    Renderer r(caps, 2, 40);
    frame(r);
    put(1, 2, 'a', 0x07);
    for (int c = 3; c < 30; ++c) put(1, c, ' ', 0x17);
    put(1, 30, 'b', 0x1E);
    put(1, 39, 'c', 0x1E);
    const std::string blanks = bce ? "\x1b[27X\x1b[27C" : "\x1b[44m" + std::string(27, ' ');
    EXPECT_BYTES(frame(r), "\x1b[2;3Ha" + std::string(bce ? "\x1b[44m" : "") + blanks +
                               "\x1b[93mb\x1b[8Cc");
    testing::TerminalModel model(2, 40, true);
    EXPECT_EQ(frame(r), "");
  }
}

TEST_F(RenderTest, RowsAScrollExposesAreErasedInTheColourThatLeavesLeastToDraw) {
  // A log window's interior in blue scrolls by one within a black screen: the rows
  // move with the terminal's scroll, the exposed row is erased in the screen's black
  // and only the window's part of it is drawn.
  constexpr int ROWS = 8, COLS = 30;
  boot(ROWS, COLS);
  set_cursor(0, 0, 0x20, 0);
  TermCaps caps = xterm_scroll_caps("csr indn");
  caps.scroll_region_reset = "\x1b[r", caps.cursor_save = "\x1b" "7", caps.cursor_restore = "\x1b" "8";
  caps.back_colour_erase = true;
  add_motion_caps(caps);
  Renderer r(caps, ROWS, COLS);
  testing::TerminalModel model(ROWS, COLS, true);
  auto log = [&](int first) {
    for (int row = 1; row < 7; ++row) {
      const std::string text = "line " + std::to_string(first + row) + " of the log";
      for (int c = 5; c < 25; ++c)
        put(row, c, c - 5 < static_cast<int>(text.size()) ? static_cast<unsigned char>(text[c - 5]) : ' ', 0x1E);
    }
  };
  log(0);
  model.feed(frame(r));
  log(1);
  const std::string out = frame(r);
  model.feed(out);
  EXPECT_EQ(model.mismatch(*m), "");
  EXPECT_EQ(model.scrolls(), 1);
  EXPECT_BYTES(out, "\x1b[37;40m\x1b[2;7r\x1b[1S\x1b[7;6H\x1b[93;44mline 7 of the log   ");
}

TEST(CodePage, EveryCodeHasItsCharacter) {
  EXPECT_EQ(cp437_utf8[0x00].view(), " ");
  EXPECT_EQ(cp437_utf8[0x01].view(), "\xe2\x98\xba");
  EXPECT_EQ(cp437_utf8[0x1F].view(), "\xe2\x96\xbc");
  EXPECT_EQ(cp437_utf8['A'].view(), "A");
  EXPECT_EQ(cp437_utf8[0x7F].view(), "\xe2\x8c\x82");
  EXPECT_EQ(cp437_utf8[0xB0].view(), "\xe2\x96\x91");
  EXPECT_EQ(cp437_utf8[0xE1].view(), "\xc3\x9f");
  EXPECT_EQ(cp437_utf8[0xFF].view(), "\xc2\xa0");
  // Every code from 0x80 up comes back from its own character.
  for (unsigned code = 0x80; code <= 0xFF; ++code)
    EXPECT_EQ(unicode_to_cp437(cp437_unicode[code]), static_cast<int>(code));
  for (unsigned code = 0; code < 256; ++code) {
    EXPECT_GE(cp437_ascii[code], 0x20) << code;
    EXPECT_LT(cp437_ascii[code], 0x7F) << code;
  }
}

// The glyphs the PC draws for the control codes 0x01-0x1F and 0x7F, as a UTF-8
// terminal is sent them.
TEST_F(RenderTest, TheControlCodesShowThePcsGlyphs) {
  boot(2, 32);
  for (int c = 0; c < 31; ++c) put(0, c, static_cast<unsigned char>(c + 1), 0x07);
  put(0, 31, 0x7F, 0x07);
  Renderer r(TermCaps{}, 2, 32);
  const std::string out = frame(r);
  EXPECT_NE(out.find("\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b\u263c"
                     "\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc"
                     "\u2302"),
            std::string::npos)
      << shown(out);
}

// The character of every code, against what the C library's own converter says of
// the code page: ASCII itself, the upper half its letters, signs and lines; and the
// glyphs of the control codes each a character of its own, none of them ASCII.
TEST(CodePage, EveryCodeShowsTheCodePagesCharacter) {
  iconv_t cd = iconv_open("UTF-32LE", "IBM437");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "the C library has no converter for code page 437";
  for (unsigned code = 0x20; code <= 0xFF; ++code) {
    if (code == 0x7F) continue;  // the C library's is the control code; the screen shows a house
    char in = static_cast<char>(code);
    unsigned char out[4] = {};
    char* from = &in;
    char* to = reinterpret_cast<char*>(out);
    std::size_t in_left = 1, out_left = sizeof out;
    ASSERT_NE(iconv(cd, &from, &in_left, &to, &out_left), static_cast<std::size_t>(-1)) << code;
    const std::uint32_t want = out[0] | out[1] << 8 | out[2] << 16 | static_cast<std::uint32_t>(out[3]) << 24;
    EXPECT_EQ(static_cast<std::uint32_t>(cp437_unicode[code]), want) << "the character of code 0x" << std::hex << code;
  }
  iconv_close(cd);
  std::set<char32_t> seen;
  for (unsigned code = 0x01; code <= 0xFF; ++code) {
    EXPECT_TRUE(seen.insert(cp437_unicode[code]).second) << "code 0x" << std::hex << code << " shows another code's character";
    if (code < 0x20 || code == 0x7F) {
      EXPECT_GE(cp437_unicode[code], 0x80u) << "the glyph of control code 0x" << std::hex << code;
    }
  }
}

// The host's batching: many changes between two flushes go out in one write.
class HostTest : public RenderTest {
 protected:
  int out_pipe[2] = {-1, -1};
  int in_pipe[2] = {-1, -1};
  std::int64_t now = 1000;
  std::unique_ptr<TerminalHost> th;

  void SetUp() override {
    ASSERT_EQ(pipe(out_pipe), 0);
    ASSERT_EQ(pipe(in_pipe), 0);
    fcntl(out_pipe[0], F_SETFL, O_NONBLOCK);
    HostOptions options;
    options.clock = [this] { return now; };
    options.clock_stride = 1;
    start_host(std::move(options));
  }
  // A host on the fixture's pipes, in place of the one before.
  void start_host(HostOptions options) {
    pc::MachineConfig config;
    config.rows = 4;
    config.columns = 20;
    pc::install_machine(config, nullptr);
    th = std::make_unique<TerminalHost>(in_pipe[0], out_pipe[1], Renderer(TermCaps{}, 4, 20), KeyDecoder(),
                                        std::move(options));
    m = &pc::install_machine(config, th.get());
  }
  void TearDown() override {
    RenderTest::TearDown();
    for (int fd : {out_pipe[0], out_pipe[1], in_pipe[0], in_pipe[1]}) close(fd);
  }
  std::string drain() {
    std::string s;
    char buf[4096];
    ssize_t n;
    while ((n = read(out_pipe[0], buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(n));
    return s;
  }
};

TEST_F(HostTest, ManyCellWritesBetweenFlushesMakeOneBatch) {
  th->sync();
  drain();
  int before = th->counters().writes;
  for (int i = 0; i < 80; ++i) put(i / 20, i % 20, static_cast<unsigned char>('A' + i % 26), 0x07);
  EXPECT_EQ(th->counters().writes, before);  // the clock stood still: nothing written yet
  th->sync();
  EXPECT_EQ(th->counters().writes, before + 1);
  std::string out = drain();
  EXPECT_NE(out.find("ABCDEFGHIJKLMNOPQRST"), std::string::npos) << shown(out);
  EXPECT_NE(out.find("UVWXYZABCDEFGHIJKLMN"), std::string::npos) << shown(out);
}

TEST_F(HostTest, LongOutputIsWrittenAtALimitedRate) {
  th->sync();
  int before = th->counters().writes;
  for (int i = 0; i < 64; ++i) {
    put(0, i % 20, static_cast<unsigned char>('a' + i % 26), 0x07);
    now += 2;  // 128 ms of steady output
  }
  int batches = th->counters().writes - before;
  EXPECT_GE(batches, 6);
  EXPECT_LE(batches, 9);
}

TEST_F(HostTest, TheClockIsReadRarelyWhileChangesComeFastAndSoonWhenTheyComeRarely) {
  int reads = 0;
  HostOptions options;
  options.clock = [&] {
    ++reads;
    return now;
  };
  start_host(std::move(options));
  th->sync();
  reads = 0;
  // Fast: the clock stands still between changes; it is looked at about every 64th.
  for (int i = 0; i < 6400; ++i) put(i / 20 % 4, i % 20, static_cast<unsigned char>('a' + i % 26), 0x07);
  EXPECT_LE(reads, 6400 / 64 + 8);
  EXPECT_GE(reads, 6400 / 64 - 1);
  int before = th->counters().writes;
  now += 100;  // the interval has passed: a frame within one stride of changes
  for (int i = 0; i < 64; ++i) put(0, i % 20, 'x', 0x07);
  EXPECT_EQ(th->counters().writes, before + 1);
  // Rare: one change every 5 ms after a burst, as from a program that writes a line
  // now and then between long computations. The first look comes within a stride;
  // from then on a frame follows within the interval and a change, not 64 changes.
  for (int i = 0; i < 6400; ++i) put(1, i % 20, static_cast<unsigned char>('A' + i % 26), 0x07);
  int written = 0;
  auto changes_until_a_frame = [&] {
    int before_frame = th->counters().writes, changes = 0;
    while (th->counters().writes == before_frame && changes < 100) {
      now += 5;
      put(2, written % 20, static_cast<unsigned char>('a' + written % 23), 0x07);  // never what is there
      ++written;
      ++changes;
    }
    return changes;
  };
  EXPECT_LE(changes_until_a_frame(), 64);
  for (int frames = 0; frames < 5; ++frames) EXPECT_LE(changes_until_a_frame() * 5, 16 + 5);
}

// A terminal gone (the reader of its pipe closed): the write of a frame raises SIGPIPE
// from inside the host's write. A handler that comes then must find the frame marked
// busy, so that the session's handlers wait for the frame to be consistent before they
// write its rest (see TerminalHost::Unsent).
volatile std::sig_atomic_t busy_at_signal = -1;
TerminalHost* host_writing = nullptr;
void note_busy(int) { busy_at_signal = host_writing->unsent.busy; }

TEST_F(HostTest, ASignalFromInsideAFramesWriteFindsTheFrameBusy) {
  struct sigaction sa{}, old{};
  sa.sa_handler = note_busy;
  ASSERT_EQ(sigaction(SIGPIPE, &sa, &old), 0);
  host_writing = th.get();
  close(out_pipe[0]);
  out_pipe[0] = -1;
  put(0, 0, 'x', 0x07);
  th->flush();
  sigaction(SIGPIPE, &old, nullptr);
  host_writing = nullptr;
  EXPECT_EQ(busy_at_signal, 1) << "-1: no signal came; 0: the frame was not marked busy";
  EXPECT_EQ(th->unsent.busy, 0);
}

TEST_F(HostTest, BeepComesAfterTheScreenInTheSameWrite) {
  th->sync();
  drain();
  put(1, 1, 'Q', 0x07);  // held back: within the rate limit
  int before = th->counters().writes;
  th->beep();
  EXPECT_EQ(th->counters().writes, before + 1);
  std::string out = drain();
  ASSERT_FALSE(out.empty());
  EXPECT_NE(out.find('Q'), std::string::npos);
  EXPECT_EQ(out.back(), '\a');
}

TEST_F(HostTest, KeysAreDecodedFromTheInput) {
  ASSERT_EQ(write(in_pipe[1], "\x1b[1;5Hz", 7), 7);
  EXPECT_TRUE(th->key_waiting());
  EXPECT_EQ(th->key_read(), 0x177);
  EXPECT_EQ(th->key_read(), 'z');
}

// Mouse reports go to the driver in their order among the keys: the layer's read
// wakes for each (a keystroke the handler stores) and takes the keys after it.
std::vector<Regs> host_mouse_calls;
void record_host_mouse(const Regs& regs) {
  host_mouse_calls.push_back(regs);
  Regs in, out;
  in.ax = 0x0500;
  in.cx = 0xFF00;
  biosint(0x16, &in, &out);
}

TEST_F(HostTest, MouseReportsAreAskedForOnceTheDriverIsResetAndReachItInOrder) {
  th->sync();
  const std::string before = drain();
  EXPECT_EQ(before.find("\x1b[?100"), std::string::npos);  // no mouse mode before a reset
  EXPECT_EQ(th->end_sequence().find("\x1b[?100"), std::string::npos);

  host_mouse_calls.clear();
  Regs in, out;
  in.ax = 0;
  biosint(0x33, &in, &out);
  th->sync();
  EXPECT_BYTES(drain(), "\x1b[?1002h\x1b[?1006h");
  EXPECT_EQ(th->end_sequence().rfind("\x1b[?1006l\x1b[?1002l", 0), 0u);  // off first, in reverse order
  biosint(0x33, &in, &out);
  th->sync();
  EXPECT_EQ(drain(), "");  // asked for once
  th->invalidate();  // back from a stop, whose restore string turned them off
  th->sync();
  EXPECT_NE(drain().find("\x1b[?1002h\x1b[?1006h"), std::string::npos);

  const std::uint32_t handler = pc::farroutine(record_host_mouse);
  in.ax = 0x0C;
  in.cx = 0xFF;
  in.es = static_cast<std::uint16_t>(handler >> 16);
  in.dx = static_cast<std::uint16_t>(handler & 0xFFFF);
  biosint(0x33, &in, &out);

  const std::string bytes = "a\x1b[<0;5;3Mb\x1b[<0;6;3m";
  ASSERT_EQ(write(in_pipe[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  std::vector<KeyCode> keys;
  std::vector<std::size_t> calls_at;
  for (int i = 0; i < 4; ++i) {
    in.ax = 0x0700;
    biosint(0x21, &in, &out);
    KeyCode k = out.ax & 0xFF;
    if (k == 0) {
      biosint(0x21, &in, &out);
      k = static_cast<KeyCode>(0x100 | (out.ax & 0xFF));
    }
    keys.push_back(k);
    calls_at.push_back(host_mouse_calls.size());
  }
  EXPECT_EQ(keys, (std::vector<KeyCode>{'a', 0x1FF, 'b', 0x1FF}));
  EXPECT_EQ(calls_at, (std::vector<std::size_t>{0, 1, 1, 2}));
  ASSERT_EQ(host_mouse_calls.size(), 2u);
  EXPECT_EQ(host_mouse_calls[0].cx, 4 * 8);
  EXPECT_EQ(host_mouse_calls[0].dx, 2 * 8);
  EXPECT_EQ(host_mouse_calls[1].ax, 0x05);  // moved, and the left button went up
}

TEST_F(HostTest, KeysSetTheKeyboardFlagsAndAPasteReachesTheClipboard) {
  // Ctrl+Alt+Up, then a paste, then a plain key: each key's modifiers show in the BIOS
  // data area's shift flags while the program handles it.
  const std::string input = "\x1b[1;7A\x1b[200~a\rb\x1b[201~q";
  ASSERT_EQ(write(in_pipe[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  auto flags = [] {
    std::uint8_t f[2] = {};
    farpeek(0x40, 0x17, f, 2);
    return (f[1] << 8) | f[0];
  };
  EXPECT_EQ(th->key_read(), 0x198);
  EXPECT_EQ(flags(), 0x030C);  // Ctrl and Alt; left Ctrl and left Alt held
  EXPECT_EQ(th->key_read(), keycode::paste);
  EXPECT_EQ(m->clipboard(), "a\rb");
  EXPECT_EQ(th->key_read(), 'q');
  EXPECT_EQ(flags(), 0);
}

TEST_F(HostTest, ANewSizeIsAKeyOnlyForAProgramThatFollowsIt) {
  th->resized(10, 30);  // the layer does not follow: the machine notes the size, no key
  EXPECT_EQ(m->display_rows(), 10);
  EXPECT_EQ(m->rows(), 4);
  ASSERT_EQ(write(in_pipe[1], "q", 1), 1);
  EXPECT_EQ(th->key_read(), 'q');
  m->set_follow_display(true);
  th->resized(12, 40);
  EXPECT_TRUE(th->key_waiting());
  EXPECT_EQ(th->key_read(), keycode::resize);
  EXPECT_EQ(m->display_columns(), 40);
  EXPECT_EQ(m->rows(), 4);  // taken only when the layer lays out again (scrresize)
}

TEST_F(HostTest, WaitingForAKeyFirstDrawsTheScreen) {
  th->sync();
  drain();
  put(2, 5, 'W', 0x07);
  EXPECT_FALSE(th->key_waiting());  // drawn between keyboard looks: not yet flushed...
  EXPECT_EQ(drain().find('W'), std::string::npos) << "a look between drawings held the program up for a frame";
  EXPECT_FALSE(th->key_waiting());  // ...asked again with nothing drawn: a wait, drawn first
  EXPECT_NE(drain().find('W'), std::string::npos);
}

TEST_F(HostTest, LoneEscArrivesAfterTheDelay) {
  start_host(HostOptions{});
  ASSERT_EQ(write(in_pipe[1], "\x1b", 1), 1);
  std::int64_t start = monotonic_ms();
  EXPECT_EQ(th->key_read(), 0x1B);
  std::int64_t took = monotonic_ms() - start;
  EXPECT_GE(took, KeyDecoder::DEFAULT_ESCAPE_DELAY_MS - 5);
  EXPECT_LT(took, 1000);
}

TEST_F(HostTest, ClosedInputEndsTheWaitWithEsc) {
  close(in_pipe[1]);
  in_pipe[1] = -1;
  EXPECT_TRUE(th->key_waiting());
  EXPECT_EQ(th->key_read(), 0x1B);
  EXPECT_EQ(th->counters().lost_reads, 1);
}

// A mouse report goes to the machine's driver, not to the keyboard: the keyboard's look
// finds no key for it, whether the report was decoded before the look (behind a key
// read since) or read by the look itself.
TEST_F(HostTest, AMouseReportIsNoKeyForTheKeyboardsLook) {
  ASSERT_EQ(write(in_pipe[1], "a\x1b[<0;5;3M", 10), 10);
  EXPECT_TRUE(th->key_waiting());
  EXPECT_EQ(th->key_read(), 'a');
  EXPECT_FALSE(th->key_waiting()) << "a report decoded before the look was taken for a key";
  ASSERT_EQ(write(in_pipe[1], "\x1b[<0;7;2M", 9), 9);
  EXPECT_FALSE(th->key_waiting()) << "a report read by the look was taken for a key";
  ASSERT_EQ(write(in_pipe[1], "z", 1), 1);
  EXPECT_TRUE(th->key_waiting());
  EXPECT_EQ(th->key_read(), 'z');
}

// The host makes its output non-blocking for its writes and puts the descriptor's
// flags back when it finishes and when it goes: a blocking output is blocking again
// for whoever writes to it next, one that was non-blocking stays so.
TEST_F(HostTest, TheOutputsFlagsComeBackWhenTheHostFinishesOrGoes) {
  auto nonblocking = [this] { return (fcntl(out_pipe[1], F_GETFL) & O_NONBLOCK) != 0; };
  ASSERT_FALSE(nonblocking());
  put(0, 0, 'x', 0x07);
  th->flush();
  EXPECT_TRUE(nonblocking()) << "the host's writes would wait inside write";
  th->finish();
  EXPECT_FALSE(nonblocking()) << "finish left the output non-blocking";
  start_host(HostOptions{});
  put(0, 1, 'y', 0x07);
  th->flush();
  pc::install_machine(pc::MachineConfig{}, nullptr);
  th.reset();
  EXPECT_FALSE(nonblocking()) << "the host went and left the output non-blocking";
  fcntl(out_pipe[1], F_SETFL, fcntl(out_pipe[1], F_GETFL) | O_NONBLOCK);
  start_host(HostOptions{});
  put(0, 2, 'z', 0x07);
  th->flush();
  th->finish();
  EXPECT_TRUE(nonblocking()) << "an output that was non-blocking was made blocking";
}

// A terminal that takes its output slowly: the program is never held up between its
// looks at the keyboard, frames made meanwhile are dropped whole, and a flush sends
// everything. Replayed, the bytes show video memory exactly.
TEST_F(RenderTest, ATerminalThatIsBehindHoldsNothingUpAndMissesNoState) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  ASSERT_GE(fcntl(pipe_fds[1], F_SETPIPE_SZ, 4096), 4096);
  int capacity = fcntl(pipe_fds[1], F_GETPIPE_SZ);
  std::int64_t now = 1000;
  {
    HostOptions options;
    options.clock = [&] { return now; };
    options.clock_stride = 1;
    TerminalHost th(-1, pipe_fds[1], Renderer(xterm_scroll_caps("csr indn"), 25, 80), KeyDecoder(), options);
    m = &pc::install_machine(pc::MachineConfig{}, &th);
    testing::TerminalModel model(25, 80, false);
    std::string received;
    auto take = [&] {
      char buf[65536];
      fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
      for (ssize_t n; (n = read(pipe_fds[0], buf, sizeof buf)) > 0;) received.append(buf, static_cast<std::size_t>(n));
    };
    alarm(20);  // a write that waits for this test's reader would hang it
    th.sync();
    take();
    const std::string first = received;
    // Box drawing glyphs are three bytes each: the frame is larger than the pipe.
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) put(r, c, static_cast<unsigned char>(0xB0 + (r + c) % 48), 0x1E);
    EXPECT_FALSE(th.behind());  // the clock stood still: no frame yet
    now += 20;
    put(24, 79, 'E', 0x1E);
    ASSERT_TRUE(th.behind());
    received.clear();
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    // A handler may run meanwhile, so that the program stays stoppable; it finds the
    // rest of the frame to send before its own bytes, so nothing is cut.
    EXPECT_FALSE(sigismember(&mask, SIGTERM));
    EXPECT_GT(th.unsent.size, 0u);
    int writes = th.counters().writes;
    // The screen changes on; the terminal takes nothing, so no frame is made.
    for (int step = 0; step < 50; ++step) {
      now += 20;
      put(0, 0, 'Z', 0x4F);
    }
    put(0, 0, 'Y', 0x1E);
    EXPECT_LE(th.counters().writes - writes, 50);  // one offer per clock tick, none with it still
    take();
    EXPECT_LE(received.size(), static_cast<std::size_t>(capacity));
    EXPECT_EQ(received.find('Z'), std::string::npos);
    // The reader catches up: the rest of the frame goes out, then the next frame.
    std::thread reader([&] {
      for (int i = 0; i < 200 && th.behind(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    for (int i = 0; i < 400 && th.behind(); ++i) {
      take();
      now += 1;
      put(1, 1, 'Q', 0x1E);
    }
    reader.join();
    EXPECT_FALSE(th.behind());
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    EXPECT_FALSE(sigismember(&mask, SIGTERM));
    EXPECT_EQ(th.unsent.size, 0u);
    // A flush sends everything, whatever the terminal's pace.
    std::thread slow([&] {
      for (int i = 0; i < 50; ++i) {
        take();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
    for (int r = 0; r < 25; ++r) put(r, 10, 'W', 0x70);
    EXPECT_TRUE(th.flush());
    slow.join();
    take();
    alarm(0);
    model.feed(first + received);
    EXPECT_EQ(model.mismatch(*m), "");
    EXPECT_EQ(received.find('Z'), std::string::npos);  // the states while behind: dropped
    pc::install_machine(pc::MachineConfig{}, nullptr);
  }
  close(pipe_fds[0]);
  close(pipe_fds[1]);
}


// A terminal that takes its output at a steady pace, slower than the program makes
// frames: a pipe of 16 KiB, of which the test reads a number of bytes every
// millisecond of the host's clock.
class SlowTerminalTest : public RenderTest {
 protected:
  int fds[2] = {-1, -1};
  std::int64_t now = 1000;
  std::string received;

  void SetUp() override {
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_GE(fcntl(fds[1], F_SETPIPE_SZ, 16384), 16384);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    alarm(30);  // a flush that waits for this test's reader would hang it
  }
  void TearDown() override {
    alarm(0);
    RenderTest::TearDown();
    close(fds[0]);
    close(fds[1]);
  }
  std::unique_ptr<TerminalHost> host_on_pipe(TermCaps caps, HostOptions options = {}) {
    options.clock = [this] { return now; };
    options.clock_stride = 1;
    auto th = std::make_unique<TerminalHost>(-1, fds[1], Renderer(std::move(caps), 25, 80), KeyDecoder(),
                                             std::move(options));
    m = &pc::install_machine(pc::MachineConfig{}, th.get());
    return th;
  }
  void take(std::size_t at_most) {
    char buf[65536];
    ssize_t n = read(fds[0], buf, std::min(at_most, sizeof buf));
    if (n > 0) received.append(buf, static_cast<std::size_t>(n));
  }
  // A flush, with a reader that steps in only if the flush still waits after a while:
  // true when the flush needed it.
  bool flush_needed_the_reader(TerminalHost& th) {
    std::atomic<bool> done{false}, helped{false};
    std::thread reader([&] {
      for (int waited = 0; waited < 300 && !done; waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      while (!done) {
        helped = true;
        take(65536);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    EXPECT_TRUE(th.flush());
    done = true;
    reader.join();
    take(65536);
    return helped;
  }
  static int frames_in(const std::string& bytes) {
    int n = 0;
    for (std::size_t at = 0; (at = bytes.find("\x1b[?25l", at)) != std::string::npos; ++at) ++n;
    return n;
  }
};

// Once the host has learnt the terminal's pace, a new frame waits until the terminal
// has room for it and for one more: a flush (a key wait, a beep, the end) then goes
// out at once instead of waiting behind frames the terminal has not shown yet. Frames
// still come all along, whole, and the terminal ends showing video memory exactly.
TEST_F(SlowTerminalTest, AFlushNeverWaitsBehindFramesNotYetShown) {
  auto th = host_on_pipe(TermCaps{});
  th->sync();
  take(65536);
  for (int ms = 0; ms < 3000; ++ms) {
    // Four rows of new text each millisecond: every frame repaints the screen, some
    // 2 KiB, about four times what the terminal takes in a frame's time.
    for (int row = ms * 4 % 25, n = 0; n < 4; ++n, row = (row + 1) % 25)
      for (int c = 0; c < 80; ++c) put(row, c, static_cast<unsigned char>('A' + (ms + row * 3 + c) % 26), 0x1E);
    ++now;
    take(32);  // 32 KB/s
  }
  const int frames = frames_in(received);
  EXPECT_FALSE(flush_needed_the_reader(*th));
  EXPECT_GE(frames, 20);  // the pace allows some 45
  testing::TerminalModel model(25, 80, false);
  model.feed(received);
  EXPECT_FALSE(model.cut());
  EXPECT_EQ(model.mismatch(*m), "");
}

// A terminal that stops taking its output for two seconds and then goes on at its
// old pace: the pace learnt meanwhile (nothing taken) does not keep frames back once
// it takes bytes again.
TEST_F(SlowTerminalTest, ATerminalThatStopsAndGoesOnGetsFramesAgain) {
  auto th = host_on_pipe(TermCaps{});
  auto run = [&](int ms_long, std::size_t pace) {
    for (int ms = 0; ms < ms_long; ++ms) {
      for (int c = 0; c < 80; ++c) put(ms % 25, c, static_cast<unsigned char>('a' + (ms + c) % 26), 0x1E);
      ++now;
      take(pace);
    }
  };
  run(2000, 32);
  const int before = frames_in(received);
  received.clear();
  run(2000, 0);
  received.clear();
  run(2000, 32);
  EXPECT_GE(frames_in(received), before / 2) << before;
  EXPECT_FALSE(flush_needed_the_reader(*th));
}

// The dialog of the converter scrolls on while the terminal is behind: the frame
// that follows once it has caught up moves the rows the text scrolled meanwhile with
// the terminal's own scrolling and sends only the new ones, not the whole window.
TEST_F(SlowTerminalTest, AFrameAfterTheTerminalCaughtUpCostsTheRowsScrolledNotTheWindow) {
  auto th = host_on_pipe(xterm_scroll_caps("csr indn"));
  int first = 0;
  draw_dialog(first);
  th->sync();
  take(65536);
  // The terminal reads nothing for a while: the frames fill its buffer.
  for (int frames = 0; frames < 20 && !th->behind(); ++frames) {
    draw_dialog(first += 40);  // a new window of text, some 2 KiB a frame
    now += 20;
    put(24, 0, static_cast<unsigned char>('a' + frames), 0x07);  // the frame, taken now
  }
  ASSERT_TRUE(th->behind());
  const int before = first;
  for (int k = 0; k < 5; ++k) {  // five scrolls of a row while the terminal is behind
    now += 20;
    draw_dialog(++first);
  }
  for (int i = 0; i < 100 && th->behind(); ++i) {  // it catches up: the frame under way goes out
    take(65536);
    now += 1;
    th->input_wait();
  }
  ASSERT_FALSE(th->behind());
  take(65536);
  const std::size_t caught_up = received.size();
  ASSERT_TRUE(th->flush());
  take(65536);
  const std::string next = received.substr(caught_up);
  ASSERT_EQ(first - before, 5);
  // Five rows up within the rows of the border's sides, then five rows of the text.
  EXPECT_NE(next.find("\x1b[2;21r\x1b[5S\x1b[1;25r"), std::string::npos) << shown(next);
  EXPECT_GE(next.size(), 5u * 78u);
  // Each new row: 78 letters, two 3-byte borders, their moves and attributes.
  EXPECT_LT(next.size(), 5u * (78 + 6 + 40) + 60) << shown(next);
  testing::TerminalModel model(25, 80, false);
  model.feed(received);
  EXPECT_EQ(model.mismatch(*m), "");
  EXPECT_FALSE(model.cut());
}

// Where the system tells how much of the output the terminal has not taken yet (a
// serial line does; here the pipe's own count stands for it), a new frame starts
// only once at most a quarter of one is left: about one frame is ever on its way,
// and a flush goes out at once.
TEST_F(SlowTerminalTest, WhereTheQueueIsToldAboutOneFrameIsOnItsWay) {
  ASSERT_GE(fcntl(fds[1], F_SETPIPE_SZ, 65536), 65536);
  HostOptions options;
  options.output_queued = [this] {
    int queued = 0;
    return ioctl(fds[0], FIONREAD, &queued) == 0 ? static_cast<long>(queued) : -1L;
  };
  auto th = host_on_pipe(TermCaps{}, std::move(options));
  th->sync();
  take(65536);
  int most = 0;
  for (int ms = 0; ms < 3000; ++ms) {
    for (int row = ms * 4 % 25, n = 0; n < 4; ++n, row = (row + 1) % 25)
      for (int c = 0; c < 80; ++c) put(row, c, static_cast<unsigned char>('A' + (ms + row * 3 + c) % 26), 0x1E);
    ++now;
    take(32);
    int queued = 0;
    ioctl(fds[0], FIONREAD, &queued);
    most = std::max(most, queued);
  }
  // Frames are some 2 KiB: the queue holds about one at a time, never the pipe's 64 KiB.
  EXPECT_LE(most, 5000);
  EXPECT_GE(frames_in(received), 30);  // the pace allows some 45
  EXPECT_FALSE(flush_needed_the_reader(*th));
  testing::TerminalModel model(25, 80, false);
  model.feed(received);
  EXPECT_EQ(model.mismatch(*m), "");
}

}  // namespace
}  // namespace casement::term
