// The cell writer: one cell into a window's buffer at its cursor, the control codes,
// word wrap. What changed goes to the windows layer's screen update
// (windows/update.h).
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "casement/keytable.h"
#include "casement/pc.h"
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
// what stands there (the rest of the buffer does not shift).
void margin_wordwrap(int number, Window& w, Columns cols, int r, int s) {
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
    bufscroll(number);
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
  pc::settle();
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
int advance(int number, Window& w, Columns cols, int changed) {
  if (w.cur_col < cols.right) {
    ++w.cur_col;
    return changed;
  }
  w.cur_col = static_cast<std::int16_t>(cols.left);
  if (newline(number, w)) changed = 1;
  return changed;
}
}  // namespace

int bufadvance(int number, int changed) {
  pc::settle();
  Window* wp = open_window(number);
  if (!wp) return -1;
  return advance(number, *wp, column_bounds(*wp), changed);
}

void cellshift(Cell* first, std::ptrdiff_t distance, std::ptrdiff_t count) {
  textimpl::shift_cells(first, distance, count);
}

void bufwordwrap(int number, [[maybe_unused]] Cell* cell) {
  pc::settle();
  Window* wp = open_window(number);
  if (!wp) return;
  Window& w = *wp;
  const Columns cols = column_bounds(w);
  const int r = w.cur_row, c = w.cur_col;
  // Only a cell just written in the wrap column starts a word wrap.
  if (r < 0 || r >= w.buf_rows || c != cols.right) return;
  const int s = space_before(w.cells + detail::buffer_index(w, r, 0), c, cols.left);
  // No space: bufadvance breaks the line at the character.
  if (s < 0) return;
  if (w.flags & WIN_MARGINS) {
    margin_wordwrap(number, w, cols, r, s);
    return;
  }
  wrap_after_space(number, w, r, s);
}

int winexposed(int number, int row, int col) {
  pc::settle();
  return detail::span_covered(number, row, col, row, col) ? 0 : 1;
}

int bufputc(int number, int ch, int attr) {
  pc::settle();
  return textimpl::put_cell(number, ch, attr);
}

int textimpl::put_cell(int number, int ch, int attr) {
  ch &= 0xFF;
  const detail::CellSlot slot = detail::cell_slot(number, textimpl::is_control(ch));
  if (slot.w == nullptr) return -1;
  Window& w = *slot.w;
  const detail::Before& before = slot.before;
  int changed = 0;
  if (slot.acts) {
    changed = bufctrl(number, ch, attr);
  } else {
    const Columns cols = column_bounds(w);
    if (w.cur_col < cols.left) {
      w.cur_col = static_cast<std::int16_t>(cols.left);
    } else if (w.cur_col > cols.right) {
      w.cur_col = static_cast<std::int16_t>(cols.left);
      changed |= newline(number, w);
    }
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(w.cur_row) * w.buf_cols + w.cur_col;
    if (w.flags & WIN_INSERT) {
      // The cells from the cursor on move one place on; the last cell of the buffer is lost.
      std::ptrdiff_t tail = static_cast<std::ptrdiff_t>(detail::buffer_cells(w)) - at - 1;
      if (tail > 0) {
        cellshift(w.cells + at, 1, tail);
        changed = 1;
      }
    }
    const Cell cell = make_cell(static_cast<unsigned char>(ch), static_cast<unsigned>(attr));
    w.cells[at] = cell;
    const int row = w.cur_row, col = w.cur_col;
    if ((w.flags & WIN_WRAP) && col == cols.right && ch != ' ') {
      bufwordwrap(number, &w.cells[at]);
      changed = 1;
    }
    // The window's record does not move, and a word wrap keeps the columns.
    changed = advance(number, w, cols, changed);
    // The screen update of the Cell as it was stored, the view, the cursor.
    detail::cell_stored(number, w,
                        {row, col, cell, before, changed != 0, text_state.always_recompose != 0,
                         text_state.cursor_update != 0});
    return 0;
  }

  if (w.flags & WIN_SHOWN) {
    const int moved = detail::cursor_in_view(w) ? 0 : viewfollow(number);
    if (moved || changed || text_state.always_recompose)
      detail::window_changed(number, before, text_state.always_recompose != 0);
    if ((w.flags & WIN_CURSOR) && text_state.cursor_update) textimpl::follow_current();
  }
  return 0;
}

std::size_t textimpl::put_run(int number, const unsigned char* p, int attr) {
  Window* wp = open_window(number);
  if (!wp) return 0;
  Window& w = *wp;
  if ((w.flags & WIN_INSERT) || text_state.always_recompose != 0) return 0;
  const int r = w.cur_row, c = w.cur_col;
  // A cursor outside the buffer or left of the margin is the cell writer's to bring in.
  if (r < 0 || r >= w.buf_rows || c < 0 || c >= w.buf_cols) return 0;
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
