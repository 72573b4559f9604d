// The layer cursor: it follows the current window while one is open and the layer is
// not in direct mode, and is the hardware cursor otherwise.
#include "casement/display.h"
#include "casement/pc.h"
#include "casement/windows.h"
#include "windows/geometry.h"

namespace casement {

void curset(int row, int col) {
  pc::settle();
  display_state.cursor_row = static_cast<std::int16_t>(row);
  display_state.cursor_col = static_cast<std::int16_t>(col);
  if (window_state.open_count != 0 && screen_state.direct_mode == 0 &&
      detail::valid_number(window_state.current_window)) {
    Window& w = window_state.table[window_state.current_window];
    w.cur_row = static_cast<std::int16_t>(row);
    w.cur_col = static_cast<std::int16_t>(col);
    wincursor(window_state.current_window);
  } else {
    curplace(row, col);
  }
}

void curshow(int on) {
  pc::settle();
  if (on != 0 && window_state.open_count != 0 && screen_state.direct_mode == 0) {
    wincursor(window_state.current_window);
  } else if (on != 0) {
    curplace(display_state.cursor_row, display_state.cursor_col);
    curshape(display_state.insert_mode ? 1 : -1);
  } else {
    curplace(25, 81);
    curshape(2);
  }
}

void curhide() {
  pc::settle();
  curshow(0);
}

}  // namespace casement
