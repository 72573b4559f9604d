// The layer cursor: it follows the current window while one is open and the layer is
// not in direct mode, and is the hardware cursor otherwise.
#include "casement/display.h"
#include "casement/windows.h"

namespace casement {

void curset(int row, int col) {
  display.cursor_row = static_cast<std::int16_t>(row);
  display.cursor_col = static_cast<std::int16_t>(col);
  if (wins.open_count != 0 && screen.direct_mode == 0 && wins.current_window >= 0 &&
      wins.current_window <= MAX_WINDOWS) {
    Window& w = wins.table[wins.current_window];
    w.cur_row = static_cast<std::int16_t>(row);
    w.cur_col = static_cast<std::int16_t>(col);
    wincursor(wins.current_window);
  } else {
    curplace(row, col);
  }
}

void curshow(int on) {
  if (on != 0 && wins.open_count != 0 && screen.direct_mode == 0) {
    wincursor(wins.current_window);
  } else if (on != 0) {
    curplace(display.cursor_row, display.cursor_col);
    curshape(display.insert_mode ? 1 : -1);
  } else {
    curplace(25, 81);
    curshape(2);
  }
}

void curhide() { curshow(0); }

}  // namespace casement
