// The geometry of a window record, for every layer that computes with it: which
// numbers name a window, how wide its border is, the size of its interior and of its
// buffer, and where a cursor outside the buffer comes back in.
#pragma once
#include <cstddef>
#include <cstdint>

#include "casement/display.h"
#include "casement/windows.h"

namespace casement::detail {

// Window numbers 0 (the screen) to MAX_WINDOWS index the window table.
inline bool valid_number(int number) { return number >= 0 && number <= MAX_WINDOWS; }

// Columns (and rows) the border takes on each side, of a record or of its flags.
inline int border_width(unsigned flags) { return (flags & WIN_BORDER) ? 1 : 0; }
inline int border_width(const Window& w) { return border_width(w.flags); }

// The interior: the outer rectangle less the border (negative for a record whose
// corners leave no room for its border).
inline int interior_rows(const Window& w) { return w.bottom - w.top + 1 - 2 * border_width(w); }
inline int interior_cols(const Window& w) { return w.right - w.left + 1 - 2 * border_width(w); }

// The outer rectangle.
inline int outer_rows(const Window& w) { return w.bottom - w.top + 1; }
inline int outer_cols(const Window& w) { return w.right - w.left + 1; }

// The Cells of the buffer, and the index of a buffer position in them.
inline std::size_t buffer_cells(const Window& w) {
  return static_cast<std::size_t>(w.buf_rows) * static_cast<std::size_t>(w.buf_cols);
}
inline std::ptrdiff_t buffer_index(const Window& w, int row, int col) {
  return static_cast<std::ptrdiff_t>(row) * w.buf_cols + col;
}

// The index of a screen position in the screen image and the backdrop, whose rows are
// as long as the screen's (callers have clipped the position to the screen).
inline std::size_t screen_index(int row, int col) {
  return static_cast<std::size_t>(row) * static_cast<std::size_t>(screen_state.columns) + static_cast<std::size_t>(col);
}

// The cursor inside the view: viewfollow would leave the view where it is.
inline bool cursor_in_view(const Window& w) {
  const int ih = interior_rows(w), iw = interior_cols(w);
  return w.cur_col >= w.view_col && w.cur_col < w.view_col + iw && w.cur_row >= w.view_row &&
         w.cur_row < w.view_row + ih;
}

// The rule that brings a window's cursor back inside its buffer, for wincursor and for
// the cell writer, which stores at a cursor that a control code may have left outside
// with no wincursor after it. One step past a line's end goes to the start of the next
// line and past the last row to row 0; one step before column 0 goes to the last
// column of the previous row and before row 0 to the last row. Farther below 0 the
// same rule goes on: a column moves back as many whole rows as it needs to come
// inside, and a row counts back from the bottom (floor modulo), so any value ends
// inside the buffer. A buffer without cells puts the cursor at (0, 0).
inline void cursor_into_buffer(Window& w) {
  const int n = w.buf_cols, h = w.buf_rows;
  int row = w.cur_row, col = w.cur_col;
  if (col >= 0 && col < n && row >= 0 && row < h) return;
  if (n <= 0 || h <= 0) {
    w.cur_row = w.cur_col = 0;
    return;
  }
  if (col >= n) {
    col %= n;
    row += 1;
  }
  if (row >= h) row %= h;
  if (col < 0) {
    const int back = (-col + n - 1) / n;
    col += back * n;
    row -= back;
  }
  if (row < 0) {
    row %= h;
    if (row < 0) row += h;
  }
  w.cur_row = static_cast<std::int16_t>(row);
  w.cur_col = static_cast<std::int16_t>(col);
}

}  // namespace casement::detail
