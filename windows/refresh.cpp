// Stacking, composition into the screen image, copies to the display, the view that
// follows the cursor and the window cursor.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "casement/display.h"
#include "casement/pc.h"
#include "casement/windows.h"
#include "core/cells.h"
#include "windows/geometry.h"
#include "windows/update.h"

namespace casement {

using detail::border_width;
using detail::interior_cols;
using detail::interior_rows;
using detail::valid_number;

namespace {

// The screen image index of a screen position; callers have clipped it to the screen.
std::size_t at(int row, int col) { return detail::screen_index(row, col); }

// A rectangle of screen positions, clipped to the screen (empty when nothing remains).
struct Span {
  int top, left, bottom, right;
  bool empty() const { return top > bottom || left > right; }
};
Span clip(int top, int left, int bottom, int right) {
  return Span{std::max(top, 0), std::max(left, 0), std::min(bottom, screen_state.rows - 1),
              std::min(right, screen_state.columns - 1)};
}

// The screen buffers exist only after start-up; nothing is painted before it.
bool buffers_ready() { return window_state.screen_image != nullptr && window_state.backdrop != nullptr; }

// Positions 1..stack_count, never beyond the list itself.
int stack_size() { return std::clamp<int>(window_state.stack_count, 0, MAX_WINDOWS); }

int stack_position(int number) {
  for (int p = 1; p <= stack_size(); ++p)
    if (window_state.window_stack[p] == number) return p;
  return 0;
}

}  // namespace

int stackhas(int number) { return stack_position(number) != 0 ? 1 : 0; }

void stacktop(int number) {
  pc::settle();
  const int top = stack_size();
  if (top == 0) return;
  if (int p = stack_position(number); p != 0)
    for (int q = p; q < top; ++q) window_state.window_stack[q] = window_state.window_stack[q + 1];
  window_state.window_stack[top] = static_cast<std::int16_t>(number);
}

void stackremove(int number) {
  pc::settle();
  const int top = stack_size();
  if (int p = stack_position(number); p != 0)
    for (int q = p; q < top; ++q) window_state.window_stack[q] = window_state.window_stack[q + 1];
}

int wincompose(int number) {
  pc::settle();
  if (!valid_number(number)) return -1;
  Window& w = window_state.table[number];
  if (!detail::clamp_view(w)) return -1;
  const int b = border_width(w), ih = interior_rows(w), iw = interior_cols(w);

  if (!buffers_ready() || w.cells == nullptr) return 0;
  // Only what both the buffer and the screen hold is copied, so a record whose buffer
  // is smaller than its interior, or a rectangle off a screen made smaller by a mode
  // change, cannot reach outside either array.
  const int rows = std::min(ih, w.buf_rows - w.view_row);
  const int cols = std::min(iw, w.buf_cols - w.view_col);
  const Span s = clip(w.top + b, w.left + b, w.top + b + rows - 1, w.left + b + cols - 1);
  if (s.empty()) return 0;
  for (int r = s.top; r <= s.bottom; ++r) {
    const Cell* src = w.cells + static_cast<std::size_t>(w.view_row + r - (w.top + b)) * w.buf_cols +
                      (w.view_col + s.left - (w.left + b));
    std::copy(src, src + (s.right - s.left + 1), window_state.screen_image + at(r, s.left));
  }
  return 0;
}

void composeothers(int number) {
  pc::settle();
  for (int p = 1; p <= stack_size(); ++p) {
    const int n = window_state.window_stack[p];
    if (n == number || !valid_number(n)) continue;
    const Window& w = window_state.table[n];
    if (!(w.flags & WIN_SHOWN)) continue;
    wincompose(n);
    if (w.flags & WIN_BORDER) winborder(n, -1);
  }
}

// The argument is not used: every shown window is painted (-1 is no window).
void composeall(int) {
  pc::settle();
  composeothers(-1);
}

void winerase(int number) {
  pc::settle();
  if (!valid_number(number) || !buffers_ready()) return;
  const Window& w = window_state.table[number];
  const Span s = clip(w.top, w.left, w.bottom, w.right);
  if (s.empty()) return;
  for (int r = s.top; r <= s.bottom; ++r)
    std::copy(window_state.backdrop + at(r, s.left), window_state.backdrop + at(r, s.right) + 1,
              window_state.screen_image + at(r, s.left));
}

void winflush(int number) {
  pc::settle();
  if (window_state.refresh_suspended) detail::note_flush_held();
  if (window_state.refresh_suspended || !valid_number(number) || !buffers_ready()) return;
  const Window& w = window_state.table[number];
  detail::note_flushed(number);
  const Span s = clip(w.top, w.left, w.bottom, w.right);
  if (s.empty()) return;
  for (int r = s.top; r <= s.bottom; ++r)
    scrput(r, s.left, window_state.screen_image + at(r, s.left), s.right - s.left + 1);
}

int winselect(int number) {
  pc::settle();
  if (!valid_number(number) || !(window_state.table[number].flags & WIN_OPEN)) return -1;
  Window& w = window_state.table[number];
  const int previous = window_state.current_window;
  if ((w.flags & WIN_SHOWN) && number != window_state.current_window) {
    winerase(number);
    composeothers(number);
    if (w.flags & WIN_BORDER) winborder(number, -1);
    wincompose(number);
    stacktop(number);
    winflush(number);
    window_state.current_window = static_cast<std::int16_t>(number);
    wincursor(number);
  } else {
    // Hidden, or already current: nothing is repainted.
    window_state.current_window = static_cast<std::int16_t>(number);
    if (stackhas(number)) stacktop(number);
  }
  display_state.cursor_row = w.cur_row;
  display_state.cursor_col = w.cur_col;
  return previous;
}

int winshow(int number) {
  pc::settle();
  if (!valid_number(number)) return -1;
  Window& w = window_state.table[number];
  if (w.bottom > screen_state.rows - 1 || w.right > screen_state.columns - 1) return -2;
  if (!(w.flags & WIN_OPEN)) return -1;
  if (w.flags & WIN_SHOWN) return 0;
  w.flags |= WIN_SHOWN;
  if (stackhas(number)) {
    // Shown before and hidden since: back at its old place, under the windows above it.
    composeall(number);
  } else {
    if (w.flags & WIN_BORDER) winborder(number, -1);
    wincompose(number);
    ++window_state.stack_count;
    stacktop(number);
  }
  showeffect(number);
  wincursor(window_state.current_window);
  return 0;
}

int winhide(int number) {
  pc::settle();
  if (!valid_number(number)) return -1;
  Window& w = window_state.table[number];
  if (!(w.flags & WIN_OPEN)) return -1;
  if (!(w.flags & WIN_SHOWN)) return 0;
  w.flags &= static_cast<std::uint16_t>(~WIN_SHOWN);
  winerase(number);
  if (window_state.stack_count > 1) composeothers(number);
  if (number == window_state.current_window) curhide();
  composeall(number);
  hideeffect(number);
  return 0;
}

int viewfollow(int number) {
  pc::settle();
  if (!valid_number(number)) return 0;
  Window& w = window_state.table[number];
  const int ih = interior_rows(w), iw = interior_cols(w);
  const int step = iw >= 8 ? 8 : 1;
  const int before_row = w.view_row, before_col = w.view_col;
  int view_row = w.view_row, view_col = w.view_col;

  if (view_col + iw <= w.cur_col) {
    // Step - 1 columns stay visible right of the cursor, or the view ends at the buffer's end.
    view_col = w.cur_col < w.buf_cols - step ? std::max(0, w.cur_col + step - iw) : w.buf_cols - iw;
  }
  if (w.cur_col < view_col) view_col = w.cur_col < step ? 0 : w.cur_col - step;
  if (view_row + ih <= w.cur_row) view_row = w.cur_row - ih + 1;
  if (w.cur_row < view_row) view_row = w.cur_row;

  w.view_row = static_cast<std::int16_t>(view_row);
  w.view_col = static_cast<std::int16_t>(view_col);
  return (view_row != before_row || view_col != before_col) ? 1 : 0;
}

displayimpl::CursorPlacement detail::cursor_placement(int number, detail::PendingCells* pending) {
  if (!valid_number(number)) return {};
  Window& w = window_state.table[number];

  // Back into the buffer (windows/geometry.h).
  detail::cursor_into_buffer(w);

  if (window_state.refresh_suspended) return {};

  detail::DeferredRefresh& deferred = detail::update_state.deferred;
  if ((w.flags & WIN_SHOWN) && !detail::cursor_in_view(w) && viewfollow(number)) {
    if (deferred.window >= 0 && deferred.window == number) {
      // The composition waits for the block's end; the view is clamped now, as it
      // would clamp it, so that the cursor is placed against the same view.
      deferred.refresh = true;
      detail::clamp_view(w);
    } else {
      if (deferred.window >= 0) deferred.full = true;
      if (pending != nullptr) pending->put();
      composeall(number);
      winflush(number);
    }
  }

  if (!valid_number(window_state.current_window)) return {};
  const Window& c = window_state.table[window_state.current_window];
  const bool defer = deferred.window >= 0 && deferred.window == window_state.current_window;
  if (c.flags & WIN_CURSOR) {
    const displayimpl::CursorPlacement at = detail::cursor_at(c);
    if (defer) {
      deferred.cursor = detail::DeferredRefresh::PLACE;
      deferred.row = at.row;
      deferred.col = at.col;
      deferred.shape = at.shape;
      return {};
    }
    return at;
  }
  if (defer) {
    deferred.cursor = detail::DeferredRefresh::HIDE;
    return {};
  }
  return displayimpl::hidden_cursor();
}

void wincursor(int number) {
  pc::settle();
  const displayimpl::CursorPlacement cursor = detail::cursor_placement(number, nullptr);
  if (!cursor.place) return;
  curplace(cursor.row, cursor.col);
  curshape(cursor.shape);
}

}  // namespace casement
