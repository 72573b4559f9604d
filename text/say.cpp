// Positioned output, attribute painting and clearing to the end of a line.
#include <algorithm>
#include <cstring>

#include "casement/text.h"
#include "text/internal.h"
#include "windows/update.h"

namespace casement {

using detail::border_width;
using textimpl::follow_current;
using textimpl::open_window;
using textimpl::window_path;

void winsay(int row, int col, const char* str, int attr) {
  textimpl::settle();
  curset(row, col);
  if (attr == -1)
    attr = window_path() ? window_state.table[window_state.current_window].text_attr : display_state.default_text_attr;
  winputsattr(str, attr);
}

void winsaydef(int row, int col, const char* str) {
  textimpl::settle();
  winsay(row, col, str, -1);
}

void winputsattr(const char* str, int attr) {
  textimpl::settle();
  if (str == nullptr) return;
  const auto* p = reinterpret_cast<const unsigned char*>(str);
  if (window_path()) {
    const int n = window_state.current_window;
    text_state.cursor_update = 0;
    for (; *p != 0; ++p) bufputc(n, *p, attr);
    text_state.cursor_update = 1;
    const Window& w = window_state.table[n];
    curset(w.cur_row, w.cur_col);
    return;
  }
  for (; *p != 0; ++p) winputc(*p, attr);
}

int winlocate(int number, int row, int col) {
  textimpl::settle();
  Window* w = open_window(number);
  if (!w) return -1;
  if (number == window_state.current_window) {
    display_state.cursor_row = static_cast<std::int16_t>(row);
    display_state.cursor_col = static_cast<std::int16_t>(col);
  }
  w->cur_row = static_cast<std::int16_t>(row);
  w->cur_col = static_cast<std::int16_t>(col);
  wincursor(number);
  return 0;
}

void winsayin(int number, int row, int col, const char* str) {
  textimpl::settle();
  if (!detail::valid_number(number)) return;
  int attr = window_path() ? window_state.table[number].text_attr : display_state.default_text_attr;
  winsayinattr(number, row, col, str, attr);
}

void winsayinattr(int number, int row, int col, const char* str, int attr) {
  textimpl::settle();
  // A window that is not open takes no text; its record (freed, or never built) is
  // left alone rather than given a cursor that nothing could normalise.
  Window* w = open_window(number);
  if (!w) return;
  w->cur_row = static_cast<std::int16_t>(row);
  w->cur_col = static_cast<std::int16_t>(col);
  if (attr < 0) attr = window_path() ? w->text_attr : display_state.default_text_attr;
  wincursor(number);
  winputsin(number, str, attr);
  follow_current();
}

void winputsin(int number, const char* str, int attr) {
  textimpl::settle();
  if (str == nullptr) return;
  text_state.cursor_update = 0;
  for (const auto* p = reinterpret_cast<const unsigned char*>(str); *p != 0; ++p) bufputc(number, *p, attr);
  text_state.cursor_update = 1;
  follow_current();
}

int winpaint(int number, int attr, int count) {
  textimpl::settle();
  Window* wp = open_window(number);
  if (!wp) return -1;
  Window& w = *wp;
  // The run must lie inside the buffer: a negative count or one that passes the end
  // of the buffer is refused.
  const std::ptrdiff_t total = static_cast<std::ptrdiff_t>(detail::buffer_cells(w));
  const std::ptrdiff_t at = detail::buffer_index(w, w.cur_row, w.cur_col);
  if (count < 0 || at < 0 || at + count > total) return -1;
  for (std::ptrdiff_t i = at; i < at + count; ++i)
    w.cells[i] = static_cast<Cell>((w.cells[i] & 0x00FF) | ((attr & 0xFF) << 8));

  const int b = border_width(w);
  const int sr = w.cur_row - w.view_row + w.top + b;
  const int sc = w.cur_col - w.view_col + w.left + b;
  const int shown = std::min(count, w.right - sc + 1 - b);
  if (w.flags & WIN_SHOWN) {
    composeall(number);
    // Only the cursor's row reaches the display, and only the part of it that lies
    // on the screen.
    if (shown > 0) detail::image_span_to_display(sr, sc, sc + shown - 1);
  }
  if ((w.flags & WIN_CURSOR) && text_state.cursor_update) follow_current();
  return 0;
}

void bufclreol(int number, int attr) {
  textimpl::settle();
  Window* wp = open_window(number);
  if (!wp) return;
  Window& w = *wp;
  if (attr < 0) attr = w.fill_attr;
  // A cursor outside the buffer clears nothing.
  if (w.cur_row >= 0 && w.cur_row < w.buf_rows && w.cur_col >= 0 && w.cur_col < w.buf_cols) {
    Cell* row = w.cells + detail::buffer_index(w, w.cur_row, 0);
    std::fill(row + w.cur_col, row + w.buf_cols, make_cell(w.fill_char, static_cast<unsigned>(attr)));
  }
  if (w.flags & WIN_SHOWN) {
    composeall(number);
    winflush(number);
    follow_current();
  }
}

void winclreol() {
  textimpl::settle();
  if (window_path()) {
    bufclreol(window_state.current_window, -1);
  } else {
    winclreolattr(display_state.default_fill_attr);
  }
}

void winclreolattr(int attr) {
  textimpl::settle();
  if (window_path()) {
    bufclreol(window_state.current_window, attr);
    return;
  }
  scrscrollup(display_state.cursor_row, display_state.cursor_col, display_state.cursor_row, screen_state.columns - 1, 0,
              attr);
}

void strblank(char* buffer, int n) {
  // Outside the operation's limits (no buffer, or no room even for the NUL): nothing.
  if (buffer == nullptr || n <= 0) return;
  std::memset(buffer, ' ', static_cast<std::size_t>(n - 1));
  buffer[n - 1] = '\0';
}

}  // namespace casement
