// The steps of the cell writer that the block echo takes too: the new line, the word
// wrap without margins and the cell moves they make. Inline, as both run them for
// every row of converted text.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "casement/text.h"
#include "casement/windows.h"
#include "core/cells.h"

namespace casement::textimpl {

// The new-line step: row down; on the last row scroll (1) with WIN_SCROLL, else row 0.
// scroll() makes the one-line scroll of the buffer (the block echo counts its own).
template <class Scroll>
inline int newline(Window& w, Scroll&& scroll) {
  if (w.cur_row < w.buf_rows - 1) {
    ++w.cur_row;
    return 0;
  }
  if (w.flags & WIN_SCROLL) {
    scroll();
    w.cur_row = static_cast<std::int16_t>(w.buf_rows - 1);
    return 1;
  }
  w.cur_row = 0;
  return 0;
}
inline int newline(int number, Window& w) {
  return newline(w, [number] { bufscroll(number); });
}
// The last column before c, not left of left, whose character is a space; -1: none.
inline int space_before(const Cell* row, int c, int left) {
  if (c <= left) return -1;
  const std::size_t span = static_cast<std::size_t>(c - left);
  const std::size_t at = cells::last_char(row + left, span, ' ');
  return at == span ? -1 : left + static_cast<int>(at);
}

// cellshift: count Cells from first moved by distance (overlapping allowed).
inline void shift_cells(Cell* first, std::ptrdiff_t distance, std::ptrdiff_t count) {
  if (first == nullptr || count <= 0 || distance == 0) return;
  std::memmove(first + distance, first, static_cast<std::size_t>(count) * sizeof(Cell));
}

inline Cell fill_cell(const Window& w) { return make_cell(w.fill_char, w.fill_attr); }

inline void set_char(Cell& cell, unsigned char ch) { cell = static_cast<Cell>((cell & 0xFF00) | ch); }

// The cells of a run of first..last that fit in a row from column at on: a run
// placed further right than it started loses its end at the row's end.
inline int fitting(const Window& w, int first, int last, int at) {
  return std::max(0, std::min(last - first + 1, w.buf_cols - at));
}

// Copies the word in columns first..last of row src to row dest from column at,
// over what stood there (as much of it as fits before the row's end), and turns the
// word's old cells that it did not land on into spaces (attributes kept).
inline void move_word_over(Window& w, int src, int first, int last, int dest, int at) {
  const int n = w.buf_cols;
  const int len = fitting(w, first, last, at);
  Cell* from = w.cells + static_cast<std::ptrdiff_t>(src) * n + first;
  Cell* to = w.cells + static_cast<std::ptrdiff_t>(dest) * n + at;
  std::memmove(to, from, static_cast<std::size_t>(len) * sizeof(Cell));
  for (int c = first; c <= last; ++c) {
    if (src == dest && c >= at && c < at + len) continue;
    set_char(w.cells[static_cast<std::ptrdiff_t>(src) * n + c], ' ');
  }
}

// The word in columns first..last of the only row of a one-row scrolling buffer:
// the scroll takes the row away, so the word comes back alone at column at of a
// row of fill cells, as the new last row of a taller buffer would show it (as much
// of it as fits before the row's end).
inline void word_on_fresh_row(Window& w, int first, int last, int at) {
  const int len = fitting(w, first, last, at);
  std::memmove(w.cells + at, w.cells + first, static_cast<std::size_t>(len) * sizeof(Cell));
  for (int c = 0; c < w.buf_cols; ++c)
    if (c < at || c >= at + len) w.cells[c] = fill_cell(w);
}

// Word wrap without margins, the space in column s of row r: the word after it goes to
// the start of the next row. scroll() as for newline.
template <class Scroll>
inline void wrap_after_space(Window& w, int r, int s, Scroll&& scroll) {
  const int n = w.buf_cols, h = w.buf_rows;
  const int k = s + 1;
  if (r == h - 1) {
    if (!(w.flags & WIN_SCROLL)) {
      // No row below and no scrolling: the cursor goes on at row 0 (as bufadvance
      // sends it there), and so does the word: it is copied to the start of row 0
      // over what stood there and its old cells in the last row become spaces.
      move_word_over(w, r, k, n - 1, 0, 0);
      w.cur_row = 0;
      w.cur_col = static_cast<std::int16_t>(n - k - 1);
      return;
    }
    if (h == 1) {
      word_on_fresh_row(w, k, n - 1, 0);
      w.cur_row = 0;
      w.cur_col = static_cast<std::int16_t>(n - k - 1);
      return;
    }
    scroll();
    r = h - 2;
  }
  w.cur_col = static_cast<std::int16_t>(n - k - 1);
  w.cur_row = static_cast<std::int16_t>(r + 1);
  // The space lands in the last column of its row, the word at column 0 of the next;
  // everything behind it moves on by the same distance and what passes the end is lost.
  Cell* source = w.cells + static_cast<std::ptrdiff_t>(r) * n + s;
  shift_cells(source, n - k, static_cast<std::ptrdiff_t>(h - 1 - r) * n);
  Cell* source_row = w.cells + static_cast<std::ptrdiff_t>(r) * n;
  for (int i = s + 1; i < n; ++i) set_char(source_row[i], ' ');
}
inline void wrap_after_space(int number, Window& w, int r, int s) {
  wrap_after_space(w, r, s, [number] { bufscroll(number); });
}

}  // namespace casement::textimpl
