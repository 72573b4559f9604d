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

// ---- What the text layer owes the screen ----

// The block echo's debt: set just before a lasting block echo (text/echo.cpp) registers
// its settle routine with pc::owe, having left the screen image, video memory and the
// hardware cursor owed; cleared when that routine runs (whoever settles), by settle
// below and by text_reset. So it is set whenever the echo owes something (it may stay
// set a little longer: a block that goes on with the debt, or a display_reset that
// dropped it, leaves it, and settle then finds nothing owed). Only the block echo owes
// anything, so the text layer's calls check this flag of their own; display's calls
// and windows' public calls check pc::owed_state, so every reader of video memory and
// of the screen image still sees what is owed settled.
struct EchoDebt {
  bool owed = false;
};
extern EchoDebt echo_debt;
// settle()'s work when the echo owes something, out of line: pc::settle.
void settle_debt();
// What every public call of the text layer makes first (winputbytes, which may go on
// with its own debt, excepted): the block echo's debt settled, when there is one.
inline void settle() {
  if (echo_debt.owed) [[unlikely]]
    settle_debt();
}

// ---- The window records the cell writers write into ----

// A record the cell writers may write into: open, with a buffer of at least one Cell.
inline bool writable(const Window& w) {
  return (w.flags & WIN_OPEN) && w.cells != nullptr && w.buf_rows >= 1 && w.buf_cols >= 1;
}

// The record of window number when it is writable; null otherwise (or for a number
// that names no window).
inline Window* open_window(int number) {
  if (!detail::valid_number(number)) return nullptr;
  Window& w = window_state.table[number];
  return writable(w) ? &w : nullptr;
}

// The cursor inside the buffer, where the next Cell goes (else the windows layer's
// rule, detail::cursor_into_buffer, brings it in first).
inline bool cursor_inside(const Window& w) {
  return w.cur_row >= 0 && w.cur_row < w.buf_rows && w.cur_col >= 0 && w.cur_col < w.buf_cols;
}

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

// bufputc for a caller that has settled what the echo owes (settle above) since it
// was called: the string writers and winputc, once for all their cells. number is a
// valid window number (the current window, which the windows layer keeps valid, or
// one bufputc checked).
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
