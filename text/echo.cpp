// The block echo: winputbytes, which leaves exactly what winputs of each byte would
// leave, storing runs of plain characters along a row at once and holding the
// window's screen updates back to the end of the block; into a window that shows its
// whole buffer, the buffer's Cells too until someone can look.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#include "casement/keytable.h"
#include "casement/pc.h"
#include "casement/text.h"
#include "core/cells.h"
#include "text/internal.h"
#include "text/wrap.h"
#include "windows/geometry.h"
#include "windows/update.h"

namespace casement {

using detail::interior_cols;
using textimpl::newline;
using textimpl::open_window;
using textimpl::space_before;
using textimpl::wrap_after_space;

namespace {

// While winputbytes holds a window's screen updates back, the window's rows may live
// in a scratch area four times as tall as its buffer: a one-line scroll then moves
// the buffer's start down a row instead of moving every row up, and only when the
// area's end is reached do the rows move back to its start. Everything from the
// buffer's end to the area's end is kept in the window's fill Cell (filled in one go
// when the rows come in or move back, never written meanwhile), so the row a scroll
// brings in is blank already. The rows go back to the window's own buffer before the
// block's refresh. Nothing outside the text layer runs meanwhile (and nothing that
// runs changes the window's colours), so nothing else sees the buffer elsewhere.
// The state of the area lives from one block to the next (the area is kept for the
// next block, its blank part with it); text_reset gives it back.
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
  if (slide.window >= 0 || !detail::deferring(number) || cells > SLIDE_MAX_CELLS || w.buf_rows < 2) return false;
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
inline void slide_back() {
  if (slide.window < 0) return;
  Window& w = window_state.table[slide.window];
  const std::size_t cells = detail::buffer_cells(w);
  std::memcpy(slide.home, w.cells, cells * sizeof(Cell));
  slide.blank_from = static_cast<std::size_t>(w.cells - slide.area.data()) + cells;
  w.cells = slide.home;
  slide.window = -1;
}

// The one-line scroll of window number's buffer when its rows are in the scratch
// area (or come into it now); false when the caller must move the rows.
bool slide_scroll(int number, Window& w) {
  const std::size_t n = static_cast<std::size_t>(w.buf_cols);
  const std::size_t h = static_cast<std::size_t>(w.buf_rows);
  if (!slide_rows(number, w, h * n)) return false;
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
  return true;
}

// The one-line scroll of window number's buffer (w), untold: in the scratch area when
// the rows are (or come) there, else the rows moved up and a fill row brought in.
void scroll_rows(int number, Window& w) {
  if (slide_scroll(number, w)) return;
  const std::size_t n = static_cast<std::size_t>(w.buf_cols);
  const std::size_t h = static_cast<std::size_t>(w.buf_rows);
  std::memmove(w.cells, w.cells + n, (h - 1) * n * sizeof(Cell));
  cells::fill(w.cells + (h - 1) * n, n, textimpl::fill_cell(w));
}

}  // namespace

// The one-line scroll of a buffer lives beside the scratch area, which serves it
// during a block.
void bufscroll(int number) {
  Window* wp = open_window(number);
  if (!wp) return;
  scroll_rows(number, *wp);
  detail::buffer_scrolled();
}

namespace {

// The bytes that end a run of plain characters in the current window: 0, the caret,
// TAB, LF and CR always; with WIN_CONTROL also the key slots that act as control codes.
struct RunEnds {
  bool stop[256];
  // Every stop byte is below 14 or the caret (as with the key table the system has),
  // so eight bytes at a time can be passed over with two word tests.
  bool low_or_caret = true;
  bool lf_slot = false;  // LF is a key slot's (with control codes)
  explicit RunEnds(bool control) {
    std::fill(std::begin(stop), std::end(stop), false);
    for (int b : {0, 0x5E, 9, 10, 13}) stop[b] = true;
    if (control) {
      for (int k : textimpl::cursor_slots()) {
        if (k < 0 || k >= 256) continue;
        stop[k] = true;
        if (k >= 14 && k != 0x5E) low_or_caret = false;
        if (k == 10) lf_slot = true;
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

// The stop bytes of a block (RunEnds) found one after another, for a pass that asks
// for each in turn from where the last one left off: 64 bytes are looked at in one
// go (SSE2) and their candidates (bytes below 14 and the caret) kept as bits for the
// asks that follow, so that each byte is looked at once and a short run costs a bit
// search. The bytes may be read up to 63 past the block's end (the copy's padding,
// LAZY_PAD); what lies there is never taken.
class StopScan {
 public:
  StopScan(const unsigned char* bytes, std::size_t count, const RunEnds& ends)
      : bytes_(bytes), count_(count), ends_(ends) {}
  // The index of the first stop byte at or after i (at most count), or count.
  std::size_t next(std::size_t i) {
#if defined(__SSE2__)
    if (ends_.low_or_caret) {
      for (;;) {
        if (i - base_ >= 64) {
          if (i >= count_) return count_;
          load(i);
        }
        if (const std::uint64_t m = bits_ >> (i - base_); m != 0) {
          const std::size_t k = i + static_cast<std::size_t>(std::countr_zero(m));
          if (k >= count_) return count_;
          if (ends_.stop[bytes_[k]]) return k;
          i = k + 1;
        } else {
          i = base_ + 64;
        }
      }
    }
#endif
    return i + ends_.run(bytes_ + i, count_ - i, count_ - i);
  }

 private:
#if defined(__SSE2__)
  // The candidates among bytes[at, at + 64).
  void load(std::size_t at) {
    const __m128i thirteen = _mm_set1_epi8(13), caret = _mm_set1_epi8(0x5E);
    const auto hits = [&](std::size_t from) -> std::uint64_t {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes_ + from));
      return static_cast<unsigned>(
          _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(x, thirteen), x), _mm_cmpeq_epi8(x, caret))));
    };
    base_ = at;
    bits_ = hits(at) | hits(at + 16) << 16 | hits(at + 32) << 32 | hits(at + 48) << 48;
  }
  std::size_t base_ = ~std::size_t{0} >> 1;  // bits_ are of bytes[base_, base_ + 64); none yet
  std::uint64_t bits_ = 0;
#endif
  const unsigned char* const bytes_;
  const std::size_t count_;
  const RunEnds& ends_;
};

// The Cells a block echo into a window that shows its whole buffer owes to the
// window's buffer. Only the last rows of the text can stay in such a buffer, so the
// pass keeps, for each row, what it wrote there in order (a few stretches of a copy
// of the text, and the spaces a word wrap leaves behind the word it took away) and
// counts the one-line scrolls instead of moving the rows; the Cells are made when
// someone can look (settle, before every read of the buffer) and never for the rows
// that scrolled away before that. Meanwhile the buffer holds the Cells as they were
// before the first scroll still owed, under the rows noted since. Whatever the notes
// cannot say (a row written more often than they hold, a word wrap that moves rows
// below or needs Cells the notes do not have, a byte for winputs) makes the Cells
// first and takes the exact path on them.
struct LazyStretch {
  std::uint32_t pos;        // where its bytes start in the copy; SPACES: spaces
  std::int16_t first, end;  // its columns: first..end-1
};
constexpr std::uint32_t SPACES = ~std::uint32_t{0};
constexpr int LAZY_STRETCHES = 8;  // a row with more is made at once
struct LazyRow {
  int count;
  std::array<LazyStretch, LAZY_STRETCHES> stretch;
};
constexpr int LAZY_MAX_ROWS = 256;
constexpr std::size_t LAZY_ROW_CHARS = 512;  // the widest row whose characters the notes give
constexpr std::size_t LAZY_STORE = std::size_t{1} << 16;  // the copy of the text
constexpr std::size_t LAZY_CHUNK = LAZY_STORE / 8;       // the most copied at a time
constexpr std::size_t LAZY_PAD = 64;                     // after the copy: StopScan reads 64 bytes at a time
struct LazyCells {
  int rows = 0, cols = 0;  // the window's buffer; 0 rows: nothing owed
  Cell attr = 0, blank = 0;
  int head = 0;            // the note of buffer row r is notes[(head + r) % rows]
  int scrolls = 0;         // one-line scrolls the buffer still owes (at most rows)
  std::size_t used = 0;    // bytes of the copy in use
  std::array<LazyRow, LAZY_MAX_ROWS> notes{};
  std::array<unsigned char, LAZY_STORE + LAZY_PAD> store{};

  LazyRow& note(int r) {
    const int at = head + r;
    return notes[static_cast<std::size_t>(at >= rows ? at - rows : at)];
  }
  // Whether row r came in by a scroll still owed: it was blank then.
  bool fresh(int r) const { return r >= rows - scrolls; }
  // The one-line scroll, owed: the top row's note goes, a blank row comes in. Returns
  // the note of the new last row (the one the top row gave up).
  LazyRow& scroll() {
    LazyRow& top = notes[static_cast<std::size_t>(head)];
    top.count = 0;
    head = head + 1 == rows ? 0 : head + 1;
    if (scrolls < rows) ++scrolls;
    return top;
  }
  // Where count (at most LAZY_CHUNK) more bytes go in the copy; the Cells of a full
  // copy are made first, into w's buffer.
  unsigned char* room(std::size_t count, Window& w) {
    if (used + count > LAZY_STORE) {
      make(w);
      used = 0;
    }
    unsigned char* at = store.data() + used;
    used += count;
    return at;
  }
  // The characters of fresh row r (its noted stretches over blank) in chars[0, cols).
  void chars_of(int r, unsigned char* chars) {
    std::memset(chars, static_cast<unsigned char>(blank & 0xFF), static_cast<std::size_t>(cols));
    const LazyRow& d = note(r);
    for (int k = 0; k < d.count; ++k) {
      const LazyStretch& t = d.stretch[static_cast<std::size_t>(k)];
      const auto len = static_cast<std::size_t>(t.end - t.first);
      if (t.pos == SPACES) {
        std::memset(chars + t.first, ' ', len);
      } else {
        std::memcpy(chars + t.first, store.data() + t.pos, len);
      }
    }
  }
  // The Cells owed, made in w's buffer: the scrolls first, then every row's notes.
  void make(Window& w);
  // Nothing owed yet to w's buffer, whose block echo leaves its Cells owed from now on
  // (when it has at most LAZY_MAX_ROWS rows; else the echo makes them as it goes).
  void begin(const Window& w) {
    rows = w.buf_rows <= LAZY_MAX_ROWS ? w.buf_rows : 0;
    cols = w.buf_cols;
    attr = static_cast<Cell>((w.text_attr & 0xFF) << 8);
    blank = textimpl::fill_cell(w);
    head = 0;
    scrolls = 0;
    used = 0;  // no note points into the copy
    for (int r = 0; r < rows; ++r) notes[static_cast<std::size_t>(r)].count = 0;
  }
};
LazyCells owed_cells;

// The first block of a deferral runs its whole-buffer pass before the windows layer
// says whether it takes the block (detail::open_block): whether the window's rows can
// be refreshed and whether its interior is its buffer are that layer's to know. Until
// then what the pass did can be put back: it moves the window's and the layer's
// cursors and notes what it wrote (owed_cells), and it changes the buffer's Cells only
// after LazyCells::make, which keeps them first. A block the windows layer does not
// take is put back and goes the way it would have gone had it been asked first.
struct Trial {
  bool armed = false;  // a pass runs untaken: make keeps the buffer's Cells first
  bool kept = false;   // `cells` holds them
  std::int16_t row = 0, col = 0, layer_row = 0, layer_col = 0;
  std::vector<Cell> cells;

  static std::size_t size(const Window& w) {
    return static_cast<std::size_t>(w.buf_rows) * static_cast<std::size_t>(w.buf_cols);
  }
  // The trial of a pass into w begins; false (none begun) without the memory to keep
  // its buffer's Cells.
  bool begin(const Window& w) {
    if (cells.capacity() < size(w)) {
      try {
        cells.reserve(size(w));
      } catch (const std::bad_alloc&) {
        return false;
      }
    }
    armed = true;
    kept = false;
    row = w.cur_row;
    col = w.cur_col;
    layer_row = display_state.cursor_row;
    layer_col = display_state.cursor_col;
    return true;
  }
  // Before the pass first changes w's Cells.
  void keep(const Window& w) {
    if (!armed || kept) return;
    cells.assign(w.cells, w.cells + size(w));
    kept = true;
  }
  // The pass put back: the Cells and the cursors as they were before it.
  void undo(Window& w) {
    if (kept) std::memcpy(w.cells, cells.data(), size(w) * sizeof(Cell));
    w.cur_row = row;
    w.cur_col = col;
    display_state.cursor_row = layer_row;
    display_state.cursor_col = layer_col;
    end();
  }
  // The pass taken: nothing to put back.
  void end() { armed = kept = false; }
};
Trial trial;

void LazyCells::make(Window& w) {
  if (rows == 0) return;
  trial.keep(w);
  const std::size_t n = static_cast<std::size_t>(cols), h = static_cast<std::size_t>(rows);
  const std::size_t gone = static_cast<std::size_t>(scrolls);
  if (gone > 0) {
    std::memmove(w.cells, w.cells + gone * n, (h - gone) * n * sizeof(Cell));
    cells::fill(w.cells + (h - gone) * n, gone * n, blank);
  }
  for (int r = 0; r < rows; ++r) {
    LazyRow& d = note(r);
    Cell* row = w.cells + static_cast<std::size_t>(r) * n;
    for (int k = 0; k < d.count; ++k) {
      const LazyStretch& t = d.stretch[static_cast<std::size_t>(k)];
      const auto len = static_cast<std::size_t>(t.end - t.first);
      if (t.pos == SPACES) {
        cells::fill(row + t.first, len, static_cast<Cell>(attr | ' '));
      } else {
        cells::widen(row + t.first, store.data() + t.pos, len, attr);
      }
    }
    d.count = 0;
  }
  scrolls = 0;
}

// The Cells owed made in w's buffer, and nothing owed any more.
void lazy_end(Window& w) {
  owed_cells.make(w);
  owed_cells.rows = 0;
}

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
  // The last cell short of the wrap column, and the cursor after it still in view.
  const int room = std::min(w.buf_cols - 1 - w.cur_col, w.view_col + interior_cols(w) - 1 - w.cur_col);
  if (room < 2) return 0;
  const std::size_t limit = std::min(count, static_cast<std::size_t>(room));
  const std::size_t n = ends.run(bytes, limit, count);
  if (n < 2 || !detail::run_shown(number, w.cur_row, w.cur_col, static_cast<int>(n))) return 0;
  const Cell attr = static_cast<Cell>((w.text_attr & 0xFF) << 8);
  make_cells(w.cells + detail::buffer_index(w, w.cur_row, w.cur_col), bytes, n, attr);
  detail::run_changed(number, w.cur_row, w.cur_col, static_cast<int>(n));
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
// The buffer's Cells are owed too (owed_cells, where the pass notes what it wrote and
// the scrolls) when the window has at most LAZY_MAX_ROWS rows; the bytes then come
// from the copy of the text that the notes point into.
class WholeBufferEcho {
 public:
  // Whether the current window's record is one this serves, as far as the record
  // alone tells: the rest is that its interior is its buffer (serves, open_block).
  static bool suits(const Window& w) {
    constexpr unsigned needed = WIN_SHOWN | WIN_SCROLL | WIN_CONTROL;
    if ((w.flags & needed) != needed || (w.flags & (WIN_INSERT | WIN_MARGINS))) return false;
    return w.buf_rows >= 2 && w.buf_cols >= 2 && w.view_row == 0 && w.view_col == 0;
  }
  // Whether the current window, whose updates are deferred (start, the deferral's
  // opening, gives its interior), is one this serves.
  static bool serves(const Window& w, const detail::BlockStart& start) {
    return suits(w) && w.buf_rows == start.rows && w.buf_cols == start.cols;
  }

  // top and left: the screen position of the window's interior. On trial (the first
  // block of a deferral, trial above), the pass runs before the windows layer is
  // asked: the interior's position is not known yet, so the cursor is noted at buffer
  // positions (top and left 0) until open_block moves it onto the screen.
  WholeBufferEcho(int number, const RunEnds& ends, int top, int left, bool on_trial = false)
      : number_(number),
        w_(window_state.table[number]),
        h_(w_.buf_rows),
        n_(w_.buf_cols),
        top_(top),
        left_(left),
        attr_(static_cast<Cell>((w_.text_attr & 0xFF) << 8)),
        shape_(display_state.insert_mode ? 1 : -1),
        follows_((w_.flags & WIN_CURSOR) != 0 && text_state.cursor_update != 0),
        shows_cursor_((w_.flags & WIN_CURSOR) != 0),
        wraps_((w_.flags & WIN_WRAP) != 0),
        lf_is_slot_(ends.lf_slot),
        lazy_(owed_cells.rows != 0),
        lane_(lazy_ && wraps_ && follows_ && !lf_is_slot_),
        on_trial_(on_trial),
        ends_(ends) {}

  // Whether the Cells are left owed (in `owed_cells`): then echo takes its bytes from the
  // copy, owed_cells.room.
  bool lazy() const { return lazy_; }

  // Echoes bytes[0, count). Returns how many it took: all of them, unless a byte sent
  // to winputs moved the view, where the caller's path takes the rest. What it owes to
  // the screen it notes in notes() (the caller hands them to the screen update); the
  // notes made before a byte goes to winputs are handed over first.
  std::size_t echo(const unsigned char* bytes, std::size_t count) {
    std::size_t i = 0;
    // Every step below leaves the cursor inside the buffer; winputs may not.
    if (!to_inside(bytes, i, count)) return i;
    while (i < count) {
      const unsigned char ch = bytes[i];
      if (!ends_.stop[ch]) {
        i = plain(bytes, i, count);
        continue;
      }
      ++i;
      if (!control(ch) && (!by_winputs(ch) || !to_inside(bytes, i, count))) return i;
    }
    return count;
  }

  // What the block owes to the screen since the last hand-over.
  const detail::BlockNotes& notes() {
    placement();
    return notes_;
  }

  // Still on trial: no byte went to winputs, the windows layer has not been asked.
  bool on_trial() const { return on_trial_; }
  // Asked before a byte went to winputs, the windows layer did not take the block
  // (echo stopped there; opened() says whether the deferral opened).
  bool refused() const { return refused_; }
  const detail::BlockOpened& opened() const { return opened_; }
  int top() const { return top_; }
  int left() const { return left_; }

 private:
  // wincursor's note of the hardware cursor for the cursor at buffer row r, column c.
  void place(int r, int c) {
    notes_.cursor = detail::DeferredRefresh::PLACE;
    notes_.row = top_ + r;
    notes_.col = left_ + c;
    notes_.shape = shape_;
  }
  // With the cursor followed, every step ends with the hardware cursor placed where
  // the cursor is: the steps along a row only mark it, and it is worked out here.
  void placement() {
    if (follows_ && notes_.cursor == detail::DeferredRefresh::PLACE) place(w_.cur_row, w_.cur_col);
  }
  bool inside() const { return w_.cur_row >= 0 && w_.cur_row < h_ && w_.cur_col >= 0 && w_.cur_col < n_; }
  // Bytes through winputs while the cursor is outside the buffer, from bytes[i] on;
  // false when one moved the view (i is past it).
  bool to_inside(const unsigned char* bytes, std::size_t& i, std::size_t count) {
    while (i < count && !inside())
      if (!by_winputs(bytes[i++])) return false;
    return true;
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
      notes_.cursor = detail::DeferredRefresh::HIDE;
    }
  }
  // bufscroll of the window, counted in the notes.
  void scroll() {
    scroll_rows(number_, w_);
    ++notes_.scrolls;
  }
  // The same scroll, owed to the buffer (owed_cells), counted in the notes; the note of
  // the new last row.
  LazyRow* owe_scroll() {
    ++notes_.scrolls;
    return &owed_cells.scroll();
  }
  // The character ch in the wrap column c of row r, on the Cells: word wrap or the
  // next row. The Cells owed are made first.
  void wrap_column(int r, int c, unsigned char ch) {
    if (lazy_) owed_cells.make(w_);
    const auto scroll = [this] { this->scroll(); };
    Cell* row = w_.cells + static_cast<std::ptrdiff_t>(r) * n_;
    row[c] = static_cast<Cell>(attr_ | ch);
    const int s = wraps_ && ch != ' ' ? space_before(row, c, 0) : -1;
    if (s >= 0) {
      wrap_after_space(w_, r, s, scroll);
      ++w_.cur_col;
    } else {
      w_.cur_col = 0;
      newline(w_, scroll);
    }
  }
  // The run of len characters at p into row r from column c, noted: the row's last
  // stretch goes on when the run follows it in the row and in the copy, else the run
  // is a stretch of its own (the Cells owed made first when the row has no room).
  void keep(int r, int c, const unsigned char* p, int len) {
    const auto pos = static_cast<std::uint32_t>(p - owed_cells.store.data());
    LazyRow& d = owed_cells.note(r);
    if (d.count > 0) {
      LazyStretch& last = d.stretch[static_cast<std::size_t>(d.count - 1)];
      if (last.end == c && last.pos != SPACES && last.pos + static_cast<std::uint32_t>(c - last.first) == pos) {
        last.end = static_cast<std::int16_t>(c + len);
        return;
      }
      if (d.count == LAZY_STRETCHES) owed_cells.make(w_);
    }
    d.stretch[static_cast<std::size_t>(d.count++)] =
        LazyStretch{pos, static_cast<std::int16_t>(c), static_cast<std::int16_t>(c + len)};
  }
  // The character at p in the wrap column of row r, noted as the exact path would
  // leave it; false (nothing done) when only the Cells can tell: the word wrap would
  // move rows below, or the last space before the wrap column is not in the row's
  // last stretch (running up to the character) and the notes cannot tell whether
  // there is one.
  bool keep_wrap_column(int r, const unsigned char* p) {
    const int c = n_ - 1;
    const unsigned char ch = *p;
    if (wraps_ && ch != ' ') {
      const auto pos = static_cast<std::uint32_t>(p - owed_cells.store.data());
      LazyRow& d = owed_cells.note(r);
      if (d.count == 0) return false;
      LazyStretch& last = d.stretch[static_cast<std::size_t>(d.count - 1)];
      if (last.end != c || last.pos == SPACES || last.pos + static_cast<std::uint32_t>(c - last.first) != pos)
        return false;
      const auto span = static_cast<std::size_t>(c - last.first);
      const std::size_t at = cells::last_byte(owed_cells.store.data() + last.pos, span, ' ');
      if (at < span) {
        if (r != h_ - 1 || d.count == LAZY_STRETCHES) return false;
        // The space stays in this row (now the last but one) with spaces after it;
        // the word after it goes to column 0 of the blank row the scroll brought in.
        owe_scroll();
        const auto k = static_cast<std::int16_t>(last.first + static_cast<int>(at) + 1);
        const auto word = static_cast<std::int16_t>(n_ - k);
        const std::uint32_t from = last.pos + static_cast<std::uint32_t>(k - last.first);
        last.end = k;
        d.stretch[static_cast<std::size_t>(d.count++)] = LazyStretch{SPACES, k, static_cast<std::int16_t>(n_)};
        LazyRow& next = owed_cells.note(h_ - 1);
        next.count = 1;
        next.stretch[0] = LazyStretch{from, 0, word};
        w_.cur_row = static_cast<std::int16_t>(h_ - 1);
        w_.cur_col = word;
        return true;
      }
      if (last.first > 0 && !no_space_before(r, last.first)) return false;
    }
    keep(r, c, p, 1);
    w_.cur_col = 0;
    newline(w_, [this] { owe_scroll(); });
    return true;
  }
  // Whether the notes tell that row r has no space left of column f.
  bool no_space_before(int r, int f) {
    if (!owed_cells.fresh(r)) return false;
    std::array<unsigned char, LAZY_ROW_CHARS> chars{};
    if (n_ > static_cast<int>(chars.size())) return false;
    owed_cells.chars_of(r, chars.data());
    const auto span = static_cast<std::size_t>(f);
    return cells::last_byte(chars.data(), span, ' ') == span;
  }
  // The plain character bytes[i] and the run it begins: along the row short of the
  // wrap column, or the wrap column's step. Returns the index after them.
  std::size_t plain(const unsigned char* bytes, std::size_t i, std::size_t count) {
    const int r = w_.cur_row, c = w_.cur_col;
    notes_.cells = true;
    if (lane_ && r == h_ - 1 && display_state.cursor_row == h_ - 1) {
      if (const std::size_t j = last_row(bytes, i, count); j != i) return j;
    }
    if (c < n_ - 1) {
      const std::size_t len =
          ends_.run(bytes + i, std::min(count - i, static_cast<std::size_t>(n_ - 1 - c)), count - i);
      if (lazy_) {
        keep(r, c, bytes + i, static_cast<int>(len));
      } else {
        make_cells(w_.cells + static_cast<std::ptrdiff_t>(r) * n_ + c, bytes + i, len, attr_);
      }
      w_.cur_col = static_cast<std::int16_t>(c + static_cast<int>(len));
      i += len;
    } else {
      if (!lazy_ || !keep_wrap_column(r, bytes + i)) wrap_column(r, c, bytes[i]);
      ++i;
    }
    // Placed where the cursor is when the notes are handed over (placement()).
    if (follows_) notes_.cursor = detail::DeferredRefresh::PLACE;
    return i;
  }
  // The byte ch that ends a run, as winputs does it; false (nothing done) when it is
  // winputs' own to do.
  bool control(unsigned char ch) {
    const int layer_row = display_state.cursor_row;
    if (ch == 0 || ch == '^') return true;
    if (layer_row < 0 || layer_row >= h_) return false;
    if (ch == 10) {
      if (lf_is_slot_) return false;
      if (layer_row < h_ - 1) {
        ++display_state.cursor_row;
      } else {
        // winputc of the LF: the window cursor's row down, the buffer scrolling on
        // its last row; the layer cursor takes the window cursor.
        const bool scrolled = lazy_ ? newline(w_, [this] { owe_scroll(); }) : newline(w_, [this] { scroll(); });
        if (scrolled) notes_.cells = true;
        display_state.cursor_row = w_.cur_row;
      }
      set_cursor(display_state.cursor_row, 0);
      return true;
    }
    if (ch == 13) {
      set_cursor(layer_row, 0);
      return true;
    }
    if (ch == 9) {
      const int col = textimpl::tab_column(display_state.cursor_col);
      if (col < 0 || col >= n_) return false;
      set_cursor(layer_row, col);
      return true;
    }
    return false;
  }
  // The steady state of a long text, taken apart from echo for speed: the window
  // cursor and the layer cursor on the last row, the Cells owed, word wrap, the cursor
  // followed, LF no key slot. Plain runs, the wrap column, LF, CR, TAB, NUL and the
  // caret as echo does them, the column and the row's open stretch kept at hand; it
  // stops (returning the index of the byte) at any byte it leaves to echo. The bytes
  // lie in the copy of the text (the Cells are owed), whose padding StopScan may read.
  struct Lane {
    int col;
    LazyRow* row;                // the last row's notes
    LazyStretch* open;           // the stretch that the bytes from `next` on go on with
    const unsigned char* next;
  };
  std::size_t last_row(const unsigned char* bytes, std::size_t i, std::size_t count) {
    const int wrap = n_ - 1;
    unsigned char* const store = owed_cells.store.data();
    Lane at{w_.cur_col, &owed_cells.note(h_ - 1), nullptr, nullptr};
    if (at.row->count > 0) {
      LazyStretch& t = at.row->stretch[static_cast<std::size_t>(at.row->count - 1)];
      if (t.pos != SPACES && t.end == at.col) {
        at.open = &t;
        at.next = store + t.pos + (t.end - t.first);
      }
    }
    const std::size_t start = i;
    StopScan stops(bytes, count, ends_);
    std::size_t stop = i;  // bytes[i, stop) are known to be plain characters
    while (i < count) {
      const unsigned char* const p = bytes + i;
      const unsigned char ch = *p;
      if (!ends_.stop[ch]) {
        if (at.col == wrap) {
          if (!lane_wrap(at, p)) break;
          ++i;
          continue;
        }
        if (const std::size_t j = lane_lines(at, bytes, i, count, stops, stop); j != i) {
          i = j;
          continue;
        }
        const std::size_t len = std::min(stop - i, static_cast<std::size_t>(wrap - at.col));
        const auto end = static_cast<std::int16_t>(at.col + static_cast<int>(len));
        if (at.open != nullptr && p == at.next) {
          at.open->end = end;
        } else {
          if (at.row->count == LAZY_STRETCHES) break;
          at.open = &at.row->stretch[static_cast<std::size_t>(at.row->count++)];
          *at.open = LazyStretch{static_cast<std::uint32_t>(p - store), static_cast<std::int16_t>(at.col), end};
        }
        at.next = p + len;
        at.col = end;
        i += len;
        continue;
      }
      if (ch == 10) {
        // winputc of the LF on the last row: the buffer scrolls, the cursors go to
        // column 0 of the last row.
        at = Lane{0, owe_scroll(), nullptr, nullptr};
      } else if (ch == 13 || ch == 9) {
        const int to = ch == 13 ? 0 : textimpl::tab_column(display_state.cursor_col);
        if (to < 0 || to >= n_) break;
        at.col = to;
      } else if (ch != 0 && ch != '^') {
        break;
      }
      if (ch != 0 && ch != '^') display_state.cursor_col = static_cast<std::int16_t>(at.col);
      ++i;
    }
    w_.cur_col = static_cast<std::int16_t>(at.col);
    if (i != start) notes_.cursor = detail::DeferredRefresh::PLACE;
    return i;
  }
  // The plain characters from bytes[i] up to the next stop byte in one step where
  // lane_text can take them, then line after line while each ends in LF: the LF as
  // last_row does it, the next line's text on the blank row it brings in. Returns the
  // index after what it took (i when nothing); stop is the last stop byte found.
  std::size_t lane_lines(Lane& at, const unsigned char* bytes, std::size_t i, std::size_t count, StopScan& stops,
                         std::size_t& stop) {
    for (;;) {
      if (stop <= i) stop = stops.next(i);
      if (!lane_text(at, bytes + i, stop - i)) return i;
      i = stop;
      if (i == count || bytes[i] != 10) return i;
      at = Lane{0, owe_scroll(), nullptr, nullptr};
      display_state.cursor_col = 0;
      if (++i == count || ends_.stop[bytes[i]]) return i;
    }
  }
  // The plain characters p[0, len) on the lane when the last row holds nothing yet
  // (column 0) or one stretch from column 0 that p goes on with, as the steps along
  // the row and in the wrap column (lane_wrap) leave them, the same notes made: the
  // text of each row then lies in one piece of the copy from column 0 on, so that the
  // word wrap's last space is found in it and every row it begins stays in that state.
  // False (nothing done) in any other state.
  bool lane_text(Lane& at, const unsigned char* p, std::size_t len) {
    unsigned char* const store = owed_cells.store.data();
    LazyRow* row = at.row;
    int col = at.col;
    std::uint32_t pos;  // where column 0's character lies in the copy
    if (row->count == 0 && col == 0) {
      pos = static_cast<std::uint32_t>(p - store);
    } else if (row->count == 1 && at.open == &row->stretch[0] && at.open->first == 0 && p == at.next) {
      pos = at.open->pos;
    } else {
      return false;
    }
    const int wrap = n_ - 1;
    const std::size_t end = static_cast<std::size_t>(p - store) + len;  // past the last character
    for (;;) {
      const std::size_t row_end = pos + static_cast<std::size_t>(wrap);  // the wrap column's character
      if (end <= row_end) {
        // The rest stays short of the wrap column.
        col = static_cast<int>(end - pos);
        if (col > 0) {
          row->count = 1;
          row->stretch[0] = LazyStretch{pos, 0, static_cast<std::int16_t>(col)};
        }
        break;
      }
      const unsigned char ch = store[row_end];
      const std::size_t s = ch != ' ' ? cells::last_byte(store + pos, static_cast<std::size_t>(wrap), ' ')
                                      : static_cast<std::size_t>(wrap);
      LazyRow* const below = owe_scroll();
      row->count = 1;
      if (s < static_cast<std::size_t>(wrap)) {
        // The space stays in this row with spaces after it; the word after it goes to
        // column 0 of the blank row the scroll brought in.
        const auto k = static_cast<std::int16_t>(s + 1);
        row->stretch[0] = LazyStretch{pos, 0, k};
        row->stretch[1] = LazyStretch{SPACES, k, static_cast<std::int16_t>(n_)};
        row->count = 2;
        pos += static_cast<std::uint32_t>(k);
        below->count = 1;
        below->stretch[0] = LazyStretch{pos, 0, static_cast<std::int16_t>(n_ - k)};
      } else {
        // A space, or a word from column 0 with no space: it stays, and the text goes
        // on at column 0 of the next row.
        row->stretch[0] = LazyStretch{pos, 0, static_cast<std::int16_t>(n_)};
        pos += static_cast<std::uint32_t>(n_);
      }
      row = below;
    }
    at = Lane{col, row, row->count != 0 ? &row->stretch[0] : nullptr, p + len};
    return true;
  }
  // The plain character at p in the wrap column, on the lane: it stays and the text
  // goes on at the next row (a space, or a word from column 0 with no space), or the
  // word after the last space goes down. False (nothing done) when the open stretch
  // cannot tell, or the row has no room for the note.
  bool lane_wrap(Lane& at, const unsigned char* p) {
    const int wrap = n_ - 1;
    const unsigned char* const store = owed_cells.store.data();
    const unsigned char ch = *p;
    const bool goes_on = at.open != nullptr && p == at.next;
    if (!goes_on && (ch != ' ' || at.row->count == LAZY_STRETCHES)) return false;
    std::size_t s = 0, span = 0;
    if (ch != ' ') {
      span = static_cast<std::size_t>(wrap - at.open->first);
      s = cells::last_byte(store + at.open->pos, span, ' ');
      if (s == span && at.open->first != 0) return false;
      if (s < span && at.row->count == LAZY_STRETCHES) return false;
    }
    if (goes_on) {
      at.open->end = static_cast<std::int16_t>(wrap + 1);
    } else {
      at.row->stretch[static_cast<std::size_t>(at.row->count++)] = LazyStretch{
          static_cast<std::uint32_t>(p - store), static_cast<std::int16_t>(wrap), static_cast<std::int16_t>(wrap + 1)};
    }
    LazyRow* const below = owe_scroll();
    if (s < span) {
      // The space stays in this row (now the last but one) and spaces follow it; the
      // word after it goes to column 0 of the blank row the scroll brought in.
      const auto k = static_cast<std::int16_t>(at.open->first + static_cast<int>(s) + 1);
      const auto word = static_cast<std::int16_t>(n_ - k);
      const std::uint32_t from = at.open->pos + static_cast<std::uint32_t>(k - at.open->first);
      at.open->end = k;
      at.row->stretch[static_cast<std::size_t>(at.row->count++)] = LazyStretch{SPACES, k, static_cast<std::int16_t>(n_)};
      below->count = 1;
      below->stretch[0] = LazyStretch{from, 0, word};
      at = Lane{word, below, &below->stretch[0], p + 1};
    } else {
      at = Lane{0, below, nullptr, nullptr};
    }
    return true;
  }
  // The byte through winputs, after the notes so far and with the Cells owed made.
  // False when that moved the view: this path is done.
  bool by_winputs(unsigned char ch) {
    if (on_trial_ && !take()) return false;
    if (lazy_) owed_cells.make(w_);
    placement();
    detail::take_notes(notes_);
    notes_ = {};
    const char one[2] = {static_cast<char>(ch), 0};
    winputs(one);
    return w_.view_row == 0 && w_.view_col == 0;
  }

  // On trial, before a byte goes to winputs (whose writes reach the screen update):
  // the windows layer asked with the notes so far. False when it does not take the
  // block, which the caller then puts back.
  bool take() {
    trial.armed = false;
    opened_ = detail::open_block(number_, notes(), nullptr);
    if (!opened_.deferred || !opened_.whole) {
      refused_ = true;
      return false;
    }
    trial.end();
    on_trial_ = false;
    top_ = opened_.top;
    left_ = opened_.left;
    notes_ = {};
    return true;
  }

  const int number_;
  Window& w_;
  const int h_, n_;
  int top_, left_;
  const Cell attr_;
  const int shape_;
  const bool follows_, shows_cursor_, wraps_, lf_is_slot_, lazy_, lane_;
  bool on_trial_, refused_ = false;
  detail::BlockOpened opened_{};
  const RunEnds& ends_;
  detail::BlockNotes notes_{};
};

// What the window of a lasting block echo looked like, and the key slots it read, when
// its deferral began. A block that finds them so goes on with the deferral as it
// stands: no layer call came between (each would have settled it), so the window is
// still one the whole-buffer pass serves, and its run ends are still right.
struct Seen {
  unsigned flags = 0;
  int top = 0, left = 0, bottom = 0, right = 0, buf_rows = 0, buf_cols = 0, view_row = 0, view_col = 0;
  unsigned text_attr = 0, fill_char = 0, fill_attr = 0;
  std::array<int, 5> slots{};
  std::uint16_t always_recompose = 0;
  bool operator==(const Seen&) const = default;
  static Seen of(const Window& w) {
    return {w.flags,
            w.top,
            w.left,
            w.bottom,
            w.right,
            w.buf_rows,
            w.buf_cols,
            w.view_row,
            w.view_col,
            w.text_attr,
            w.fill_char,
            w.fill_attr,
            textimpl::cursor_slots(),
            text_state.always_recompose};
  }
};

// A block echo of a window that shows its whole buffer leaves its deferral open when
// the call ends (the rows stay in the scratch area; the screen image, video memory and
// the hardware cursor are owed) until someone can look: pc::settle, which every read
// or draw of them calls first, has settle_lasting end it. The next block into the same
// window goes on with it. Reset by text_reset.
struct Lasting {
  int window = -1;          // the window whose deferral outlasts the call; -1: none
  detail::Before before{};  // its view and scroll count when the deferral began
  Seen seen;                // the window and the key slots then
  int top = 0, left = 0;    // the screen position of its interior
  RunEnds ends{true};       // the bytes that end its runs
};
Lasting lasting;

// pc::settle's routine for a lasting block echo: the rows home, then the refresh and
// the hardware cursor the deferral owes.
void settle_lasting() {
  textimpl::echo_debt.owed = false;
  const int number = lasting.window;
  if (number < 0) return;
  lasting.window = -1;
  lazy_end(window_state.table[number]);
  slide_back();
  detail::end_deferral(number, lasting.before);
}

// The block echo's bytes, through the copy the owed Cells are made from when the
// echo leaves them owed (at most LAZY_CHUNK bytes at a time). Returns how many the
// echo took, as echo does.
std::size_t echo_copied(WholeBufferEcho& echo, Window& w, const unsigned char* bytes, std::size_t count) {
  if (!echo.lazy()) return echo.echo(bytes, count);
  std::size_t done = 0;
  while (done < count) {
    const std::size_t len = std::min(count - done, LAZY_CHUNK);
    unsigned char* copy = owed_cells.room(len, w);
    std::memcpy(copy, bytes + done, len);
    const std::size_t took = echo.echo(copy, len);
    done += took;
    if (took < len) break;
  }
  return done;
}

// True when window number's lasting echo goes on with the next block.
bool goes_on(int number) {
  return pc::owed_state.owed && pc::owed_state.settle == settle_lasting && lasting.window == number &&
         textimpl::window_path() && Seen::of(window_state.table[number]) == lasting.seen;
}

// The rest of a block after the whole-buffer pass, or all of it: runs along a row in
// one step, every other byte through winputs.
void echo_rest(const unsigned char* bytes, std::size_t i, std::size_t count, const RunEnds& ends) {
  char one[2] = {0, 0};
  while (i < count) {
    if (std::size_t n = put_run(bytes + i, count - i, ends); n > 0) {
      i += n;
      continue;
    }
    one[0] = static_cast<char>(bytes[i++]);
    winputs(one);
  }
}

// The end of a deferred block into window number whose whole-buffer pass took
// bytes[0, i): when it took them all, nobody can look before the next layer call or
// frame and the deferral lasts (true; echo's top and left are the interior's screen
// position); else the notes go to the screen update and the Cells owed are made, for
// the rest to go the byte path (false).
bool pass_lasts(int number, WholeBufferEcho& echo, std::size_t i, std::size_t count, const detail::Before& before,
                const RunEnds& ends) {
  Window& w = window_state.table[number];
  if (i == count) {
    lasting = Lasting{number, before, Seen::of(w), echo.top(), echo.left(), ends};
    textimpl::echo_debt.owed = true;  // first: a frame drawn as it is owed settles it
    detail::owe_block(echo.notes(), settle_lasting);
    return true;
  }
  detail::take_notes(echo.notes());
  lazy_end(w);
  return false;
}

// The bytes of a block from i on through the byte path, then the end of the
// window's deferral when one was opened.
void finish_block(int number, const unsigned char* bytes, std::size_t i, std::size_t count, const RunEnds& ends,
                  bool deferred, const detail::Before& before) {
  echo_rest(bytes, i, count, ends);
  if (!deferred) return;
  slide_back();
  detail::end_deferral(number, before);
}

// The first block of a deferral into window number (w), whose record the whole-buffer
// pass suits: the pass runs first, on trial, and then one call down hands what it
// noted to the windows layer, which says whether the deferral opens and whether the
// window shows its whole buffer (open_block) and, when both hold, takes the notes and
// the debt. A block it does not take is put back and goes the byte path (inside the
// deferral when one opened), as when the windows layer was asked first; so does the
// rest of one whose pass sent a byte to winputs, which asks it then. False, nothing
// done, when the trial cannot keep the buffer's Cells.
bool echo_on_trial(int number, Window& w, const unsigned char* bytes, std::size_t count) {
  if (!trial.begin(w)) return false;
  const RunEnds ends(true);  // the current window, with WIN_CONTROL
  // The view, and the scroll count the pass leaves as it is until its notes go over.
  const detail::Before before{w.view_row, w.view_col, detail::update_state.scroll_count};
  owed_cells.begin(w);
  WholeBufferEcho echo(number, ends, 0, 0, true);
  const std::size_t i = echo_copied(echo, w, bytes, count);
  if (!echo.on_trial()) {
    // Taken before a byte went to winputs: the rest is a deferred block's.
    if (!pass_lasts(number, echo, i, count, before, ends)) finish_block(number, bytes, i, count, ends, true, before);
    return true;
  }
  bool deferred = echo.opened().deferred;
  if (!echo.refused()) {
    // The pass took every byte (only a refusal stops it on trial). The deferral it
    // would leave is in place before it is owed: a frame drawn as it is owed settles it.
    lasting = Lasting{number, before, Seen::of(w), 0, 0, ends};
    textimpl::echo_debt.owed = true;
    trial.armed = false;
    const detail::BlockOpened opened = detail::open_block(number, echo.notes(), settle_lasting);
    if (opened.deferred && opened.whole) {
      lasting.top = opened.top;
      lasting.left = opened.left;
      trial.end();
      return true;
    }
    lasting = Lasting{};
    textimpl::echo_debt.owed = false;
    deferred = opened.deferred;
  }
  owed_cells.rows = 0;
  trial.undo(w);
  finish_block(number, bytes, 0, count, ends, deferred, before);
  return true;
}

}  // namespace

void textimpl::echo_reset() {
  // Rows still in the area (a reset from inside a block) go home first, while their
  // window's record still points into it.
  if (slide.window >= 0 && window_state.table[slide.window].cells != nullptr) {
    const Window& w = window_state.table[slide.window];
    const Cell* area = slide.area.data();
    if (w.cells >= area && w.cells < area + slide.area.size()) slide_back();
  }
  if (owed_cells.rows != 0 && lasting.window >= 0 && window_state.table[lasting.window].cells != nullptr)
    lazy_end(window_state.table[lasting.window]);
  owed_cells.rows = 0;
  slide = Slide{};
  lasting = Lasting{};
  trial = Trial{};
  // What a lasting echo owed is dropped with it (display_reset drops the debt too).
  if (pc::owed_state.settle == settle_lasting) pc::owed_state = pc::OwedState{};
}

void winputbytes(const unsigned char* bytes, std::size_t count) {
  if (bytes == nullptr) return;
  const int number = window_state.current_window;
  if (goes_on(number)) {
    // The block adds to the debt, which is owed again at its end: one call down into
    // the screen update, which tells the host.
    pc::owed_state.owed = false;
    Window& w = window_state.table[number];
    WholeBufferEcho echo(number, lasting.ends, lasting.top, lasting.left);
    const std::size_t i = echo_copied(echo, w, bytes, count);
    if (i == count) {
      textimpl::echo_debt.owed = true;  // first: a frame drawn as it is owed settles it
      detail::owe_block(echo.notes(), settle_lasting);
      return;
    }
    detail::take_notes(echo.notes());
    lazy_end(w);
    lasting.window = -1;
    echo_rest(bytes, i, count, lasting.ends);
    slide_back();
    detail::end_deferral(number, lasting.before);
    return;
  }
  // Whatever is owed (another window's echo, a program's own pc::owe) is settled
  // first; the flag is read as goes_on reads it, and pc::settle asked only when set.
  if (pc::owed_state.owed) [[unlikely]]
    pc::settle();
  // The window's screen updates wait for the end of the call where a refresh by rows
  // will bring them about; a window under others, off the screen or in a state the
  // rows cannot show is updated cell by cell, as winputs does.
  const bool path = textimpl::window_path();
  const bool may_defer = path && count > 1 && text_state.always_recompose == 0;
  if (may_defer) {
    // The current window, which the windows layer keeps a valid number while windows
    // are open (winputs takes it so too). A window that shows its whole buffer, as far
    // as its record tells, has the pass run first and the windows layer asked after it.
    Window& w = window_state.table[number];
    if (textimpl::writable(w) && WholeBufferEcho::suits(w) && w.buf_rows <= LAZY_MAX_ROWS &&
        echo_on_trial(number, w, bytes, count))
      return;
  }
  // Otherwise one call down asks all the windows layer knows of the window first: the
  // number's check, the view and scroll count before, the deferral, the interior.
  const detail::BlockStart start = detail::start_block(number, may_defer);
  // A deferred window is one the writer writes into (open, its rows refreshable).
  const bool current = start.deferred || (path && start.valid && textimpl::writable(window_state.table[number]));
  const bool control = current && (window_state.table[number].flags & WIN_CONTROL) != 0;
  const RunEnds ends(control);
  std::size_t i = 0;
  if (start.deferred && WholeBufferEcho::serves(window_state.table[number], start)) {
    Window& w = window_state.table[number];
    owed_cells.begin(w);
    WholeBufferEcho echo(number, ends, start.top, start.left);
    i = echo_copied(echo, w, bytes, count);
    if (pass_lasts(number, echo, i, count, start.before, ends)) return;
  }
  finish_block(number, bytes, i, count, ends, start.deferred, start.before);
}

}  // namespace casement
