// The cell writer: one cell into a window's buffer at its cursor, the control codes,
// word wrap, scrolling and the screen update.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#include "casement/keytable.h"
#include "casement/text.h"
#include "core/cells.h"
#include "core/scoped.h"
#include "text/internal.h"
#include "windows/buffer_cursor.h"
#include "windows/row_refresh.h"

namespace casement {

using textimpl::border_width;
using textimpl::interior_cols;
using textimpl::interior_rows;
using textimpl::open_window;

namespace {

// One-line scrolls of any buffer, counted so that bufputc knows how far the rows of
// its window moved.
unsigned long scroll_count = 0;

// While winputbytes holds a window's screen updates back, the window's rows may live
// in a scratch area four times as tall as its buffer: a one-line scroll then moves
// the buffer's start down a row instead of moving every row up, and only when the
// area's end is reached do the rows move back to its start. Everything from the
// buffer's end to the area's end is kept in the window's fill Cell (filled in one go
// when the rows come in or move back, never written meanwhile), so the row a scroll
// brings in is blank already. The rows go back to the window's own buffer before the
// block's refresh. Nothing outside the text layer runs meanwhile (and nothing that
// runs changes the window's colours), so nothing else sees the buffer elsewhere.
struct Slide {
  int window = -1;        // whose rows are in the area; -1: none
  Cell* home = nullptr;   // that window's own buffer
  std::vector<Cell> area;
  Cell blank = 0;
  std::size_t blank_from = 0;  // from here to the end the area holds blank, untouched
  // The area blank from index from on.
  void blank_after(std::size_t from) {
    if (from < blank_from) cells::fill(area.data() + from, blank_from - from, blank);
    blank_from = from;
  }
};
Slide slide;
constexpr std::size_t SLIDE_MAX_CELLS = std::size_t{1} << 15;  // buffers up to 64 KiB
constexpr std::size_t SLIDE_HEIGHTS = 4;

// True when the rows of window number are (now) in the scratch area.
bool slide_rows(int number, Window& w, std::size_t cells) {
  if (slide.window == number) return true;
  if (slide.window >= 0 || detail::deferred.window != number || cells > SLIDE_MAX_CELLS || w.buf_rows < 2) return false;
  const Cell blank = make_cell(w.fill_char, w.fill_attr);
  if (slide.area.size() < SLIDE_HEIGHTS * cells) {
    // Without the memory the rows stay where they are and every scroll moves them.
    std::vector<Cell> larger;
    try {
      larger.resize(SLIDE_HEIGHTS * cells);
    } catch (const std::bad_alloc&) {
      return false;
    }
    slide.area.swap(larger);
    slide.blank_from = slide.area.size();
  }
  if (blank != slide.blank) {
    slide.blank = blank;
    slide.blank_from = slide.area.size();
  }
  std::memcpy(slide.area.data(), w.cells, cells * sizeof(Cell));
  slide.blank_after(cells);
  slide.home = w.cells;
  w.cells = slide.area.data();
  slide.window = number;
  return true;
}

// The rows back in the window's own buffer; the area stays blank below where they were.
void slide_back() {
  if (slide.window < 0) return;
  Window& w = window_state.table[slide.window];
  const std::size_t cells = static_cast<std::size_t>(w.buf_rows) * static_cast<std::size_t>(w.buf_cols);
  std::memcpy(slide.home, w.cells, cells * sizeof(Cell));
  slide.blank_from = static_cast<std::size_t>(w.cells - slide.area.data()) + cells;
  w.cells = slide.home;
  slide.window = -1;
}

bool is_control(int code) {
  return code == 13 || code == 9 || code == 10 || code == keytable_state.key_backspace ||
         code == keytable_state.key_left || code == keytable_state.key_right || code == keytable_state.key_up ||
         code == keytable_state.key_down;
}

// The cursor inside the view: viewfollow would leave the view where it is.
bool in_view(const Window& w) {
  const int ih = interior_rows(w), iw = interior_cols(w);
  return w.cur_col >= w.view_col && w.cur_col < w.view_col + iw && w.cur_row >= w.view_row &&
         w.cur_row < w.view_row + ih;
}

// The columns the cursor keeps to: the whole buffer row, or the margins under
// WIN_MARGINS (brought inside the buffer, right never left of left).
struct Columns {
  int left, right;
};
Columns column_bounds(const Window& w) {
  int last = w.buf_cols - 1;
  if (!(w.flags & WIN_MARGINS)) return {0, last};
  int left = std::clamp<int>(w.margin_left, 0, last);
  int right = std::clamp<int>(w.margin_right, left, last);
  return {left, right};
}

Cell fill_cell(const Window& w) { return make_cell(w.fill_char, w.fill_attr); }

void set_char(Cell& cell, unsigned char ch) { cell = static_cast<Cell>((cell & 0xFF00) | ch); }

// The new-line step: row down; on the last row scroll (1) with WIN_SCROLL, else row 0.
int newline(int number, Window& w) {
  if (w.cur_row < w.buf_rows - 1) {
    ++w.cur_row;
    return 0;
  }
  if (w.flags & WIN_SCROLL) {
    bufscroll(number);
    w.cur_row = static_cast<std::int16_t>(w.buf_rows - 1);
    return 1;
  }
  w.cur_row = 0;
  return 0;
}

// The cells of a run of first..last that fit in a row from column at on: a run
// placed further right than it started loses its end at the row's end.
int fitting(const Window& w, int first, int last, int at) {
  return std::max(0, std::min(last - first + 1, w.buf_cols - at));
}

// Copies the word in columns first..last of row src to row dest from column at,
// over what stood there (as much of it as fits before the row's end), and turns the
// word's old cells that it did not land on into spaces (attributes kept).
void move_word_over(Window& w, int src, int first, int last, int dest, int at) {
  const int n = w.buf_cols;
  const int len = fitting(w, first, last, at);
  Cell* from = w.cells + static_cast<std::ptrdiff_t>(src) * n + first;
  Cell* to = w.cells + static_cast<std::ptrdiff_t>(dest) * n + at;
  std::memmove(to, from, static_cast<std::size_t>(len) * sizeof(Cell));
  for (int c = first; c <= last; ++c) {
    if (src == dest && c >= at && c < at + len) continue;
    set_char(w.cells[static_cast<std::ptrdiff_t>(src) * n + c], ' ');
  }
}

// The word in columns first..last of the only row of a one-row scrolling buffer:
// the scroll takes the row away, so the word comes back alone at column at of a
// row of fill cells, as the new last row of a taller buffer would show it (as much
// of it as fits before the row's end).
void word_on_fresh_row(Window& w, int first, int last, int at) {
  const int len = fitting(w, first, last, at);
  std::memmove(w.cells + at, w.cells + first, static_cast<std::size_t>(len) * sizeof(Cell));
  for (int c = 0; c < w.buf_cols; ++c)
    if (c < at || c >= at + len) w.cells[c] = fill_cell(w);
}

// Word wrap between margins: the word moves to the left margin of the next row over
// what stands there (the rest of the buffer does not shift).
void margin_wordwrap(int number, Window& w, Columns cols, int r, int s) {
  const int last = cols.right, len = last - s;
  int dest;
  if (r + 1 < w.buf_rows) {
    dest = r + 1;
  } else if (!(w.flags & WIN_SCROLL)) {
    dest = 0;
  } else if (w.buf_rows == 1) {
    word_on_fresh_row(w, s + 1, last, cols.left);
    w.cur_row = 0;
    w.cur_col = static_cast<std::int16_t>(cols.left + len - 1);
    return;
  } else {
    bufscroll(number);
    r -= 1;
    dest = w.buf_rows - 1;
  }
  move_word_over(w, r, s + 1, last, dest, cols.left);
  w.cur_row = static_cast<std::int16_t>(dest);
  w.cur_col = static_cast<std::int16_t>(cols.left + len - 1);
}

// Insert mode: CR breaks the line. The rows below the cursor's row move down one row
// (the last row falls off the end), the rest of the cursor's row moves to the start
// (the left margin) of the row below, now otherwise blank, and the cursor's row is
// cleared from the cursor on; the cursor goes to the start of the new row. On the
// last row the buffer scrolls first; without WIN_SCROLL there is no row to push into:
// the result is -1 and CR acts as it does without insert mode. Otherwise 1.
int break_line(int number, Window& w, Columns cols) {
  detail::cursor_into_buffer(w);
  const int n = w.buf_cols, h = w.buf_rows, c = w.cur_col;
  int r = w.cur_row;
  if (r == h - 1) {
    if (!(w.flags & WIN_SCROLL)) return -1;
    if (h == 1) {
      word_on_fresh_row(w, c, n - 1, cols.left);
      w.cur_col = static_cast<std::int16_t>(cols.left);
      return 1;
    }
    bufscroll(number);
    r = h - 2;
    w.cur_row = static_cast<std::int16_t>(r);
  }
  auto row = [&](int i) { return w.cells + static_cast<std::ptrdiff_t>(i) * n; };
  if (h - 2 - r > 0) std::memmove(row(r + 2), row(r + 1), static_cast<std::size_t>(h - 2 - r) * n * sizeof(Cell));
  std::fill_n(row(r + 1), n, fill_cell(w));
  const int len = std::min(n - c, n - cols.left);
  std::memcpy(row(r + 1) + cols.left, row(r) + c, static_cast<std::size_t>(len) * sizeof(Cell));
  // Clearing the rest of the line is an intermediate step: keep it off the display.
  {
    const coreimpl::ScopedValue<std::uint16_t> suspended(window_state.refresh_suspended, 1);
    bufclreol(number, -1);
  }
  w.cur_row = static_cast<std::int16_t>(r + 1);
  w.cur_col = static_cast<std::int16_t>(cols.left);
  return 1;
}

}  // namespace

int isbufctrl(int code) { return is_control(code) ? 1 : 0; }

int bufctrl(int number, int code, [[maybe_unused]] int attr) {
  Window* wp = open_window(number);
  if (!wp) return 0;
  Window& w = *wp;
  const Columns cols = column_bounds(w);
  int changed = 0;
  if (code == 13) {
    int broken = (w.flags & WIN_INSERT) ? break_line(number, w, cols) : -1;
    if (broken < 0) {
      w.cur_col = static_cast<std::int16_t>(cols.left);
      changed |= newline(number, w);
    } else {
      changed |= broken;
    }
  }
  if (code == 10) changed |= newline(number, w);
  if (code == 9) {
    int limit = std::clamp<int>(text_state.tab_count, 2, TAB_STOP_COUNT);
    int next = text_state.tab_stops[1];
    for (int i = 1; i < limit; ++i) {
      if (text_state.tab_stops[i] > w.cur_col) {
        next = text_state.tab_stops[i];
        break;
      }
    }
    w.cur_col = static_cast<std::int16_t>(next);
  }
  if (code == keytable_state.key_backspace) --w.cur_col;
  if (code == keytable_state.key_left) --w.cur_col;
  if (code == keytable_state.key_right) ++w.cur_col;
  if (code == keytable_state.key_up) --w.cur_row;
  if (code == keytable_state.key_down) ++w.cur_row;
  if (viewfollow(number)) changed = 1;
  return changed;
}

namespace {
int advance(int number, Window& w, Columns cols, int changed) {
  if (w.cur_col < cols.right) {
    ++w.cur_col;
    return changed;
  }
  w.cur_col = static_cast<std::int16_t>(cols.left);
  if (newline(number, w)) changed = 1;
  return changed;
}
}  // namespace

int bufadvance(int number, int changed) {
  Window* wp = open_window(number);
  if (!wp) return -1;
  return advance(number, *wp, column_bounds(*wp), changed);
}

void bufscroll(int number) {
  Window* wp = open_window(number);
  if (!wp) return;
  Window& w = *wp;
  const std::size_t n = static_cast<std::size_t>(w.buf_cols);
  const std::size_t h = static_cast<std::size_t>(w.buf_rows);
  if (slide_rows(number, w, h * n)) {
    const std::size_t start = static_cast<std::size_t>(w.cells - slide.area.data());
    if (start + (h + 1) * n <= slide.area.size()) {
      w.cells += n;  // onto the blank row below
      slide.blank_from = start + (h + 1) * n;
    } else {
      std::memmove(slide.area.data(), w.cells + n, (h - 1) * n * sizeof(Cell));
      w.cells = slide.area.data();
      slide.blank_from = start + h * n;
      slide.blank_after((h - 1) * n);
      slide.blank_from = h * n;
    }
  } else {
    std::memmove(w.cells, w.cells + n, (h - 1) * n * sizeof(Cell));
    cells::fill(w.cells + (h - 1) * n, n, fill_cell(w));
  }
  ++scroll_count;
}

void cellshift(Cell* first, std::ptrdiff_t distance, std::ptrdiff_t count) {
  if (first == nullptr || count <= 0 || distance == 0) return;
  std::memmove(first + distance, first, static_cast<std::size_t>(count) * sizeof(Cell));
}

namespace {

// The last column before c, not left of left, whose character is a space; -1: none.
int space_before(const Cell* row, int c, int left) {
  for (int i = c - 1; i >= left; --i)
    if (cell_char(row[i]) == ' ') return i;
  return -1;
}

// Word wrap without margins, the space in column s of row r: the word after it goes to
// the start of the next row.
void wrap_after_space(int number, Window& w, int r, int s) {
  const int n = w.buf_cols, h = w.buf_rows;
  const int k = s + 1;
  if (r == h - 1) {
    if (!(w.flags & WIN_SCROLL)) {
      // No row below and no scrolling: the cursor goes on at row 0 (as bufadvance
      // sends it there), and so does the word: it is copied to the start of row 0
      // over what stood there and its old cells in the last row become spaces.
      move_word_over(w, r, k, n - 1, 0, 0);
      w.cur_row = 0;
      w.cur_col = static_cast<std::int16_t>(n - k - 1);
      return;
    }
    if (h == 1) {
      word_on_fresh_row(w, k, n - 1, 0);
      w.cur_row = 0;
      w.cur_col = static_cast<std::int16_t>(n - k - 1);
      return;
    }
    bufscroll(number);
    r = h - 2;
  }
  w.cur_col = static_cast<std::int16_t>(n - k - 1);
  w.cur_row = static_cast<std::int16_t>(r + 1);
  // The space lands in the last column of its row, the word at column 0 of the next;
  // everything behind it moves on by the same distance and what passes the end is lost.
  Cell* source = w.cells + static_cast<std::ptrdiff_t>(r) * n + s;
  cellshift(source, n - k, static_cast<std::ptrdiff_t>(h - 1 - r) * n);
  Cell* source_row = w.cells + static_cast<std::ptrdiff_t>(r) * n;
  for (int i = s + 1; i < n; ++i) set_char(source_row[i], ' ');
}

}  // namespace

void bufwordwrap(int number, [[maybe_unused]] Cell* cell) {
  Window* wp = open_window(number);
  if (!wp) return;
  Window& w = *wp;
  const Columns cols = column_bounds(w);
  const int r = w.cur_row, c = w.cur_col;
  // Only a cell just written in the wrap column starts a word wrap.
  if (r < 0 || r >= w.buf_rows || c != cols.right) return;
  const int s = space_before(w.cells + static_cast<std::ptrdiff_t>(r) * w.buf_cols, c, cols.left);
  // No space: bufadvance breaks the line at the character.
  if (s < 0) return;
  if (w.flags & WIN_MARGINS) {
    margin_wordwrap(number, w, cols, r, s);
    return;
  }
  wrap_after_space(number, w, r, s);
}

int winexposed(int number, int row, int col) {
  // Windows above this one lie between its stacking position and the top.
  int top = std::min<int>(window_state.stack_count, MAX_WINDOWS);
  for (int p = top; p >= 1; --p) {
    int other = window_state.window_stack[p];
    if (other == number) break;
    if (other < 0 || other > MAX_WINDOWS) continue;
    const Window& o = window_state.table[other];
    if ((o.flags & WIN_SHOWN) && row >= o.top && row <= o.bottom && col >= o.left && col <= o.right) return 0;
  }
  return 1;
}

int bufputc(int number, int ch, int attr) {
  Window* wp = open_window(number);
  if (!wp) return -1;
  Window& w = *wp;
  ch &= 0xFF;
  const int view_row = w.view_row, view_col = w.view_col;
  const unsigned long scrolls_before = scroll_count;
  int changed = 0;
  if ((w.flags & WIN_CONTROL) && is_control(ch)) {
    changed = bufctrl(number, ch, attr);
  } else {
    // A control code may have left the cursor outside the buffer with no wincursor
    // after it (string writers, windows not current or without WIN_CURSOR).
    detail::cursor_into_buffer(w);
    const Columns cols = column_bounds(w);
    if (w.cur_col < cols.left) {
      w.cur_col = static_cast<std::int16_t>(cols.left);
    } else if (w.cur_col > cols.right) {
      w.cur_col = static_cast<std::int16_t>(cols.left);
      changed |= newline(number, w);
    }
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(w.cur_row) * w.buf_cols + w.cur_col;
    if (w.flags & WIN_INSERT) {
      // The cells from the cursor on move one place on; the last cell of the buffer is lost.
      std::ptrdiff_t tail = static_cast<std::ptrdiff_t>(w.buf_rows) * w.buf_cols - at - 1;
      if (tail > 0) {
        cellshift(w.cells + at, 1, tail);
        changed = 1;
      }
    }
    const Cell cell = make_cell(static_cast<unsigned char>(ch), static_cast<unsigned>(attr));
    w.cells[at] = cell;

    // The one-cell update: the cell goes to the screen image and the display when it
    // is in view and no window above covers it (or, while the window's updates are
    // deferred, with the refresh at the end).
    const int b = border_width(w), ih = interior_rows(w), iw = interior_cols(w);
    if (detail::deferred.window == number) {
      detail::deferred.refresh = true;
    } else if ((w.flags & WIN_SHOWN) && ih >= 1 && iw >= 1 && window_state.refresh_suspended == 0 &&
               text_state.always_recompose == 0) {
      const int vr = w.cur_row - w.view_row, vc = w.cur_col - w.view_col;
      if (vr >= 0 && vr < ih && vc >= 0 && vc < iw) {
        const int sr = vr + w.top + b, sc = vc + w.left + b;
        // The screen image's rows are as long as the screen's, as composition lays
        // them out; row_bytes keeps the start-up length, which a mode change to
        // another column count leaves behind.
        const std::size_t offset = static_cast<std::size_t>(sr) * static_cast<std::size_t>(screen_state.columns) +
                                   static_cast<std::size_t>(sc);
        if (sr < screen_state.rows && sc < screen_state.columns && offset < window_state.screen_cells &&
            winexposed(number, sr, sc)) {
          window_state.screen_image[offset] = cell;
          scrput(sr, sc, &window_state.screen_image[offset], 1);
        }
      }
    }

    if ((w.flags & WIN_WRAP) && w.cur_col == cols.right && ch != ' ') {
      bufwordwrap(number, &w.cells[at]);
      changed = 1;
    }
    // The window's record does not move, and a word wrap keeps the columns.
    changed = advance(number, w, cols, changed);
  }

  if (w.flags & WIN_SHOWN) {
    const int moved = in_view(w) ? 0 : viewfollow(number);
    if (moved || changed || text_state.always_recompose) {
      // The rows that moved or changed, where that is all a recomposition would
      // change; otherwise the whole screen image is composed again.
      const int scrolled = static_cast<int>(scroll_count - scrolls_before);
      if (detail::deferred.window == number) {
        detail::deferred.refresh = true;
      } else if (text_state.always_recompose || !detail::winrefreshrows(number, scrolled, view_row, view_col)) {
        if (detail::deferred.window >= 0) detail::deferred.full = true;
        composeall(number);
        winflush(number);
      }
    }
    if ((w.flags & WIN_CURSOR) && text_state.cursor_update) textimpl::follow_current();
  }
  return 0;
}

namespace {

// The bytes that end a run of plain characters in the current window: 0, the caret,
// TAB, LF and CR always; with WIN_CONTROL also the key slots that act as control codes.
struct RunEnds {
  bool stop[256];
  // Every stop byte is below 14 or the caret (as with the key table the system has),
  // so eight bytes at a time can be passed over with two word tests.
  bool low_or_caret = true;
  explicit RunEnds(bool control) {
    std::fill(std::begin(stop), std::end(stop), false);
    for (int b : {0, 0x5E, 9, 10, 13}) stop[b] = true;
    if (control) {
      for (int k : {keytable_state.key_backspace, keytable_state.key_left, keytable_state.key_right,
                    keytable_state.key_up, keytable_state.key_down}) {
        if (k < 0 || k >= 256) continue;
        stop[k] = true;
        if (k >= 14 && k != 0x5E) low_or_caret = false;
      }
    }
  }
  // The length of the leading run of bytes that are not stop bytes, at most limit;
  // the bytes up to available (not less than limit) may be read.
  std::size_t run(const unsigned char* bytes, std::size_t limit, std::size_t available) const {
    std::size_t n = 0;
    if (low_or_caret) {
#if defined(__SSE2__)
      // Sixteen at a time: a byte below 14 (unchanged by the minimum with 13) or the
      // caret stops the pass, and the bytes from there on are looked up one by one.
      const __m128i thirteen = _mm_set1_epi8(13), caret = _mm_set1_epi8(0x5E);
      while (n < limit && n + 16 <= available) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + n));
        const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(x, thirteen), x), _mm_cmpeq_epi8(x, caret));
        if (const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits)); mask != 0) {
          n += static_cast<std::size_t>(std::countr_zero(mask));
          break;
        }
        n += 16;
      }
      if (n >= limit) return limit;
#else
      constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
      for (; n + 8 <= limit; n += 8) {
        std::uint64_t x;
        std::memcpy(&x, bytes + n, sizeof x);
        // A byte below 14 (its high bit clear and below 14 after the subtraction), or
        // a byte equal to the caret (a zero byte after the exclusive or).
        const std::uint64_t low = (x - 14 * ones) & ~x & highs;
        const std::uint64_t caret = x ^ (0x5E * ones);
        if ((low | ((caret - ones) & ~caret & highs)) != 0) break;
      }
#endif
    }
    while (n < limit && !stop[bytes[n]]) ++n;
    return n;
  }
};

// The Cells of a run of characters in one attribute (in its high byte).
void make_cells(Cell* cells, const unsigned char* bytes, std::size_t n, Cell attr) {
  cells::widen(cells, bytes, n, attr);
}

// Stores the leading run of plain characters of bytes along the current window's
// cursor row, exactly as winputs of each of them in turn would leave the buffer, the
// screen image, the display and the cursors, provided the run stays inside the row
// and the view short of the wrap column, and no shown window above overlaps it.
// Returns the number of bytes stored, 0 when the per-byte path must take the next byte.
std::size_t put_run(const unsigned char* bytes, std::size_t count, const RunEnds& ends) {
  if (!textimpl::window_path() || window_state.open_count <= 0 || window_state.refresh_suspended != 0 ||
      text_state.always_recompose != 0)
    return 0;
  // An invalid output mode is for the first one-cell update to report.
  if (screen_state.ZEM_VIO != 1 && screen_state.ZEM_VIO != 2) return 0;
  const int number = window_state.current_window;
  Window* wp = open_window(number);
  if (!wp) return 0;
  Window& w = *wp;
  if ((w.flags & (WIN_INSERT | WIN_MARGINS)) || !(w.flags & WIN_SHOWN)) return 0;
  if (w.cur_row < 0 || w.cur_row >= w.buf_rows || w.cur_col < 0) return 0;
  const int b = border_width(w), ih = interior_rows(w), iw = interior_cols(w);
  const int vr = w.cur_row - w.view_row, vc = w.cur_col - w.view_col;
  if (vr < 0 || vr >= ih || vc < 0) return 0;
  // The last cell short of the wrap column, and the cursor after it still in view.
  const int room = std::min(w.buf_cols - 1 - w.cur_col, w.view_col + iw - 1 - w.cur_col);
  if (room < 2) return 0;
  const std::size_t limit = std::min(count, static_cast<std::size_t>(room));
  const std::size_t n = ends.run(bytes, limit, count);
  if (n < 2) return 0;
  const int sr = vr + w.top + b, sc = vc + w.left + b, last = sc + static_cast<int>(n) - 1;
  if (sr < 0 || sc < 0 || sr >= screen_state.rows || last >= screen_state.columns) return 0;
  const std::size_t offset =
      static_cast<std::size_t>(sr) * static_cast<std::size_t>(screen_state.columns) + static_cast<std::size_t>(sc);
  if (offset + n > window_state.screen_cells) return 0;
  for (int p = std::min<int>(window_state.stack_count, MAX_WINDOWS); p >= 1; --p) {
    const int other = window_state.window_stack[p];
    if (other == number) break;
    if (other < 0 || other > MAX_WINDOWS) continue;
    const Window& o = window_state.table[other];
    if ((o.flags & WIN_SHOWN) && sr >= o.top && sr <= o.bottom && last >= o.left && sc <= o.right) return 0;
  }
  const Cell attr = static_cast<Cell>((w.text_attr & 0xFF) << 8);
  Cell* cell = w.cells + static_cast<std::ptrdiff_t>(w.cur_row) * w.buf_cols + w.cur_col;
  make_cells(cell, bytes, n, attr);
  if (detail::deferred.window == number) {
    detail::deferred.refresh = true;
  } else {
    Cell* image = window_state.screen_image + offset;
    std::memcpy(image, cell, n * sizeof(Cell));
    scrput(sr, sc, image, static_cast<int>(n));
  }
  w.cur_col = static_cast<std::int16_t>(w.cur_col + static_cast<int>(n));
  // The cursor stayed in view: no recomposition, only the hardware cursor follows.
  if ((w.flags & WIN_CURSOR) && text_state.cursor_update) textimpl::follow_current();
  return n;
}

// The block echo into a window that shows the whole of its buffer (the converter's
// dialog): its view never moves while the cursor stays inside the buffer, so every
// step of the byte-by-byte echo comes down to the buffer, the two cursors and what
// is owed to the screen at the end of the block. Each byte here does exactly what
// winputs of it does there:
//  - a plain character goes into the buffer at the cursor, a run of them along the
//    row at once; in the wrap column it wraps its word or goes on at the next row;
//  - NUL and the caret are empty strings to winputs (a lone caret escapes nothing);
//  - CR, TAB and LF set the cursor from the layer cursor (curset), LF on the
//    buffer's last row first moving the window cursor's row down (winputc of LF);
//  - every other byte, and any byte while the cursor is outside the buffer, goes to
//    winputs itself.
class WholeBufferEcho {
 public:
  // Whether the current window, whose updates are deferred, is one this serves.
  static bool serves(const Window& w) {
    constexpr unsigned needed = WIN_SHOWN | WIN_SCROLL | WIN_CONTROL;
    if ((w.flags & needed) != needed || (w.flags & (WIN_INSERT | WIN_MARGINS))) return false;
    return w.buf_rows >= 2 && w.buf_cols >= 2 && w.buf_rows == interior_rows(w) && w.buf_cols == interior_cols(w) &&
           w.view_row == 0 && w.view_col == 0;
  }

  WholeBufferEcho(int number, const RunEnds& ends)
      : number_(number),
        w_(window_state.table[number]),
        h_(w_.buf_rows),
        n_(w_.buf_cols),
        top_(w_.top + border_width(w_)),
        left_(w_.left + border_width(w_)),
        attr_(static_cast<Cell>((w_.text_attr & 0xFF) << 8)),
        shape_(display_state.insert_mode ? 1 : -1),
        follows_((w_.flags & WIN_CURSOR) != 0 && text_state.cursor_update != 0),
        shows_cursor_((w_.flags & WIN_CURSOR) != 0),
        wraps_((w_.flags & WIN_WRAP) != 0),
        lf_is_slot_(keytable_state.key_backspace == 10 || keytable_state.key_left == 10 ||
                    keytable_state.key_right == 10 || keytable_state.key_up == 10 || keytable_state.key_down == 10),
        ends_(ends) {}

  // Echoes bytes[0, count). Returns how many it took: all of them, unless a byte sent
  // to winputs moved the view, where the caller's path takes the rest.
  std::size_t echo(const unsigned char* bytes, std::size_t count) {
    std::size_t i = 0;
    while (i < count) {
      const unsigned char ch = bytes[i];
      const int r = w_.cur_row, c = w_.cur_col;
      if (r < 0 || r >= h_ || c < 0 || c >= n_) {
        if (!by_winputs(ch)) return i + 1;
        ++i;
        continue;
      }
      if (!ends_.stop[ch]) {
        Cell* row = w_.cells + static_cast<std::ptrdiff_t>(r) * n_;
        detail::deferred.refresh = true;
        if (c < n_ - 1) {
          // Short of the wrap column: the run along the row.
          const std::size_t len =
              ends_.run(bytes + i, std::min(count - i, static_cast<std::size_t>(n_ - 1 - c)), count - i);
          make_cells(row + c, bytes + i, len, attr_);
          w_.cur_col = static_cast<std::int16_t>(c + static_cast<int>(len));
          i += len;
        } else {
          row[c] = static_cast<Cell>(attr_ | ch);
          const int s = wraps_ && ch != ' ' ? space_before(row, c, 0) : -1;
          if (s >= 0) {
            wrap_after_space(number_, w_, r, s);
            ++w_.cur_col;
          } else {
            w_.cur_col = 0;
            newline(number_, w_);
          }
          ++i;
        }
        if (follows_) place(w_.cur_row, w_.cur_col);
        continue;
      }
      ++i;
      const int layer_row = display_state.cursor_row;
      switch (ch) {
        case 0:
        case '^':
          break;
        case 10:
          if (lf_is_slot_ || layer_row < 0 || layer_row >= h_) {
            if (!by_winputs(ch)) return i;
            break;
          }
          if (layer_row < h_ - 1) {
            ++display_state.cursor_row;
          } else {
            // winputc of the LF: the window cursor's row down, the buffer scrolling on
            // its last row; the layer cursor takes the window cursor.
            if (newline(number_, w_)) detail::deferred.refresh = true;
            display_state.cursor_row = w_.cur_row;
          }
          set_cursor(display_state.cursor_row, 0);
          break;
        case 13:
          if (layer_row < 0 || layer_row >= h_) {
            if (!by_winputs(ch)) return i;
            break;
          }
          set_cursor(layer_row, 0);
          break;
        case 9: {
          int col = display_state.cursor_col + 1;
          while (col % 4 != 0) ++col;
          if (layer_row < 0 || layer_row >= h_ || col < 0 || col >= n_) {
            if (!by_winputs(ch)) return i;
            break;
          }
          set_cursor(layer_row, col);
          break;
        }
        default:
          if (!by_winputs(ch)) return i;
          break;
      }
    }
    return count;
  }

 private:
  // wincursor's note of the hardware cursor for the cursor at buffer row r, column c.
  void place(int r, int c) {
    detail::DeferredRefresh& owed = detail::deferred;
    owed.cursor = detail::DeferredRefresh::PLACE;
    owed.row = top_ + r;
    owed.col = left_ + c;
    owed.shape = shape_;
  }
  // curset(row, col) of a position inside the buffer.
  void set_cursor(int row, int col) {
    display_state.cursor_row = static_cast<std::int16_t>(row);
    display_state.cursor_col = static_cast<std::int16_t>(col);
    w_.cur_row = static_cast<std::int16_t>(row);
    w_.cur_col = static_cast<std::int16_t>(col);
    if (shows_cursor_) {
      place(row, col);
    } else {
      detail::deferred.cursor = detail::DeferredRefresh::HIDE;
    }
  }
  // The byte through winputs. False when that moved the view: this path is done.
  bool by_winputs(unsigned char ch) {
    const char one[2] = {static_cast<char>(ch), 0};
    winputs(one);
    return w_.view_row == 0 && w_.view_col == 0;
  }

  const int number_;
  Window& w_;
  const int h_, n_, top_, left_;
  const Cell attr_;
  const int shape_;
  const bool follows_, shows_cursor_, wraps_, lf_is_slot_;
  const RunEnds& ends_;
};

}  // namespace

void winputbytes(const unsigned char* bytes, std::size_t count) {
  if (bytes == nullptr) return;
  const int number = window_state.current_window;
  const bool current = textimpl::window_path() && open_window(number) != nullptr;
  const bool control = current && (window_state.table[number].flags & WIN_CONTROL) != 0;
  const RunEnds ends(control);
  // The window's screen updates wait for the end of the call where a refresh by rows
  // will bring them about; a window under others, off the screen or in a state the
  // rows cannot show is updated cell by cell, as winputs does.
  const bool defer = current && count > 1 && window_state.refresh_suspended == 0 && text_state.always_recompose == 0 &&
                     (screen_state.ZEM_VIO == 1 || screen_state.ZEM_VIO == 2) && detail::deferred.window < 0 &&
                     detail::rows_refreshable(number);
  const int view_row = defer ? window_state.table[number].view_row : 0,
            view_col = defer ? window_state.table[number].view_col : 0;
  const unsigned long scrolls_before = scroll_count;
  std::size_t i = 0;
  if (defer) {
    detail::deferred = detail::DeferredRefresh{number};
    if (WholeBufferEcho::serves(window_state.table[number])) i = WholeBufferEcho(number, ends).echo(bytes, count);
  }
  char one[2] = {0, 0};
  while (i < count) {
    if (std::size_t n = put_run(bytes + i, count - i, ends); n > 0) {
      i += n;
      continue;
    }
    one[0] = static_cast<char>(bytes[i++]);
    winputs(one);
  }
  if (!defer) return;
  slide_back();
  const detail::DeferredRefresh owed = detail::deferred;
  detail::deferred = detail::DeferredRefresh{};
  if (owed.refresh || owed.full) {
    const int scrolled = static_cast<int>(scroll_count - scrolls_before);
    if (owed.full || !detail::winrefreshrows(number, scrolled, view_row, view_col)) {
      composeall(number);
      winflush(number);
    }
  }
  // The hardware cursor where the last placement of the call put it.
  if (owed.cursor == detail::DeferredRefresh::PLACE) {
    curplace(owed.row, owed.col);
    curshape(owed.shape);
  } else if (owed.cursor == detail::DeferredRefresh::HIDE) {
    curhide();
  }
}

}  // namespace casement
