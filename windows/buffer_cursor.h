// The one rule that brings a window's cursor back inside its buffer, for wincursor and
// for the cell writer, which stores at a cursor that a control code may have left
// outside with no wincursor after it.
#pragma once
#include <cstdint>

#include "casement/windows.h"

namespace casement::detail {

// One step past a line's end goes to the start of the next line and past the last row
// to row 0; one step before column 0 goes to the last column of the previous row and
// before row 0 to the last row. Farther below 0 the same rule goes on: a column moves
// back as many whole rows as it needs to come inside, and a row counts back from the
// bottom (floor modulo), so any value ends inside the buffer. A buffer without cells
// puts the cursor at (0, 0).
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
