// Moving a shown window to new corners.
#include "casement/display.h"
#include "casement/pc.h"
#include "casement/windows.h"
#include "windows/geometry.h"

namespace casement {

using detail::border_width;
using detail::valid_number;

int winmove(int number, int top, int left, int bottom, int right) {
  pc::settle();
  if (!valid_number(number)) return -1;
  Window& w = window_state.table[number];
  if ((w.flags & WIN_SHOWN) == 0 || (w.flags & WIN_OPEN) == 0) return -1;  // closed: not shown
  const int b = border_width(w);
  // At least one text cell must remain inside the border: with b = 1 and top = 5, bottom must be 7
  // or more.
  if (top + 2 * b > bottom || left + 2 * b > right || right > screen_state.columns - 1 ||
      bottom > screen_state.rows - 1 || top < 0 || left < 0)
    return -2;

  // Hidden while the old corners still stand, since winerase restores the backdrop under those.
  // The stack entry stays, so winshow brings the window back at its old depth.
  winhide(number);
  // A window never shows more than its buffer.
  if (bottom - top + 1 - 2 * b >= w.buf_rows) bottom = top + 2 * b + w.buf_rows - 1;
  // With left 5, b 1 and buf_cols 20, a right of 60 becomes 26.
  if (right - left + 1 - 2 * b >= w.buf_cols) right = left + 2 * b + w.buf_cols - 1;
  w.top = static_cast<std::int16_t>(top);
  w.left = static_cast<std::int16_t>(left);
  w.bottom = static_cast<std::int16_t>(bottom);
  w.right = static_cast<std::int16_t>(right);
  // From the buffer's origin, viewfollow scrolls only as far as the cursor needs.
  w.view_row = 0;
  w.view_col = 0;
  viewfollow(number);
  winshow(number);
  return 0;
}

}  // namespace casement
