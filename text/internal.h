// Helpers shared by the text output sources.
#pragma once
#include "casement/display.h"
#include "casement/windows.h"

namespace casement::textimpl {

// The record of an open window with a usable buffer, or none.
inline Window* open_window(int number) {
  if (number < 0 || number > MAX_WINDOWS) return nullptr;
  Window& w = window_state.table[number];
  if (!(w.flags & WIN_OPEN) || w.cells == nullptr || w.buf_rows < 1 || w.buf_cols < 1) return nullptr;
  return &w;
}

// Output goes through the current window while one is open and the layer is not in
// direct mode; otherwise straight to the screen.
inline bool window_path() { return window_state.open_count != 0 && screen_state.direct_mode == 0; }

inline int border_width(const Window& w) { return (w.flags & WIN_BORDER) ? 1 : 0; }
inline int interior_rows(const Window& w) { return w.bottom - w.top + 1 - 2 * border_width(w); }
inline int interior_cols(const Window& w) { return w.right - w.left + 1 - 2 * border_width(w); }

// Places the hardware cursor for the current window, provided its record has a
// buffer to normalise the cursor against.
inline void follow_current() {
  int n = window_state.current_window;
  if (n < 0 || n > MAX_WINDOWS) return;
  const Window& c = window_state.table[n];
  if (c.buf_rows < 1 || c.buf_cols < 1) return;
  wincursor(n);
}

}  // namespace casement::textimpl
