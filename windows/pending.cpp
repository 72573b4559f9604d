// TEMPORARY until the refresh code lands: places the hardware cursor only.
#include "casement/display.h"
#include "casement/windows.h"

namespace casement {
void wincursor(int number) {
  const Window& w = wins.table[number];
  int b = (w.flags & WIN_BORDER) ? 1 : 0;
  curplace(w.top + b + w.cur_row - w.view_row, w.left + b + w.cur_col - w.view_col);
}
}  // namespace casement
