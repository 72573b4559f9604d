// The window record's constructor and the window file writer.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "casement/core.h"
#include "casement/display.h"
#include "casement/pc.h"
#include "casement/windows.h"
#include "windows/geometry.h"

namespace casement {

using detail::valid_number;

namespace {

// The buffer of a record with these corners and border width b: at least the interior,
// and never less than one cell, so that the cursor always has a cell to stand on. The
// record holds the row and column counts in 16-bit fields, and the buffer is bounded in
// bytes (WIN_BUFFER_LIMIT); the sizes are computed wide, so no request wraps. False for
// a buffer past either.
bool buffer_size(int b, int top, int left, int bottom, int right, int buf_rows, int buf_cols, long& brows,
                 long& bcols) {
  brows = std::max<long>(buf_rows, bottom - top + 1 - 2 * b);
  bcols = std::max<long>(buf_cols, right - left + 1 - 2 * b);
  if (brows < 1) brows = 1;
  if (bcols < 1) bcols = 1;
  return brows <= WIN_BUFFER_MAX_SIDE && bcols <= WIN_BUFFER_MAX_SIDE &&
         brows * bcols * static_cast<long>(sizeof(Cell)) <= WIN_BUFFER_LIMIT;
}

// A copy of a title that is not empty in counted memory, or null for none. False: no
// memory.
bool title_copy(const char* title, char*& copy) {
  copy = nullptr;
  if (title == nullptr || title[0] == '\0') return true;
  copy = static_cast<char*>(memalloc(std::strlen(title) + 1, 1));
  if (copy == nullptr) return false;
  zemstrcpy(copy, title);
  return true;
}

}  // namespace

int wininit(int number, unsigned flags, int top, int left, int bottom, int right, int fill_char,
            int fill_attr, int border_attr, int text_attr, int edit_attr, int field_attr,
            int title_attr, const char* title, int buf_rows, int buf_cols) {
  pc::settle();
  if (!valid_number(number)) return -1;
  Window& w = window_state.table[number];
  if (w.flags & WIN_OPEN) {
    core_state.last_error = ERR_WINDOW_OPEN;
    return -1;
  }

  // Corners outside the screen fall back to its edges, so the record always lies on it.
  const int rows = screen_state.rows, cols = screen_state.columns;
  if (top < 0 || top > rows - 1) top = 0;
  if (left < 0 || left > cols - 1) left = 0;
  if (bottom < top || bottom > rows - 1) bottom = rows - 1;
  if (right < left || right > cols - 1) right = cols - 1;

  long brows = 0, bcols = 0;
  if (!buffer_size(detail::border_width(flags), top, left, bottom, right, buf_rows, buf_cols, brows, bcols)) {
    core_state.last_error = ERR_TOO_LARGE;
    return -1;
  }
  Cell* cells = static_cast<Cell*>(memalloc(static_cast<std::size_t>(brows) * static_cast<std::size_t>(bcols),
                                            sizeof(Cell)));
  if (cells == nullptr) return -1;
  char* copy = nullptr;
  if (!title_copy(title, copy)) {
    memfree(cells);
    return -1;
  }

  w.flags = static_cast<std::uint16_t>(flags);
  w.top = static_cast<std::int16_t>(top);
  w.left = static_cast<std::int16_t>(left);
  w.bottom = static_cast<std::int16_t>(bottom);
  w.right = static_cast<std::int16_t>(right);
  w.buf_rows = static_cast<std::int16_t>(brows);
  w.buf_cols = static_cast<std::int16_t>(bcols);
  w.margin_left = 0;
  w.margin_right = static_cast<std::int16_t>(bcols - 1);
  w.fill_char = static_cast<std::uint8_t>(fill_char);
  w.fill_attr = static_cast<std::uint16_t>(fill_attr);
  w.border_attr = static_cast<std::uint16_t>(border_attr);
  w.text_attr = static_cast<std::uint16_t>(text_attr);
  w.edit_attr = static_cast<std::uint16_t>(edit_attr);
  w.field_attr = static_cast<std::uint16_t>(field_attr);
  w.title_attr = static_cast<std::uint16_t>(title_attr);
  w.cur_col = w.cur_row = w.view_row = w.view_col = 0;
  w.cells = cells;
  w.title = copy;
  return 0;
}

int winsave(int number, const char* path) {
  pc::settle();
  if (!valid_number(number) || !(window_state.table[number].flags & WIN_OPEN)) return -4;
  const Window& w = window_state.table[number];
  // No path names no file: it cannot be created.
  std::FILE* f = path != nullptr ? std::fopen(path, "wb") : nullptr;
  if (f == nullptr) return -1;

  // The numbers are the record's 16-bit words read as signed values, as the file's
  // line holds them: an attribute word of -1 goes out as -1, not as 65535. Only the
  // fill character is a byte, written as 0..255.
  auto word = [](unsigned v) { return static_cast<int>(static_cast<std::int16_t>(v)); };
  int header = std::fprintf(f, "%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d\n%s\n", w.top, w.left,
                            w.bottom, w.right, word(w.flags), w.buf_rows, w.buf_cols, w.fill_char,
                            word(w.border_attr), word(w.fill_attr), word(w.text_attr), word(w.edit_attr),
                            word(w.field_attr), word(w.title_attr), w.cur_col, w.cur_row, w.view_row, w.view_col,
                            w.title != nullptr ? w.title : "");
  // Each cell goes out as its character byte, then its attribute byte, whatever the
  // host's byte order.
  const std::size_t count = detail::buffer_cells(w);
  std::size_t written = 0;
  if (header >= 0) {
    unsigned char chunk[512];
    for (std::size_t i = 0; i < count;) {
      std::size_t n = 0;
      for (; n + 2 <= sizeof chunk && i < count; ++i, n += 2) {
        chunk[n] = cell_char(w.cells[i]);
        chunk[n + 1] = cell_attr(w.cells[i]);
      }
      std::size_t put = std::fwrite(chunk, 1, n, f);
      written += put;
      if (put < n) break;
    }
  }
  // A header that could not be written counts as a short write too.
  if (header < 0 || written < count * 2) {
    std::fclose(f);
    return -2;
  }
  if (std::fclose(f) != 0) return -3;
  return 0;
}

}  // namespace casement
