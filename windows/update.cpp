// The screen update of windows: from what changed in a window's buffer to the screen
// image and the display, cell by cell, by rows, by full recomposition or at the end of
// a deferred block.
#include "windows/update.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "casement/display.h"
#include "casement/pc.h"
#include "core/cells.h"
#include "display/rows.h"
#include "windows/geometry.h"

namespace casement::detail {

UpdateState update_state;

namespace {

// The screen buffers exist only after start-up; nothing is painted before it.
bool buffers_ready() { return window_state.screen_image != nullptr && window_state.backdrop != nullptr; }

// A shown window o over any of the screen rectangle top..bottom, left..right.
bool covers(const Window& o, int top, int left, int bottom, int right) {
  return (o.flags & WIN_SHOWN) && top <= o.bottom && o.top <= bottom && left <= o.right && o.left <= right;
}

}  // namespace

bool span_covered_below(int number, int top, int left, int bottom, int right) {
  // Windows above this one lie between its stacking position and the top.
  for (int p = std::clamp<int>(window_state.stack_count, 0, MAX_WINDOWS); p >= 1; --p) {
    const int other = window_state.window_stack[p];
    if (other == number) break;
    if (valid_number(other) && covers(window_state.table[other], top, left, bottom, right)) return true;
  }
  return false;
}

void note_flush_held() {
  std::fill(std::begin(update_state.display_lags), std::end(update_state.display_lags), true);
}

bool clamp_view(Window& w) {
  const int ih = interior_rows(w), iw = interior_cols(w);
  if (iw < 0 || ih < 0) return false;
  if (w.view_col + iw > w.buf_cols) w.view_col = static_cast<std::int16_t>(w.buf_cols - iw);
  if (w.view_row + ih > w.buf_rows) w.view_row = static_cast<std::int16_t>(w.buf_rows - ih);
  if (w.view_row < 0) w.view_row = 0;
  if (w.view_col < 0) w.view_col = 0;
  return true;
}

bool rows_refreshable(int number) {
  if (!valid_number(number)) return false;
  const Window& w = window_state.table[number];
  return refresh_rows(number, -1, w.view_row, w.view_col);
}

bool refresh_rows(int number, int scrolled, int view_row, int view_col) {
  if (!valid_number(number) || !buffers_ready() || window_state.refresh_suspended != 0 ||
      update_state.display_lags[number])
    return false;
  // An invalid output mode is the full path's to report, before anything moves.
  if (screen_state.ZEM_VIO != 1 && screen_state.ZEM_VIO != 2) return false;
  const Window& w = window_state.table[number];
  if (!(w.flags & WIN_SHOWN) || w.cells == nullptr) return false;
  const int ih = interior_rows(w), iw = interior_cols(w);
  if (ih < 1 || iw < 1) return false;
  // The whole rectangle on the screen, and the view as composition would leave it.
  if (w.top < 0 || w.left < 0 || w.bottom >= screen_state.rows || w.right >= screen_state.columns) return false;
  if (static_cast<std::size_t>(screen_state.rows) * static_cast<std::size_t>(screen_state.columns) >
      window_state.screen_cells)
    return false;
  if (w.view_row < 0 || w.view_col < 0 || w.view_row + ih > w.buf_rows || w.view_col + iw > w.buf_cols) return false;
  // Markers on the border follow the view; a moved view repaints the border.
  if ((w.flags & WIN_MARKERS) && (w.view_row != view_row || w.view_col != view_col)) return false;
  // Nothing above it may show through its rectangle, and composition must paint it
  // (it is stacked): the stack from the top down to it.
  bool stacked = false;
  for (int p = std::clamp<int>(window_state.stack_count, 0, MAX_WINDOWS); p >= 1 && !stacked; --p) {
    const int other = window_state.window_stack[p];
    if (other == number) {
      stacked = true;
    } else if (valid_number(other) && covers(window_state.table[other], w.top, w.left, w.bottom, w.right)) {
      return false;
    }
  }
  if (!stacked) return false;

  if (scrolled < 0) return true;  // only asked whether it would

  const int b = border_width(w), top = w.top + b, left = w.left + b;
  const std::size_t width = static_cast<std::size_t>(iw);
  auto image_row = [&](int i) { return window_state.screen_image + screen_index(top + i, left); };
  // Scrolls under a view that stayed: the rows move up as far, in the screen image
  // and on the display (the BIOS scroll blanks the rows it exposes in the fill
  // attribute, and the image's rows take the same blanks), before the comparison below.
  if (scrolled >= 1 && scrolled < ih && w.view_row == view_row && w.view_col == view_col) {
    pc::move_rows_up(window_state.screen_image, screen_state.columns, top, left, top + ih - 1, left + iw - 1, scrolled);
    for (int i = ih - scrolled; i < ih; ++i) cells::fill(image_row(i), width, make_cell(' ', w.fill_attr & 0xFF));
    scrscrollup(top, left, top + ih - 1, left + iw - 1, scrolled, w.fill_attr);
  }
  // Every interior row against the buffer: only the span that differs is stored.
  for (int i = 0; i < ih; ++i) {
    const Cell* want = w.cells + buffer_index(w, w.view_row + i, w.view_col);
    Cell* have = image_row(i);
    if (std::memcmp(want, have, width * sizeof(Cell)) == 0) continue;  // rows that only moved
    const std::size_t first = cells::first_difference(want, have, width);
    const std::size_t count = cells::last_difference(want, have, width) - first + 1;
    std::memcpy(have + first, want + first, count * sizeof(Cell));
    scrput(top + i, left + static_cast<int>(first), have + first, static_cast<int>(count));
  }
  return true;
}

bool run_shown(int number, int row, int col, int count) {
  const Window& w = window_state.table[number];
  const int ih = interior_rows(w), iw = interior_cols(w);
  const int vr = row - w.view_row, vc = col - w.view_col;
  if (vr < 0 || vr >= ih || vc < 0 || vc + count > iw) return false;
  const int b = border_width(w), sr = vr + w.top + b, sc = vc + w.left + b, last = sc + count - 1;
  if (sr < 0 || sc < 0 || sr >= screen_state.rows || last >= screen_state.columns) return false;
  if (screen_index(sr, sc) + static_cast<std::size_t>(count) > window_state.screen_cells) return false;
  return !span_covered(number, sr, sc, sr, last);
}

void run_changed(int number, int row, int col, int count) {
  if (deferring(number)) {
    owe_cells();
    return;
  }
  const Window& w = window_state.table[number];
  const int b = border_width(w), sr = row - w.view_row + w.top + b, sc = col - w.view_col + w.left + b;
  Cell* image = window_state.screen_image + screen_index(sr, sc);
  std::memcpy(image, w.cells + buffer_index(w, row, col), static_cast<std::size_t>(count) * sizeof(Cell));
  scrput(sr, sc, image, count);
}

void image_span_to_display(int row, int first, int last) {
  if (window_state.refresh_suspended != 0 || row < 0 || row >= screen_state.rows) return;
  first = std::max(first, 0);
  last = std::min(last, screen_state.columns - 1);
  if (last < first) return;
  const std::size_t offset = screen_index(row, first);
  if (offset + static_cast<std::size_t>(last - first + 1) > window_state.screen_cells) return;
  scrput(row, first, &window_state.screen_image[offset], last - first + 1);
}

void window_changed(int number, const Before& before, bool full) {
  if (deferring(number)) {
    owe_cells();
    clamp_view(window_state.table[number]);
    return;
  }
  const int scrolled = static_cast<int>(update_state.scroll_count - before.scrolls);
  if (full || !refresh_rows(number, scrolled, before.view_row, before.view_col)) {
    if (update_state.deferred.window >= 0) update_state.deferred.full = true;
    composeall(number);
    winflush(number);
  }
}

namespace {

// The hardware cursor after a cell writer's step in window number (whose record is
// w): the current window's, as wincursor places it, provided its record has a buffer
// to bring the cursor into; *pending goes first when a recomposition comes before it.
// in_view: the cursor is known to be in the view.
displayimpl::CursorPlacement cursor_after_step(int number, const Window& w, bool follow, bool in_view,
                                               PendingCells* pending) {
  if (!(w.flags & WIN_CURSOR) || !follow) return {};
  const int n = window_state.current_window;
  // The usual case, the current window written with its cursor inside the buffer and
  // in view, nothing deferred: wincursor would only place the cursor.
  if (in_view && n == number && update_state.deferred.window < 0 && window_state.refresh_suspended == 0 &&
      w.cur_row >= 0 && w.cur_row < w.buf_rows && w.cur_col >= 0 && w.cur_col < w.buf_cols)
    return cursor_at(w);
  if (!valid_number(n) || window_state.table[n].buf_rows < 1 || window_state.table[n].buf_cols < 1) return {};
  return cursor_placement(n, pending);
}

// The Cells waiting and the cursor, to the display in one call.
void send(const PendingCells& cells, const displayimpl::CursorPlacement& cursor) {
  if (cells.cells != nullptr || cursor.place)
    displayimpl::scrput_placing(cells.row, cells.col, cells.cells, cells.cells != nullptr ? cells.count : 0, cursor);
}

}  // namespace

void cell_stored(int number, Window& w, const CellStored& step) {
  const Before before{w.view_row, w.view_col, update_state.scroll_count - static_cast<unsigned long>(step.scrolls)};
  // The one-cell update, held back to go to the display with the cursor.
  PendingCells cell;
  if (!step.recompose) {
    CellTarget t;
    if (deferring(number)) {
      owe_cells();
    } else if (cell_target(number, w, step.row, step.col, t)) {
      window_state.screen_image[t.offset] = step.cell;
      cell = {t.row, t.col, &window_state.screen_image[t.offset], 1};
    }
  }
  if (!(w.flags & WIN_SHOWN)) {
    cell.put();
    return;
  }
  const bool in_view = cursor_in_view(w);
  const bool moved = !in_view && viewfollow(number) != 0;
  const bool plain = !moved && !step.changed && !step.recompose;
  if (!plain) {
    cell.put();
    window_changed(number, before, step.recompose);
  }
  const displayimpl::CursorPlacement cursor = cursor_after_step(number, w, step.follow, plain && in_view, &cell);
  send(cell, cursor);
}

void run_stored(int number, Window& w, const RunStored& run) {
  PendingCells cells;
  if (deferring(number)) {
    owe_cells();
  } else if ((w.flags & WIN_SHOWN) && window_state.refresh_suspended == 0 &&
             run_shown(number, run.row, run.col, run.count)) {
    const int b = border_width(w), sr = run.row - w.view_row + w.top + b, sc = run.col - w.view_col + w.left + b;
    Cell* image = window_state.screen_image + screen_index(sr, sc);
    std::memcpy(image, w.cells + buffer_index(w, run.row, run.col), static_cast<std::size_t>(run.count) * sizeof(Cell));
    cells = {sr, sc, image, run.count};
  } else {
    // Partly covered or off the screen: each Cell that one-cell updates would show.
    for (int i = 0; i < run.count; ++i) {
      CellTarget t;
      if (!cell_target(number, w, run.row, run.col + i, t)) continue;
      window_state.screen_image[t.offset] = w.cells[buffer_index(w, run.row, run.col + i)];
      scrput(t.row, t.col, &window_state.screen_image[t.offset], 1);
    }
  }
  if (!(w.flags & WIN_SHOWN)) {
    cells.put();
    return;
  }
  send(cells, cursor_after_step(number, w, run.follow, cursor_in_view(w), &cells));
}

void end_deferral(int number, const Before& before) {
  const DeferredRefresh owed = update_state.deferred;
  update_state.deferred = DeferredRefresh{};
  if (owed.refresh || owed.full) {
    // A deferral may last over many blocks: any count from the window's height on
    // means the same (every row moved out), and stays clear of the int's range.
    const int scrolled =
        static_cast<int>(std::min<unsigned long>(update_state.scroll_count - before.scrolls, 1u << 20));
    if (owed.full || !refresh_rows(number, scrolled, before.view_row, before.view_col)) {
      composeall(number);
      winflush(number);
    }
  }
  // The hardware cursor where the last placement of the block put it.
  if (owed.cursor == DeferredRefresh::PLACE) {
    curplace(owed.row, owed.col);
    curshape(owed.shape);
  } else if (owed.cursor == DeferredRefresh::HIDE) {
    curhide();
  }
}

void take_notes(const BlockNotes& notes) {
  if (notes.cells) owe_cells();
  if (notes.cursor == DeferredRefresh::PLACE) {
    owe_cursor(notes.row, notes.col, notes.shape);
  } else if (notes.cursor == DeferredRefresh::HIDE) {
    owe_hidden_cursor();
  }
  update_state.scroll_count += notes.scrolls;
}

void owe_block(const BlockNotes& notes, void (*settle)()) {
  take_notes(notes);
  pc::owe(settle);
}

BlockOpened open_block(int number, const BlockNotes& notes, void (*settle)()) {
  if (!valid_number(number) || !(window_state.table[number].flags & WIN_OPEN) || !defer_updates(number)) return {};
  const Window& w = window_state.table[number];
  const int b = border_width(w);
  const BlockOpened opened{true, interior_rows(w) == w.buf_rows && interior_cols(w) == w.buf_cols, w.top + b,
                           w.left + b};
  if (!opened.whole) return opened;
  BlockNotes on_screen = notes;
  if (on_screen.cursor == DeferredRefresh::PLACE) {
    on_screen.row += opened.top;
    on_screen.col += opened.left;
  }
  if (settle != nullptr) {
    owe_block(on_screen, settle);
  } else {
    take_notes(on_screen);
  }
  return opened;
}

}  // namespace casement::detail
