// Copying runs of the screen image to the display, clipped to the screen.
#pragma once
#include "casement/display.h"
#include "casement/windows.h"

namespace casement::detail {

// Copies screen image row `row`, columns first..last, to the display. The parts
// that fall off the screen (a window left larger than the screen by a mode change)
// are skipped.
inline void image_to_display(int row, int first, int last) {
  if (row < 0 || row >= screen.rows) return;
  if (first < 0) first = 0;
  if (last > screen.columns - 1) last = screen.columns - 1;
  if (first > last) return;
  scrput(row, first, wins.screen_image + static_cast<long>(row) * screen.columns + first, last - first + 1);
}

inline bool valid_window(int number) { return number >= 0 && number <= MAX_WINDOWS; }

}  // namespace casement::detail
