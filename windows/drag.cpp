// Interactive move and resize of a window.
// TEMPORARY: the outline loop and the move come with the window output functions;
// until then windrag only makes its checks.
#include "casement/keyboard.h"
#include "casement/windows.h"

namespace casement {

int windrag(int number) {
  if (number < 0 || number > MAX_WINDOWS) return -1;
  const Window& w = wins.table[number];
  if ((w.flags & WIN_SHOWN) == 0) return -1;
  if (w.flags & WIN_FIXED) return -2;
  keyboard.drag_busy = 1;
  keyboard.drag_busy = 0;
  return 0;
}

}  // namespace casement
