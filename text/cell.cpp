// The cell writer: one cell into a window's buffer at its cursor, the control codes,
// word wrap. What changed goes to the windows layer's screen update
// (windows/update.h).
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "casement/keytable.h"
#include "casement/text.h"
#include "core/cells.h"
#include "core/scoped.h"
#include "text/internal.h"
#include "text/wrap.h"
#include "windows/geometry.h"
#include "windows/update.h"

namespace casement {

using textimpl::fill_cell;
using textimpl::move_word_over;
using textimpl::newline;
using textimpl::open_window;
using textimpl::space_before;
using textimpl::word_on_fresh_row;
using textimpl::wrap_after_space;

namespace {

// The columns the cursor keeps to: the whole buffer row, or the margins under
// WIN_MARGINS (brought inside the buffer, right never left of left).
struct Columns {
  int left, right;
};
Columns column_bounds(const Window& w) {
  int last = w.buf_cols - 1;
  if (!(w.flags & WIN_MARGINS)) return {0, last};
  int left = std::clamp<int>(w.margin_left, 0, last);
  int right = std::clamp<int>(w.margin_right, left, last);
  return {left, right};
}

// Word wrap between margins: the word moves to the left margin of the next row over
// what stands there (the rest of the buffer does not shift). scroll() makes the
// one-line scroll of the buffer.
template <class Scroll>
void margin_wordwrap(Window& w, Columns cols, int r, int s, Scroll&& scroll) {
  const int last = cols.right, len = last - s;
  int dest;
  if (r + 1 < w.buf_rows) {
    dest = r + 1;
  } else if (!(w.flags & WIN_SCROLL)) {
    dest = 0;
  } else if (w.buf_rows == 1) {
    word_on_fresh_row(w, s + 1, last, cols.left);
    w.cur_row = 0;
    w.cur_col = static_cast<std::int16_t>(cols.left + len - 1);
    return;
  } else {
    scroll();
    r -= 1;
    dest = w.buf_rows - 1;
  }
  move_word_over(w, r, s + 1, last, dest, cols.left);
  w.cur_row = static_cast<std::int16_t>(dest);
  w.cur_col = static_cast<std::int16_t>(cols.left + len - 1);
}

// Insert mode: CR breaks the line. The rows below the cursor's row move down one row
// (the last row falls off the end), the rest of the cursor's row moves to the start
// (the left margin) of the row below, now otherwise blank, and the cursor's row is
// cleared from the cursor on; the cursor goes to the start of the new row. On the
// last row the buffer scrolls first; without WIN_SCROLL there is no row to push into:
// the result is -1 and CR acts as it does without insert mode. Otherwise 1.
int break_line(int number, Window& w, Columns cols) {
  detail::cursor_into_buffer(w);
  const int n = w.buf_cols, h = w.buf_rows, c = w.cur_col;
  int r = w.cur_row;
  if (r == h - 1) {
    if (!(w.flags & WIN_SCROLL)) return -1;
    if (h == 1) {
      word_on_fresh_row(w, c, n - 1, cols.left);
      w.cur_col = static_cast<std::int16_t>(cols.left);
      return 1;
    }
    bufscroll(number);
    r = h - 2;
    w.cur_row = static_cast<std::int16_t>(r);
  }
  auto row = [&](int i) { return w.cells + static_cast<std::ptrdiff_t>(i) * n; };
  if (h - 2 - r > 0) std::memmove(row(r + 2), row(r + 1), static_cast<std::size_t>(h - 2 - r) * n * sizeof(Cell));
  std::fill_n(row(r + 1), n, fill_cell(w));
  const int len = std::min(n - c, n - cols.left);
  std::memcpy(row(r + 1) + cols.left, row(r) + c, static_cast<std::size_t>(len) * sizeof(Cell));
  // Clearing the rest of the line is an intermediate step: keep it off the display.
  {
    const coreimpl::ScopedValue<std::uint16_t> suspended(window_state.refresh_suspended, 1);
    bufclreol(number, -1);
  }
  w.cur_row = static_cast<std::int16_t>(r + 1);
  w.cur_col = static_cast<std::int16_t>(cols.left);
  return 1;
}

}  // namespace

int isbufctrl(int code) { return textimpl::is_control(code) ? 1 : 0; }

int bufctrl(int number, int code, [[maybe_unused]] int attr) {
  textimpl::settle();
  Window* wp = open_window(number);
  if (!wp) return 0;
  Window& w = *wp;
  const Columns cols = column_bounds(w);
  int changed = 0;
  if (code == 13) {
    int broken = (w.flags & WIN_INSERT) ? break_line(number, w, cols) : -1;
    if (broken < 0) {
      w.cur_col = static_cast<std::int16_t>(cols.left);
      changed |= newline(number, w);
    } else {
      changed |= broken;
    }
  }
  if (code == 10) changed |= newline(number, w);
  if (code == 9) {
    int limit = std::clamp<int>(text_state.tab_count, 2, TAB_STOP_COUNT);
    int next = text_state.tab_stops[1];
    for (int i = 1; i < limit; ++i) {
      if (text_state.tab_stops[i] > w.cur_col) {
        next = text_state.tab_stops[i];
        break;
      }
    }
    w.cur_col = static_cast<std::int16_t>(next);
  }
  if (code == keytable_state.key_backspace) --w.cur_col;
  if (code == keytable_state.key_left) --w.cur_col;
  if (code == keytable_state.key_right) ++w.cur_col;
  if (code == keytable_state.key_up) --w.cur_row;
  if (code == keytable_state.key_down) ++w.cur_row;
  if (viewfollow(number)) changed = 1;
  return changed;
}

namespace {

// The cursor one place on after a stored Cell: along the row, else to the left column
// of a new line. scroll() as for margin_wordwrap.
template <class Scroll>
int advance(Window& w, Columns cols, int changed, Scroll&& scroll) {
  if (w.cur_col < cols.right) {
    ++w.cur_col;
    return changed;
  }
  w.cur_col = static_cast<std::int16_t>(cols.left);
  if (newline(w, scroll)) changed = 1;
  return changed;
}

// The word wrap of a Cell just stored at the cursor: in the wrap column, the word
// before it moves to the next row (see bufwordwrap). scroll() as for margin_wordwrap.
template <class Scroll>
void word_wrap(Window& w, Columns cols, Scroll&& scroll) {
  const int r = w.cur_row, c = w.cur_col;
  // Only a cell just written in the wrap column starts a word wrap.
  if (r < 0 || r >= w.buf_rows || c != cols.right) return;
  const int s = space_before(w.cells + detail::buffer_index(w, r, 0), c, cols.left);
  // No space: the advance breaks the line at the character.
  if (s < 0) return;
  if (w.flags & WIN_MARGINS) {
    margin_wordwrap(w, cols, r, s, scroll);
    return;
  }
  wrap_after_space(w, r, s, scroll);
}

// bufscroll of window number, for the steps above.
auto scroll_of(int number) {
  return [number] { bufscroll(number); };
}

}  // namespace

int bufadvance(int number, int changed) {
  textimpl::settle();
  Window* wp = open_window(number);
  if (!wp) return -1;
  return advance(*wp, column_bounds(*wp), changed, scroll_of(number));
}

void cellshift(Cell* first, std::ptrdiff_t distance, std::ptrdiff_t count) {
  textimpl::shift_cells(first, distance, count);
}

void bufwordwrap(int number, [[maybe_unused]] Cell* cell) {
  textimpl::settle();
  Window* wp = open_window(number);
  if (!wp) return;
  word_wrap(*wp, column_bounds(*wp), scroll_of(number));
}

int winexposed(int number, int row, int col) {
  textimpl::settle();
  return detail::span_covered(number, row, col, row, col) ? 0 : 1;
}

int bufputc(int number, int ch, int attr) {
  textimpl::settle();
  if (!detail::valid_number(number)) return -1;
  return textimpl::put_cell(number, ch, attr);
}

namespace {

// A control code that window number (w) acts on instead of storing it (WIN_CONTROL):
// the cursor moved as bufctrl moves it, then the screen update of a shown window.
int act_on(int number, Window& w, int ch, int attr) {
  const detail::Before before = detail::before_change(w);
  const int changed = bufctrl(number, ch, attr);
  if (w.flags & WIN_SHOWN) {
    const int moved = detail::cursor_in_view(w) ? 0 : viewfollow(number);
    if (moved || changed || text_state.always_recompose)
      detail::window_changed(number, before, text_state.always_recompose != 0);
    if ((w.flags & WIN_CURSOR) && text_state.cursor_update) textimpl::follow_current();
  }
  return 0;
}

}  // namespace

// The Cell goes where the window's record alone says; then the screen update hears in
// one call what the step did: the Cell, the scrolls, whether anything else changed.
int textimpl::put_cell(int number, int ch, int attr) {
  ch &= 0xFF;
  Window& w = window_state.table[number];
  if (!writable(w)) return -1;
  if ((w.flags & WIN_CONTROL) && is_control(ch)) return act_on(number, w, ch, attr);
  // A control code may have left the cursor outside the buffer with no wincursor
  // after it (string writers, windows not current or without WIN_CURSOR).
  if (!cursor_inside(w)) detail::cursor_into_buffer(w);
  int scrolls = 0;
  const auto scroll = [number, &scrolls] {
    bufscroll(number);
    ++scrolls;
  };
  int changed = 0;
  const Columns cols = column_bounds(w);
  if (w.cur_col < cols.left) {
    w.cur_col = static_cast<std::int16_t>(cols.left);
  } else if (w.cur_col > cols.right) {
    w.cur_col = static_cast<std::int16_t>(cols.left);
    changed |= newline(w, scroll);
  }
  const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(w.cur_row) * w.buf_cols + w.cur_col;
  if (w.flags & WIN_INSERT) {
    // The cells from the cursor on move one place on; the last cell of the buffer is lost.
    const std::ptrdiff_t tail = static_cast<std::ptrdiff_t>(detail::buffer_cells(w)) - at - 1;
    if (tail > 0) {
      cellshift(w.cells + at, 1, tail);
      changed = 1;
    }
  }
  const Cell cell = make_cell(static_cast<unsigned char>(ch), static_cast<unsigned>(attr));
  w.cells[at] = cell;
  const int row = w.cur_row, col = w.cur_col;
  if ((w.flags & WIN_WRAP) && col == cols.right && ch != ' ') {
    word_wrap(w, cols, scroll);
    changed = 1;
  }
  // The window's record does not move, and a word wrap keeps the columns.
  changed = advance(w, cols, changed, scroll);
  detail::cell_stored(
      number, w,
      {row, col, cell, scrolls, changed != 0, text_state.always_recompose != 0, text_state.cursor_update != 0});
  return 0;
}

std::size_t textimpl::put_run(int number, const unsigned char* p, int attr) {
  Window* wp = open_window(number);
  if (!wp) return 0;
  Window& w = *wp;
  if ((w.flags & WIN_INSERT) || text_state.always_recompose != 0) return 0;
  const int r = w.cur_row, c = w.cur_col;
  // A cursor outside the buffer or left of the margin is the cell writer's to bring in.
  if (!textimpl::cursor_inside(w)) return 0;
  const Columns cols = column_bounds(w);
  if (c < cols.left) return 0;
  // The Cells before the wrap column, where the cursor moves on along the row; in a
  // shown window, as far as the cursor stays in view after each of them.
  int room = cols.right - c;
  if (w.flags & WIN_SHOWN) {
    if (!detail::cursor_in_view(w)) return 0;
    room = std::min(room, w.view_col + detail::interior_cols(w) - 1 - c);
  }
  // What ends a run: the string's end, its escapes and control codes, and with
  // WIN_CONTROL the codes the cell writer acts on.
  const bool control = (w.flags & WIN_CONTROL) != 0;
  int k = 0;
  for (; k < room; ++k) {
    const unsigned char ch = p[k];
    if (ch == 0 || ch == '^' || ch == 9 || ch == 10 || ch == 13 || (control && textimpl::is_control(ch))) break;
  }
  if (k < 2) return 0;
  Cell* at = w.cells + detail::buffer_index(w, r, c);
  for (int i = 0; i < k; ++i) at[i] = make_cell(p[i], static_cast<unsigned>(attr));
  w.cur_col = static_cast<std::int16_t>(c + k);
  detail::run_stored(number, w, {r, c, k, text_state.cursor_update != 0});
  return static_cast<std::size_t>(k);
}

}  // namespace casement
