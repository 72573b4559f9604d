// The refresh of one window by rows: after its buffer scrolled or a few of its rows
// changed, the screen image and the display are brought up to date by moving the rows
// that moved and storing only the Cells that differ, where that gives what a full
// recomposition and flush of the window would give.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "casement/types.h"

namespace casement::detail {

// Brings window number's interior in the screen image and on the display up to date
// with its buffer, after `scrolled` one-line scrolls of the buffer with the view at
// (view_row, view_col) before them. Returns false, having done nothing, unless the
// window is shown and stacked, no shown window above it overlaps its rectangle, the
// rectangle lies on the screen, the view needs no clamping, refresh is not suspended
// and its rectangle on the display has been flushed since a flush was last held back;
// the caller then recomposes and flushes as usual.
bool winrefreshrows(int number, int scrolled, int view_row, int view_col);

// A flush was held back (refresh suspended): the display may lag behind the screen
// image anywhere until each window's rectangle is flushed again.
void note_flush_held();

// True when winrefreshrows would take window number now (for any scroll count, with
// the view where it stands).
bool rows_refreshable(int number);

// A text call that writes many characters into the current window may defer that
// window's screen updates to its end, where one refresh by rows brings the screen
// image and the display to what the character-by-character updates would have left.
// Meanwhile wincursor keeps the window's cursor and view exactly as always, but only
// notes that a refresh is owed and where it would have put the hardware cursor.
struct DeferredRefresh {
  int window = -1;       // the window whose updates wait; -1: none
  bool refresh = false;  // cells or rows of the window are owed to the screen
  bool full = false;     // another window was drawn meanwhile: recompose at the end
  enum Cursor { NONE, PLACE, HIDE } cursor = NONE;  // the last hardware cursor owed
  int row = 0, col = 0, shape = -1;
};
extern DeferredRefresh deferred;

}  // namespace casement::detail
