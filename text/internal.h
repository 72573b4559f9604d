// Helpers shared by the text output sources.
#pragma once
#include <array>
#include <cstddef>

#include "casement/display.h"
#include "casement/keytable.h"
#include "casement/text.h"
#include "casement/windows.h"
#include "windows/geometry.h"

namespace casement::textimpl {

// The record of an open window with a usable buffer, or none.
inline Window* open_window(int number) { return detail::usable_window(number); }

// Output goes through the current window while one is open and the layer is not in
// direct mode; otherwise straight to the screen.
inline bool window_path() { return window_state.open_count != 0 && screen_state.direct_mode == 0; }

// Places the hardware cursor for the current window, provided its record has a
// buffer to normalise the cursor against.
inline void follow_current() {
  int n = window_state.current_window;
  if (!detail::valid_number(n)) return;
  const Window& c = window_state.table[n];
  if (c.buf_rows < 1 || c.buf_cols < 1) return;
  wincursor(n);
}

// ---- The control codes, for the cell writer and the block echo alike ----

// The key-table slots that move the cursor in a window with WIN_CONTROL (is_control
// below names them one by one, for speed).
inline std::array<int, 5> cursor_slots() {
  const KeyTable& k = keytable_state;
  return {k.key_backspace, k.key_left, k.key_right, k.key_up, k.key_down};
}

// The codes the cell writer acts on in a window with WIN_CONTROL instead of storing
// them: CR, TAB, LF and the cursor slots.
inline bool is_control(int code) {
  const KeyTable& k = keytable_state;
  return code == 13 || code == 9 || code == 10 || code == k.key_backspace || code == k.key_left ||
         code == k.key_right || code == k.key_up || code == k.key_down;
}

// bufputc for a caller that has settled what the machine owes (pc::settle) since it
// was called: the string writers and winputc, once for all their cells.
int put_cell(int number, int ch, int attr);

// The string writers' run of plain characters: as many of the characters from p on
// as bufputc of each into window number in attribute attr would store along the
// cursor's row with nothing else happening (no new line, word wrap, shift or move of
// the view), stored together, the cursor moved past them and the screen updated as
// bufputc of each would leave it. Returns how many; 0 (nothing done) below two.
std::size_t put_run(int number, const unsigned char* p, int attr);

// The column a TAB of the string writers moves the layer cursor to from column col:
// the next multiple of four.
inline int tab_column(int col) {
  ++col;
  while (col % 4 != 0) ++col;
  return col;
}

// ---- The block echo's scratch area (text/echo.cpp) ----

// Puts the block echo's state back (the scratch area given back).
void echo_reset();

}  // namespace casement::textimpl
