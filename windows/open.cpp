// Opening, presenting, closing and clearing windows.
#include <algorithm>

#include "casement/core.h"
#include "casement/display.h"
#include "casement/pc.h"
#include "casement/schemes.h"
#include "casement/windows.h"
#include "windows/geometry.h"
#include "windows/image_copy.h"

namespace casement {

using detail::valid_number;

void backdropsave() {
  pc::settle();
  if (window_state.screen_image == nullptr || window_state.backdrop == nullptr) return;
  const std::size_t cols = static_cast<std::size_t>(screen_state.columns);
  const std::size_t cells = static_cast<std::size_t>(screen_state.rows) * cols;
  for (int r = 0; r < screen_state.rows; ++r) scrget(r, 0, window_state.screen_image + r * cols, screen_state.columns);
  std::copy(window_state.screen_image, window_state.screen_image + cells, window_state.backdrop);
}

void bufclear(int number, int attr) {
  pc::settle();
  if (!valid_number(number)) return;
  Window& w = window_state.table[number];
  if (w.cells == nullptr || w.buf_rows <= 0 || w.buf_cols <= 0) return;
  const Cell blank = make_cell(w.fill_char, attr == -1 ? w.fill_attr : static_cast<unsigned>(attr));
  const std::size_t cols = static_cast<std::size_t>(w.buf_cols);
  std::fill(w.cells, w.cells + cols, blank);
  for (int r = 1; r < w.buf_rows; ++r) std::copy(w.cells, w.cells + cols, w.cells + r * cols);
}

int winpresent(int number) {
  pc::settle();
  if (!valid_number(number)) return -1;
  if (!detail::layer_running()) return -1;
  Window& w = window_state.table[number];
  if (w.flags & WIN_OPEN) {
    core_state.last_error = ERR_WINDOW_OPEN;
    return -1;
  }
  w.flags |= WIN_OPEN;
  bufclear(number, w.fill_attr);
  window_state.current_window = static_cast<std::int16_t>(number);
  if (w.flags & WIN_SHOWN) {
    if (w.flags & WIN_BORDER) winborder(number, -1);
    wincompose(number);
    ++window_state.stack_count;
    stacktop(number);
    showeffect(number);
    wincursor(number);
  }
  ++window_state.open_count;
  return 0;
}

int winopen(int top, int left, int bottom, int right, const char* title, unsigned flags, int buf_rows,
            int buf_cols, int scheme, int fill_char) {
  pc::settle();
  // Before scrstart there are no screen buffers; after scrend the layer writes to the
  // screen directly for good.
  if (!detail::layer_running()) return -1;
  // The first window captures the screen as the user left it, even when the call is
  // then refused.
  if (window_state.open_count == 0) backdropsave();

  const int b = detail::border_width(flags);
  if (!(top + 2 * b <= bottom && left + 2 * b <= right && right <= screen_state.columns - 1 &&
        bottom <= screen_state.rows - 1 && top >= 0 && left >= 0))
    return -1;
  // A scheme number outside the table names no colours: refused like bad corners.
  if (scheme != -1 && (scheme < 0 || scheme > 9)) return -1;

  int n = 1;
  while (n <= MAX_WINDOWS && (window_state.table[n].flags & WIN_OPEN)) ++n;
  if (n > MAX_WINDOWS) {
    // All fifty numbers are in use: the table has no slot to give.
    core_state.last_error = ERR_NO_WINDOW;
    return -1;
  }
  if (scheme == -1) scheme = n % 10;
  const ColourScheme& s = scheme_state.scheme[scheme];

  // WIN_OPEN is the layer's own bit: a caller's stray WIN_OPEN would make the
  // presentation refuse the record it has just built, which would then never be freed.
  flags &= ~static_cast<unsigned>(WIN_OPEN);
  if (wininit(n, flags, top, left, bottom, right, fill_char, s.slot[SLOT_FILL], s.slot[SLOT_BORDER],
              s.slot[SLOT_TEXT], s.slot[SLOT_EDIT], s.slot[SLOT_FIELD], s.slot[SLOT_TITLE], title, buf_rows,
              buf_cols) != 0)
    return -1;

  // Only an out-of-memory failure during this presentation (the explode effect's
  // table) counts; a code 1 left by some earlier, unrelated failure must not turn
  // this success into a refusal. So the code is cleared for the presentation and put
  // back when it ends well.
  const std::uint16_t saved = core_state.last_error;
  core_state.last_error = 0;
  winpresent(n);
  if (core_state.last_error == ERR_NO_MEMORY) {
    // The caller gets no number to close it by, so the window does not stay open.
    winclose(n);
    core_state.last_error = ERR_NO_MEMORY;
    return -1;
  }
  core_state.last_error = saved;
  return n;
}

int winopendef(int top, int left, int bottom, int right, const char* title, unsigned flags, int buf_rows,
               int buf_cols) {
  pc::settle();
  return winopen(top, left, bottom, right, title, flags, buf_rows, buf_cols, -1, ' ');
}

int winopensimple(int top, int left, int bottom, int right, const char* title) {
  pc::settle();
  return winopendef(top, left, bottom, right, title, window_state.default_flags, 0, 0);
}

int winclose(int number) {
  pc::settle();
  if (!valid_number(number)) return -1;
  Window& w = window_state.table[number];
  if (!(w.flags & WIN_OPEN)) return -1;
  w.flags &= static_cast<std::uint16_t>(~WIN_OPEN);

  if (w.flags & WIN_SHOWN) {
    winerase(number);
    if (window_state.stack_count > 1) {
      composeothers(number);
      stackremove(number);
      hideeffect(number);
      --window_state.stack_count;
      if (number == window_state.current_window)
        winselect(window_state.window_stack[window_state.stack_count]);
      else
        wincursor(window_state.current_window);
    } else {
      stackremove(number);
      hideeffect(number);
      --window_state.stack_count;
    }
  } else if (stackhas(number)) {
    stackremove(number);
    --window_state.stack_count;
  }
  --window_state.open_count;

  memfree(w.cells);
  w.cells = nullptr;
  if (w.title != nullptr) {
    memfree(w.title);
    w.title = nullptr;
  }
  return 0;
}

void winclear(int number, int attr) {
  pc::settle();
  if (!valid_number(number)) return;
  Window& w = window_state.table[number];
  bufclear(number, attr);
  w.view_row = w.view_col = w.cur_col = w.cur_row = 0;
  if (w.flags & WIN_SHOWN) {
    composeall(number);
    winflush(number);
    wincursor(window_state.current_window);
  }
}

void winclearattr(int attr) {
  pc::settle();
  if (window_state.open_count > 0 && screen_state.direct_mode == 0) {
    winclear(window_state.current_window, attr);
  } else {
    // Straight on the screen there is no window whose attribute -1 could name: the
    // screen's own fill attribute stands in.
    if (attr == -1) attr = display_state.default_fill_attr;
    scrscrollup(0, 0, screen_state.rows - 1, screen_state.columns - 1, 0, attr);
  }
  curset(0, 0);
}

void winclearcur() {
  pc::settle();
  if (window_state.open_count > 0 && screen_state.direct_mode == 0)
    winclear(window_state.current_window, -1);
  else
    winclearattr(display_state.default_fill_attr);
}

}  // namespace casement
