// Following a real display that changed its size, as a change of text mode.
#include <algorithm>

#include "casement/core.h"
#include "casement/display.h"
#include "casement/pc.h"
#include "casement/windows.h"
#include "windows/base_window.h"
#include "windows/geometry.h"
#include "windows/image_copy.h"

namespace casement {

namespace {

// A window's corners within a screen of rows x columns: moved back inside first, cut
// back where it is larger than the screen.
void fit(Window& w, int rows, int columns) {
  const int height = w.bottom - w.top, width = w.right - w.left;
  w.top = static_cast<std::int16_t>(std::max(0, std::min<int>(w.top, rows - 1 - height)));
  w.bottom = static_cast<std::int16_t>(std::min(rows - 1, w.top + height));
  w.left = static_cast<std::int16_t>(std::max(0, std::min<int>(w.left, columns - 1 - width)));
  w.right = static_cast<std::int16_t>(std::min(columns - 1, w.left + width));
}

// Every shown window still fits a screen of rows x columns, border and one cell of text
// at least.
bool shown_windows_fit(int rows, int columns) {
  for (int n = 1; n <= MAX_WINDOWS; ++n) {
    const Window& w = window_state.table[n];
    if ((w.flags & WIN_OPEN) == 0 || (w.flags & WIN_SHOWN) == 0) continue;
    const int least = 2 * detail::border_width(w) + 1;
    if (rows < least || columns < least) return false;
  }
  return true;
}

// screen_state's size as the BIOS data area now gives it.
void size_from_bios() {
  std::uint8_t word[2] = {};
  std::uint8_t last_row = 0;
  farpeek(pc::BIOS_SEGMENT, 0x4A, word, 2);
  farpeek(pc::BIOS_SEGMENT, 0x84, &last_row, 1);
  screen_state.columns = static_cast<std::int16_t>(word[0] | (word[1] << 8));
  screen_state.rows = static_cast<std::int16_t>(last_row + 1);
  screen_state.row_bytes = static_cast<std::int16_t>(screen_state.columns * 2);
}

// The screen buffers at the new size; the backdrop keeps what lay where it still is.
void new_screen_buffers(int old_rows, int old_columns) {
  const std::size_t cells = std::max(static_cast<std::size_t>(screen_state.rows) * screen_state.columns,
                                     static_cast<std::size_t>(std::max(screen_state.min_buffer_bytes, 0)) / 2);
  Cell* image = static_cast<Cell*>(memalloc(cells * 2, 1));
  Cell* backdrop = static_cast<Cell*>(memalloc(cells * 2, 1));
  if (image == nullptr || backdrop == nullptr) termerror("Zem OUT OF SYSTEM MEMORY!");
  const Cell blank = make_cell(' ', display_state.default_fill_attr);
  for (int r = 0; r < screen_state.rows; ++r)
    for (int c = 0; c < screen_state.columns; ++c) {
      const bool kept = r < old_rows && c < old_columns && window_state.backdrop != nullptr;
      backdrop[static_cast<std::size_t>(r) * screen_state.columns + c] =
          kept ? window_state.backdrop[static_cast<std::size_t>(r) * old_columns + c] : blank;
    }
  if (window_state.screen_image != nullptr) memfree(window_state.screen_image);
  if (window_state.backdrop != nullptr) memfree(window_state.backdrop);
  window_state.screen_image = image;
  window_state.backdrop = backdrop;
  window_state.screen_cells = cells;
}

}  // namespace

int scrresize() {
  pc::settle();
  pc::Machine& m = pc::machine();
  const int rows = m.display_rows(), columns = m.display_columns();
  if (rows <= 0 || columns <= 0 || (rows == m.rows() && columns == m.columns())) return 1;
  if (!shown_windows_fit(rows, columns)) return -1;
  const int old_rows = screen_state.rows, old_columns = screen_state.columns;
  m.follow_display();
  size_from_bios();
  new_screen_buffers(old_rows, old_columns);
  detail::build_base_window();  // window 0 again, at the new size

  for (int n = 1; n <= MAX_WINDOWS; ++n) {
    Window& w = window_state.table[n];
    if ((w.flags & WIN_OPEN) == 0) continue;
    fit(w, screen_state.rows, screen_state.columns);
    if (w.view_row > std::max(0, w.buf_rows - 1)) w.view_row = 0;
    viewfollow(n);
  }
  const Cell* backdrop = window_state.backdrop;
  std::copy(backdrop, backdrop + static_cast<std::size_t>(screen_state.rows) * screen_state.columns,
            window_state.screen_image);
  composeall(0);
  for (int r = 0; r < screen_state.rows; ++r) detail::image_to_display(r, 0, screen_state.columns - 1);
  if (window_state.open_count != 0 && screen_state.direct_mode == 0) {
    const Window& w = window_state.table[window_state.current_window];
    curset(w.cur_row, w.cur_col);
  }
  return 0;
}

}  // namespace casement
