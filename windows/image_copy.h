// Copying runs of the screen image to the display, clipped to the screen.
#pragma once
#include "casement/core.h"
#include "casement/display.h"
#include "casement/windows.h"

namespace casement::detail {

// Copies screen image row `from`, columns first..last, to display row `to`. The
// parts that fall off the screen (a window left larger than the screen by a mode
// change) are skipped.
inline void image_row_to_display(int from, int to, int first, int last) {
  if (window_state.screen_image == nullptr) return;  // not started: nothing to copy
  if (from < 0 || from >= screen_state.rows || to < 0 || to >= screen_state.rows) return;
  if (first < 0) first = 0;
  if (last > screen_state.columns - 1) last = screen_state.columns - 1;
  if (first > last) return;
  scrput(to, first, window_state.screen_image + static_cast<long>(from) * screen_state.columns + first,
         last - first + 1);
}

inline void image_to_display(int row, int first, int last) { image_row_to_display(row, row, first, last); }

// True while the layer runs: scrstart has built the screen buffers and scrend has not
// ended it since. Otherwise last_error becomes ERR_NOT_STARTED and the result is false,
// for the caller to refuse a call that would need the buffers or a new window.
inline bool layer_running() {
  if (window_state.screen_image != nullptr && window_state.backdrop != nullptr && window_state.ended == 0) return true;
  core_state.last_error = ERR_NOT_STARTED;
  return false;
}

}  // namespace casement::detail
