// The screen update of windows. The text layer stores Cells in a window's buffer and
// tells this module what changed there: a cell, a run along a row, rows moved by a
// scroll, or anything (the view moved, a word wrapped). This module alone brings the
// screen image and the display up to date with the buffer: the one-cell and one-run
// copies, the refresh by rows, the full recomposition, and the deferral of all of them
// to the end of a block of text.
#pragma once
#include <algorithm>
#include <cstddef>

#include "casement/display.h"
#include "casement/windows.h"
#include "display/echo.h"
#include "windows/geometry.h"

namespace casement::detail {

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

// What the screen update keeps between calls; windows_reset puts it back.
struct UpdateState {
  // The deferral of the block being written, if any.
  DeferredRefresh deferred;
  // Windows whose rectangle on the display may lag behind the screen image: all of
  // them after a flush was held back (refresh suspended), each until its own
  // rectangle is flushed again. The refresh by rows does not serve a lagging window.
  bool display_lags[MAX_WINDOWS + 1] = {};
  // One-line scrolls of any buffer, so that a writer knows how far its window's rows
  // moved during a call.
  unsigned long scroll_count = 0;
};
extern UpdateState update_state;

// While window number's updates are deferred (see defer_updates below).
inline bool deferring(int number) { return update_state.deferred.window == number; }
// Inside a deferral of the window: cells are owed to the screen.
inline void owe_cells() { update_state.deferred.refresh = true; }

// ---- Queries ----

// True when a shown window stacked above window number (above every window when
// number is not stacked) overlaps the screen rectangle top..bottom, left..right.
bool span_covered_below(int number, int top, int left, int bottom, int right);
inline bool span_covered(int number, int top, int left, int bottom, int right) {
  // The window on top (the current window as a rule) has nothing above it.
  const int last = std::clamp<int>(window_state.stack_count, 0, MAX_WINDOWS);
  if (last >= 1 && window_state.window_stack[last] == number) return false;
  return span_covered_below(number, top, left, bottom, right);
}

// True when refresh_rows would take window number now (for any scroll count, with
// the view where it stands).
bool rows_refreshable(int number);

// True when a run of count Cells at buffer row, column col of window number is in
// view, on the screen and not covered by a window above: run_changed then copies it
// to the screen as it stands.
bool run_shown(int number, int row, int col, int count);

// ---- What changed in a window's buffer ----

// A window's view and the scroll count before a change, for window_changed.
struct Before {
  int view_row, view_col;
  unsigned long scrolls;
};
inline Before before_change(const Window& w) { return {w.view_row, w.view_col, update_state.scroll_count}; }

// A buffer scrolled by one line.
inline void buffer_scrolled() { ++update_state.scroll_count; }

// Where the Cell at buffer row, column col of window number (whose record is w) goes
// on the screen: true, with its index in the screen image and its screen row and
// column, when it is in view, on the screen and no window above covers it.
struct CellTarget {
  std::size_t offset;
  int row, col;
};
inline bool cell_target(int number, const Window& w, int row, int col, CellTarget& t) {
  const int ih = interior_rows(w), iw = interior_cols(w);
  if (!(w.flags & WIN_SHOWN) || ih < 1 || iw < 1 || window_state.refresh_suspended != 0) return false;
  const int vr = row - w.view_row, vc = col - w.view_col;
  if (vr < 0 || vr >= ih || vc < 0 || vc >= iw) return false;
  const int b = border_width(w), sr = vr + w.top + b, sc = vc + w.left + b;
  // The screen image's rows are as long as the screen's, as composition lays them
  // out; row_bytes keeps the start-up length, which a mode change to another column
  // count leaves behind.
  const std::size_t offset = screen_index(sr, sc);
  if (sr >= screen_state.rows || sc >= screen_state.columns || offset >= window_state.screen_cells ||
      span_covered(number, sr, sc, sr, sc))
    return false;
  t = {offset, sr, sc};
  return true;
}

// The cell writer's step after it stored a Cell (bufputc), in one call: the Cell at
// buffer row, column col as it was stored (a word wrap since may have moved it on);
// `scrolls`, the one-line scrolls of the buffer the step made (buffer_scrolled counted
// them already; the step moves no view, so the view before it is the window's now);
// `changed` when the writer scrolled, wrapped or shifted the buffer;
// `recompose` for the test switch that recomposes after every cell; `follow` when
// the hardware cursor is to follow the current window (text_state.cursor_update).
// Does the one-cell update (the Cell to the screen image and the display when it is
// in view, on the screen and not covered, cell_target; while the window's updates
// are deferred only the debt is noted), then, for a shown window, what keeping the
// cursor in view (viewfollow), window_changed and wincursor of the current window
// would do, in that order of screen updates; when nothing but the Cell and the cursor change, both go
// to the display in one call.
struct CellStored {
  int row, col;
  Cell cell;
  int scrolls;
  bool changed, recompose, follow;
};
void cell_stored(int number, Window& w, const CellStored& step);

// A display store of Cells that waits to go to the display with the cursor: put()
// sends it alone, when something else is to reach the display first.
struct PendingCells {
  int row = 0, col = 0;
  const Cell* cells = nullptr;  // null: nothing waits
  int count = 0;
  void put() {
    if (cells == nullptr) return;
    scrput(row, col, cells, count);
    cells = nullptr;
  }
};

// The cell writer's step after it stored a run of count plain Cells along buffer row
// `row` from column col and moved the window's cursor past them, where bufputc of
// each would have moved it on without a new line, a word wrap, a shift or a move of
// the view (the writer stops a run before any of them). Leaves what cell_stored after
// each Cell would leave (`follow` as there); the run and the cursor go to the display
// in one call when nothing covers the run.
struct RunStored {
  int row, col, count;
  bool follow;
};
void run_stored(int number, Window& w, const RunStored& run);

// Where wincursor places the hardware cursor for the current window c when it has
// WIN_CURSOR: at its cursor in the view, in the insert mode's shape.
inline displayimpl::CursorPlacement cursor_at(const Window& c) {
  const int b = border_width(c);
  return {true, c.cur_row - c.view_row + c.top + b, c.cur_col - c.view_col + c.left + b,
          display_state.insert_mode ? 1 : -1};
}

// wincursor(number) but for its last display calls: the cursor brought into the
// buffer, the view moved after it (a recomposition, before which *pending, when
// given, goes to the display), the deferral's notes; returns where the hardware
// cursor is to go (place false: nowhere).
displayimpl::CursorPlacement cursor_placement(int number, PendingCells* pending);

// The run_shown run of count Cells at buffer row, column col was stored.
void run_changed(int number, int row, int col, int count);

// Rows of window number changed or moved, or its view moved, since `before`: the rows
// that moved or changed are refreshed where that is all a recomposition would change,
// otherwise (or with full) the whole screen image is composed again and the window
// flushed. While the window's updates are deferred only the debt is noted, and the
// view is clamped at once as the skipped composition would have clamped it.
void window_changed(int number, const Before& before, bool full);

// The screen image's span of screen row, columns first..last, to the display, clipped
// to the screen and the image; nothing while refresh is suspended (winpaint, which
// recomposed the image and shows only the cursor's row of what it painted).
void image_span_to_display(int row, int first, int last);

// ---- The deferral of a block ----

// Starts deferring window number's updates, when it is shown and its rows could be
// refreshed at the end. False (nothing deferred) otherwise or while a deferral runs.
inline bool defer_updates(int number) {
  if (update_state.deferred.window >= 0 || !rows_refreshable(number)) return false;
  update_state.deferred = DeferredRefresh{number};
  return true;
}
// What a block echo needs, in one call, to open the deferral of a block into window
// number: whether the number names a window, and whether the deferral is open now
// (`may_defer`, the writer's own conditions, given; the record open, as every record
// the writer writes into is; its rows refreshable, defer_updates). When it is, the
// view and scroll count before the block (for end_deferral) and the window's
// interior: its size and its screen position; zero otherwise.
struct BlockStart {
  bool valid;
  bool deferred;
  Before before;
  int rows, cols, top, left;
};
inline BlockStart start_block(int number, bool may_defer) {
  if (!valid_number(number)) return {};
  const Window& w = window_state.table[number];
  if (!may_defer || !(w.flags & WIN_OPEN) || !defer_updates(number)) return {true, false, {}, 0, 0, 0, 0};
  const int b = border_width(w);
  return {true, true, before_change(w), interior_rows(w), interior_cols(w), w.top + b, w.left + b};
}

// Inside a deferral: the hardware cursor owed at screen row, col, or hidden.
inline void owe_cursor(int row, int col, int shape) {
  DeferredRefresh& owed = update_state.deferred;
  owed.cursor = DeferredRefresh::PLACE;
  owed.row = row;
  owed.col = col;
  owed.shape = shape;
}
inline void owe_hidden_cursor() { update_state.deferred.cursor = DeferredRefresh::HIDE; }
// Ends the deferral: the refresh and the hardware cursor that are owed, the rows moved
// as far as the buffer scrolled since `before`.
void end_deferral(int number, const Before& before);

// What a block echo notes itself while it writes the deferred window's buffer, handed
// over in one call (take_notes, owe_block) rather than one note per run: cells owed,
// the last hardware cursor owed, and the one-line scrolls it made of the buffer. A
// plain aggregate: value-initialised ({}) it is all zero (no cells, cursor NONE, no
// scrolls; row, col and shape count only with PLACE), with no constructor to run.
struct BlockNotes {
  bool cells;
  DeferredRefresh::Cursor cursor;
  int row, col, shape;
  unsigned long scrolls;
};
// Adds a block's notes to the deferral under way.
void take_notes(const BlockNotes& notes);
// The same at the end of a block whose deferral outlasts the call: the screen image,
// the display and the cursor stay owed, and settle (the writer's, which ends the
// deferral) is registered with pc::owe, which tells the host.
void owe_block(const BlockNotes& notes, void (*settle)());

// The first block of a deferral into window number, whose whole-buffer pass (text/
// echo.cpp) ran before this is asked, on the window's record alone: it took the buffer
// for the interior seen from (0, 0) and noted the hardware cursor at buffer positions.
// One call answers all the rest: whether the deferral opens (the record open,
// defer_updates) and, when it does, whether the window shows its whole buffer (the
// interior the buffer's size) and where its interior is on the screen. When both hold,
// the notes go into the deferral with their cursor moved onto the screen, and with
// settle given the deferral outlasts the call as owe_block leaves it; otherwise the
// notes are not taken. All zero when the deferral does not open.
struct BlockOpened {
  bool deferred, whole;
  int top, left;
};
BlockOpened open_block(int number, const BlockNotes& notes, void (*settle)());

// ---- Inside the module's folder ----

// The refresh by rows of window number after `scrolled` one-line scrolls of its
// buffer with the view at (view_row, view_col) before them. Returns false, having done
// nothing, unless the window is shown and stacked, no shown window above it overlaps
// its rectangle, the rectangle lies on the screen, the view needs no clamping, refresh
// is not suspended and its rectangle on the display has been flushed since a flush was
// last held back; the caller then recomposes and flushes as usual.
bool refresh_rows(int number, int scrolled, int view_row, int view_col);

// A flush was held back (refresh suspended): the display may lag behind the screen
// image anywhere until each window's rectangle is flushed again.
void note_flush_held();
// Window number's rectangle was flushed.
inline void note_flushed(int number) { update_state.display_lags[number] = false; }

// The view of w brought inside its buffer, as composition leaves it; false (view left
// as it is) for an interior without room.
bool clamp_view(Window& w);

}  // namespace casement::detail
