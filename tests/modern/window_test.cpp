// Window handles: opened from options, written, moved and closed through the handle,
// and a handle whose window is gone failing every call instead of reaching another.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "modern/modern_fixture.h"

namespace casement::modern {
namespace {

using testing::code_of;
using testing::ModernTest;

// Opens windows through modern handles on the emulated machine and compares what the handles
// answer with the screen's cells and with the layer's own tables, window_state above all. Each
// case gets its own session, started after the base set-up, and takes its windows through open().
// The handles are locals of the test body, so they go before the session, a member of the fixture.
// Places given to a handle count from the window's interior or its buffer, while at() and row()
// count from the screen's corner, so a border shifts the two by one row and one column.
class ModernWindow : public ModernTest {
 protected:
  Session s;
  void SetUp() override {
    ModernTest::SetUp();
    s = start();
  }
  // A refused window is recorded with EXPECT, since ASSERT cannot be used in a function that
  // returns a value. The case then goes on with an empty handle, so a test that depends on the
  // window checks is_open() itself.
  Window open(const WindowOptions& o) {
    auto w = s.open(o);
    EXPECT_TRUE(w.has_value()) << w.error().text;
    return w.has_value() ? std::move(w).value() : Window();
  }
};

TEST_F(ModernWindow, OpensWhereTheOptionsSayWithTitleBorderAndScheme) {
  Window w = open({.top = 2, .left = 10, .height = 6, .width = 30, .title = " Log ", .scheme = 3});
  ASSERT_TRUE(w.is_open());
  EXPECT_EQ(w.number(), 1);
  EXPECT_EQ(*w.place(), (Position{2, 10}));
  // The border takes a row and a column on each side: 6 - 2 = 4 rows and 30 - 2 = 28 columns.
  EXPECT_EQ(*w.size(), (Size{4, 28}));
  // substr() counts bytes, and a line character takes several in UTF-8. Byte 10 is column 10 only
  // because the ten cells to the left are blanks of one byte each. The title's 5 characters leave
  // 23 of the 28 columns: 11 lines before it and 12 after.
  EXPECT_EQ(row(2).substr(10), "╔═══════════ Log ════════════╗");
  EXPECT_EQ(row(7).substr(10), "╚════════════════════════════╝");
  EXPECT_EQ(cell_attr(m->cell(2, 10)), scheme_state.scheme[3].slot[SLOT_BORDER]);
  EXPECT_EQ(cell_attr(m->cell(3, 11)), scheme_state.scheme[3].slot[SLOT_FILL]);
  // Without a height or a width the window reaches the screen's bottom and right edge.
  Window rest = open({.top = 10, .left = 40});
  ASSERT_TRUE(rest.is_open()) << "a window without a height or a width refused";
  EXPECT_EQ(*rest.place(), (Position{10, 40}));
  // On a screen of 25 by 80 this is 13 rows by 38 columns.
  EXPECT_EQ(*rest.size(), (Size{screen_state.rows - 10 - 2, screen_state.columns - 40 - 2}));
}

TEST_F(ModernWindow, TheBorderOptionPicksTheLines) {
  struct Case {
    Border border;
    const char* top_left;
    // It also serves as the interior's first column, as the window sits in the screen's corner and
    // a border is as thick on the left as on top.
    int interior_top;  // the interior's first screen row
  };
  const Case cases[] = {{Border::double_line, "╔", 1},
                        {Border::single_line, "┌", 1},
                        {Border::single_double, "╒", 1},
                        {Border::none, " ", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.top_left);
    Window w = open({.top = 0, .left = 0, .height = 4, .width = 12, .border = c.border});
    // The top row is taken before anything is written: without a border the x below lands on the
    // corner cell itself, which must first be seen blank.
    const std::string top = testing::screenshot_row(testing::screenshot(*m), 0);
    // The expected corner gives the length to compare, because a line character is longer than one
    // byte and the blank is not.
    EXPECT_EQ(top.substr(0, std::string(c.top_left).size()), c.top_left);
    ASSERT_TRUE(w.say(0, 0, "x").has_value());
    EXPECT_EQ(at(c.interior_top, c.interior_top, 1), "x");
  }
}

TEST_F(ModernWindow, OptionsThatCannotBeMetAreErrorsWithTheirText) {
  struct Case {
    WindowOptions options;
    int code;
  };
  // The first two miss the 25 by 80 screen by their far edge: 20 + 10 = 30 rows and 75 + 10 = 85
  // columns. The schemes 10 and -2 lie one past either end of the range taken further down.
  const Case cases[] = {
      {{.top = 20, .left = 0, .height = 10, .width = 10}, errc::bad_place},  // past the bottom
      {{.top = 0, .left = 75, .height = 3, .width = 10}, errc::bad_place},   // past the right edge
      {{.top = 0, .left = 0, .height = 2, .width = 10}, errc::bad_place},    // no room inside the border
      {{.scheme = 10}, errc::bad_argument},
      {{.scheme = -2}, errc::bad_argument},
      {{.height = -1}, errc::bad_argument},
      {{.width = -1}, errc::bad_argument},
      {{.buffer_rows = -1}, errc::bad_argument},
      {{.buffer_cols = -1}, errc::bad_argument},
  };
  for (const Case& c : cases) {
    auto w = s.open(c.options);
    ASSERT_FALSE(w.has_value());
    EXPECT_EQ(w.error().code, c.code);
    EXPECT_EQ(w.error().text, errortext(c.code));
  }
  // A refused open must leave nothing behind in the layer, neither a window nor a number in use.
  EXPECT_EQ(window_state.open_count, 0);
  // The ends of the schemes are taken: -1 (the one of the window's number) and 9.
  for (int scheme : {-1, 9}) {
    // The handle goes at the end of each pass and closes its window. With a border, 3 by 3 leaves
    // an interior of a single cell.
    auto w = s.open({.top = 0, .left = 0, .height = 3, .width = 3, .scheme = scheme});
    EXPECT_TRUE(w.has_value()) << "scheme " << scheme;
  }
}

TEST_F(ModernWindow, TheFiftyFirstWindowIsRefusedWithTheLayersCode) {
  std::vector<Window> windows;
  // The vector has to keep the handles, as a handle that goes closes its window and frees the
  // number. When the vector grows it moves them, which must not close anything either.
  for (int i = 0; i < MAX_WINDOWS; ++i) windows.push_back(open({.top = 0, .left = 0, .height = 3, .width = 3}));
  auto one_more = s.open({.top = 0, .left = 0, .height = 3, .width = 3});
  ASSERT_FALSE(one_more.has_value());
  EXPECT_EQ(one_more.error().code, ERR_NO_WINDOW);
  EXPECT_EQ(one_more.error().text, "no free window number");
  // That code is the last refusal's only: the next open refused for its place says so.
  windows.pop_back();
  // One number is free again by now, so the place is the only thing left to refuse: 20 + 10 rows
  // do not fit in 25.
  auto misplaced = s.open({.top = 20, .left = 0, .height = 10, .width = 10});
  EXPECT_EQ(code_of(misplaced), errc::bad_place) << "an earlier refusal's code given for a window past the bottom";
  windows.clear();  // every handle closes its window
  EXPECT_EQ(window_state.open_count, 0);
}

TEST_F(ModernWindow, TheHandleClosesItsWindowWhenItGoesAndAMoveHandsItOver) {
  // Row 4 is the first interior row of the window opened next, so it shows both that the window
  // covers the screen and that closing it brings the old contents back.
  const std::string before = row(4);
  {
    Window a = open({.top = 3, .left = 5, .height = 4, .width = 20, .title = " A "});
    EXPECT_NE(row(4), before);
    Window b = std::move(a);
    EXPECT_FALSE(a.is_open());  // NOLINT(bugprone-use-after-move): a moved-from handle names no window
    EXPECT_TRUE(b.is_open());
    // Both handles still exist here but only b names the window. When the scope ends the window is
    // closed once, through b.
    EXPECT_EQ(window_state.open_count, 1);
  }
  EXPECT_EQ(window_state.open_count, 0);
  EXPECT_EQ(row(4), before);

  Window c = open({.top = 1, .left = 1, .height = 4, .width = 10});
  Window d = open({.top = 10, .left = 1, .height = 4, .width = 10});
  c = std::move(d);  // c's own window closes
  EXPECT_EQ(window_state.open_count, 1);
  // The place tells which window is left: row 10 was d's, while c's own stood at row 1.
  EXPECT_EQ(*c.place(), (Position{10, 1}));
}

TEST_F(ModernWindow, PrintWorksControlCodesWrapAndScrollAndSayWritesAtAPlace) {
  Window w = open({.top = 0, .left = 0, .height = 5, .width = 12,
                   .flags = WindowFlag::shown | WindowFlag::cursor | WindowFlag::wrap | WindowFlag::scroll});
  // The interior is 3 rows by 10 columns. "two words " fills the second row exactly, so "wrap"
  // goes whole to the third.
  ASSERT_TRUE(w.print("one\r\ntwo words wrap").has_value());
  EXPECT_EQ(at(1, 1, 10), "one       ");
  EXPECT_EQ(at(2, 1, 10), "two words ");
  EXPECT_EQ(at(3, 1, 10), "wrap      ");
  ASSERT_TRUE(w.print(" and more").has_value());  // wrapping past the last row scrolls
  EXPECT_EQ(at(1, 1, 10), "two words ");
  // "wrap and " takes 9 of the 10 columns, so "more" needs a fourth row: the text moves up by one
  // and the first line is lost.
  EXPECT_EQ(at(2, 1, 10), "wrap and  ");
  EXPECT_EQ(at(3, 1, 10), "more      ");
  ASSERT_TRUE(w.say(0, 6, "AT").has_value());
  EXPECT_EQ(at(1, 7, 2), "AT");
  // The interior's rows are 0 to 2, so row 3 is the first one refused.
  EXPECT_EQ(code_of(w.say(3, 0, "x")), errc::bad_place);
  ASSERT_TRUE(w.clear().has_value());
  EXPECT_EQ(at(1, 1, 10), std::string(10, ' '));
}

TEST_F(ModernWindow, SayNumberWritesThroughThePictureOrSaysWhyNot) {
  Window w = open({.top = 0, .left = 0, .height = 4, .width = 30});
  // The picture is 8 characters wide and fills in the decimals, so 1234.5 shows as 1,234.50.
  // Interior place (1, 2) is screen place (2, 3).
  ASSERT_TRUE(w.say_number(1, 2, 1234.5, "#,###.##").has_value());
  EXPECT_EQ(at(2, 3, 8), "1,234.50");
  ASSERT_TRUE(w.say_number(0, 0, 7, "").has_value());  // no picture: the widest number
  EXPECT_EQ(at(1, 1, 20), std::string(19, ' ') + "7");
  // The place is good here and only the picture is one character too long; the next call has a
  // good picture and a row past the two there are.
  EXPECT_EQ(code_of(w.say_number(0, 0, 1, std::string(NUM_MASK_MAX + 1, '#'))), errc::bad_argument);
  EXPECT_EQ(code_of(w.say_number(2, 0, 1, "#")), errc::bad_place);
}

TEST_F(ModernWindow, PrintGoesToItsOwnWindowAndRaisesIt) {
  Window back = open({.top = 0, .left = 0, .height = 5, .width = 20});
  Window front = open({.top = 2, .left = 5, .height = 5, .width = 20});
  // The two line ends bring the cursor to interior row 2, screen row 3. The word takes columns 1
  // to 6 there, and the front window covers from column 5 on, so its last two letters show only if
  // the back window is raised.
  ASSERT_TRUE(back.print("\r\n\r\nbehind").has_value());
  EXPECT_EQ(window_state.current_window, back.number());
  EXPECT_EQ(at(3, 1, 6), "behind");
}

TEST_F(ModernWindow, MovesResizesHidesAndShowsThroughTheHandle) {
  Window w = open({.top = 2, .left = 2, .height = 5, .width = 20, .title = " M "});
  ASSERT_TRUE(w.say(0, 0, "text").has_value());
  ASSERT_TRUE(w.move_to(10, 30).has_value());
  EXPECT_EQ(*w.place(), (Position{10, 30}));
  EXPECT_EQ(at(11, 31, 4), "text");
  EXPECT_EQ(at(3, 3, 4), "    ");
  ASSERT_TRUE(w.resize(4, 10).has_value());
  EXPECT_EQ(*w.size(), (Size{2, 8}));
  // The window is 4 rows high by now, and 23 + 4 = 27 is past the 25 rows; likewise 10 + 40 for
  // the resize. A refused call leaves the window where it was, as the text found at its old place
  // after show() confirms.
  EXPECT_EQ(code_of(w.move_to(23, 0)), errc::bad_place);
  EXPECT_EQ(code_of(w.resize(40, 10)), errc::bad_place);
  ASSERT_TRUE(w.hide().has_value());
  EXPECT_EQ(at(11, 31, 4), "    ");
  // The corner would have room for the window, so the refusal comes from its being hidden.
  EXPECT_EQ(code_of(w.move_to(0, 0)), errc::not_shown);
  ASSERT_TRUE(w.show().has_value());
  EXPECT_EQ(at(11, 31, 4), "text");
  // It has the same place and size as w and covers it completely, so the text can be seen again
  // only once w is raised.
  Window other = open({.top = 10, .left = 30, .height = 4, .width = 10});
  ASSERT_TRUE(w.select().has_value());
  EXPECT_EQ(window_state.current_window, w.number());
  EXPECT_EQ(at(11, 31, 4), "text");  // raised above the other
  // Down to a single cell, without a border; nothing less.
  Window thin = open({.top = 20, .left = 70, .height = 2, .width = 3, .border = Border::none});
  ASSERT_TRUE(thin.resize(1, 1).has_value());
  EXPECT_EQ(*thin.size(), (Size{1, 1}));
  EXPECT_EQ(code_of(thin.resize(0, 1)), errc::bad_place);
  EXPECT_EQ(code_of(thin.resize(1, 0)), errc::bad_place);
}

TEST_F(ModernWindow, TheViewScrollsOverABufferLargerThanTheWindow) {
  Window w = open({.top = 0, .left = 0, .height = 5, .width = 12, .buffer_rows = 20, .buffer_cols = 40});
  ASSERT_TRUE(w.say(10, 20, "deep").has_value());
  // The cursor comes along into the new view, to the view's cell nearest to it: the
  // interior is 3 rows by 10 columns.
  ASSERT_TRUE(w.cursor(19, 39).has_value());
  ASSERT_TRUE(w.scroll_view(0, 0).has_value());
  EXPECT_EQ(*w.cursor(), (Position{2, 9}));
  ASSERT_TRUE(w.scroll_view(9, 18).has_value());
  EXPECT_EQ(*w.view(), (Position{9, 18}));
  // Buffer place (10, 20) less the view's (9, 18) is (1, 2) in the interior, and the border makes
  // it (2, 3) on the screen.
  EXPECT_EQ(at(2, 3, 4), "deep");
  ASSERT_TRUE(w.scroll_view(100, 100).has_value());  // held to the buffer
  // The last view that still fills the interior starts at row 20 - 3 = 17 and column 40 - 10 = 30.
  EXPECT_EQ(*w.view(), (Position{17, 30}));
  Window above = open({.top = 0, .left = 0, .height = 5, .width = 12});
  // Unlike print() and select(), scrolling the view does not raise the window.
  ASSERT_TRUE(w.scroll_view(9, 18).has_value());
  EXPECT_EQ(at(2, 3, 4), "    ");  // still under the window above it
}

TEST_F(ModernWindow, TheCursorIsSetAndReadInTheBuffer) {
  Window w = open({.top = 4, .left = 4, .height = 5, .width = 12});
  ASSERT_TRUE(w.cursor(2, 3).has_value());
  EXPECT_EQ(*w.cursor(), (Position{2, 3}));
  // The screen's cursor is the window's corner, plus one for the border, plus the place: 4 + 1 + 2
  // = 7 and 4 + 1 + 3 = 8.
  EXPECT_EQ(m->cursor().row, 7);
  EXPECT_EQ(m->cursor().col, 8);
  EXPECT_EQ(code_of(w.cursor(3, 0)), errc::bad_place);
  EXPECT_EQ(code_of(w.cursor(-1, 0)), errc::bad_place);
}

// Every call that takes a place in the buffer takes its last row and column, and
// refuses one past either end on every side.
TEST_F(ModernWindow, EveryCallWithAPlaceTakesTheBuffersEdgesAndNothingPast) {
  Window w = open({.top = 0, .left = 0, .height = 4, .width = 10});  // a buffer of 2 x 8
  // Each call writes a single character or only sets the cursor, so in the last column a refusal
  // can come only from the place and not from the text's length.
  const std::vector<std::pair<const char*, std::function<int(int, int)>>> calls = {
      {"say", [&](int r, int c) { return code_of(w.say(r, c, "x")); }},
      {"say attr", [&](int r, int c) { return code_of(w.say(r, c, "x", 0x1F)); }},
      {"say_number", [&](int r, int c) { return code_of(w.say_number(r, c, 5, "#")); }},
      {"cursor", [&](int r, int c) { return code_of(w.cursor(r, c)); }},
  };
  const struct {
    int row, col, code;
  } places[] = {{1, 7, 0}, {0, 0, 0}, {2, 0, errc::bad_place}, {0, 8, errc::bad_place},
                {-1, 0, errc::bad_place}, {0, -1, errc::bad_place}};
  for (const auto& [name, call] : calls)
    for (const auto& p : places) EXPECT_EQ(call(p.row, p.col), p.code) << name << " at " << p.row << ", " << p.col;
}

// Every call of a handle whose window is gone, and what it must give.
void expect_every_call_gone(Window& w) {
  // The arguments are ones an open window of the callers' size would take, so window_gone can come
  // only from the handle. A call added to Window belongs in this table too.
  const std::vector<std::pair<const char*, std::function<int()>>> calls = {
      {"print", [&] { return code_of(w.print("x")); }},
      {"say", [&] { return code_of(w.say(0, 0, "x")); }},
      {"say attr", [&] { return code_of(w.say(0, 0, "x", 0x1F)); }},
      {"clear", [&] { return code_of(w.clear()); }},
      {"move_to", [&] { return code_of(w.move_to(1, 1)); }},
      {"resize", [&] { return code_of(w.resize(4, 4)); }},
      {"place", [&] { return code_of(w.place()); }},
      {"size", [&] { return code_of(w.size()); }},
      {"select", [&] { return code_of(w.select()); }},
      {"hide", [&] { return code_of(w.hide()); }},
      {"show", [&] { return code_of(w.show()); }},
      {"scroll_view", [&] { return code_of(w.scroll_view(0, 0)); }},
      {"view", [&] { return code_of(w.view()); }},
      {"cursor", [&] { return code_of(w.cursor(0, 0)); }},
      {"cursor get", [&] { return code_of(w.cursor()); }},
      {"close", [&] { return code_of(w.close()); }},
  };
  for (const auto& [name, call] : calls) EXPECT_EQ(call(), errc::window_gone) << name;
  EXPECT_FALSE(w.is_open());
  EXPECT_EQ(w.number(), 0);
}

TEST_F(ModernWindow, AHandleUsedAfterItsWindowIsGoneGivesErrorsNeverAnotherWindow) {
  Window closed = open({.top = 1, .left = 1, .height = 4, .width = 10});
  ASSERT_TRUE(closed.close().has_value());
  expect_every_call_gone(closed);

  Window moved = open({.top = 1, .left = 1, .height = 4, .width = 10});
  Window taker = std::move(moved);
  // The window itself is still open under taker; the old handle must fail without reaching it.
  expect_every_call_gone(moved);  // NOLINT(bugprone-use-after-move)

  // Closed behind the handle's back, and its number given to a window of another.
  Window stale = open({.top = 1, .left = 20, .height = 4, .width = 10});
  // The number is read first, because the handle gives 0 once its window is gone.
  const int number = stale.number();
  winclose(number);
  const int classic = winopen(15, 40, 19, 60, " Other ", WIN_BORDER | WIN_SHOWN, 0, 0, 1, ' ');
  // The case proves something only if the layer hands out the same number again: a handle that
  // went by the number alone would now reach the other window.
  ASSERT_EQ(classic, number);
  expect_every_call_gone(stale);
  // The calls just made include hide, move_to and close, so a window still open and still showing
  // its title was touched by none of them.
  EXPECT_TRUE(window_state.table[classic].flags & WIN_OPEN);
  EXPECT_NE(row(15).find("Other"), std::string::npos);
}

TEST_F(ModernWindow, AHandleOutlivingItsSessionGivesErrorsAndIsDestroyedSafely) {
  Window kept = open({.top = 1, .left = 1, .height = 4, .width = 10});
  // The handle outlives the running session and is destroyed at the end of the body, when the
  // session has ended already.
  ASSERT_TRUE(s.end().has_value());
  expect_every_call_gone(kept);
  EXPECT_EQ(code_of(Window::open(s, {})), errc::no_session);
}

}  // namespace
}  // namespace casement::modern
