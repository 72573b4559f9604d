// The text writers over windows of fuzzed size, buffer, flags and margins on screens
// of fuzzed size, refresh suspended now and then. At random moments between calls,
// inside a block writer's text and after the last call, the screen image and video
// memory (until refresh is first suspended, which leaves them behind) must equal the
// painting order worked out from scratch, a window's buffer read back must be the same
// in both runs below, and nothing may be owed after a look; once every window is
// closed the allocator must be back where it started. Each input runs twice, once with
// the block writer winputbytes and once with winputs of each byte in its place: both
// runs must leave the same screen, buffers and cursors, whatever bytes the key table's
// cursor slots hold.
#include <string>
#include <vector>

#include "harness.h"

using namespace casement;

namespace {

constexpr int kSizes[] = {0, -1, 1, 2, 3, 5, 8, 20, 25, 40, 80, 81, 132, 255, 256, 1000, 32767, 40000};

int open_one(fuzz::Input& in) {
  const int rows = screen_state.rows, cols = screen_state.columns;
  // Small windows (a row or two, a few columns) are where the edge cases are.
  const int top = in.in(-1, rows), left = in.in(-1, cols);
  const int bottom = top + (in.flag() ? in.in(-1, 2) : in.in(-1, rows));
  const int right = left + (in.flag() ? in.in(-1, 8) : in.in(-1, cols));
  // Now and then a window like the converter's dialog (its buffer its interior, word
  // wrap, control codes, scrolling), whose block echo lasts from call to call.
  constexpr unsigned dialog = WIN_BORDER | WIN_SHOWN | WIN_CURSOR | WIN_SCROLL | WIN_CONTROL | WIN_WRAP;
  const bool like_dialog = in.flag();
  const unsigned flags = like_dialog ? dialog : in.bits16() & ~static_cast<unsigned>(WIN_OPEN);
  const int buf_rows = like_dialog ? 0 : in.flag() ? in.of(kSizes) : in.in(0, 60);
  const int buf_cols = like_dialog ? 0 : in.flag() ? in.of(kSizes) : in.in(0, 140);
  const std::string title = in.text(20);
  const int n = winopen(top, left, bottom, right, title.c_str(), flags, buf_rows, buf_cols, in.in(-1, 9),
                        in.byte());
  if (n > 0 && in.flag()) {
    // Margins are set on the record by the caller, as WIN_MARGINS expects.
    Window* w = winrecord(n);
    w->margin_left = static_cast<std::int16_t>(in.in(-3, w->buf_cols + 3));
    w->margin_right = static_cast<std::int16_t>(in.in(-3, w->buf_cols + 3));
  }
  return n;
}

// A text with control codes, carets and bytes of every value more likely than in
// plain random bytes.
std::string writer_text(fuzz::Input& in) {
  std::string s = in.text(48);
  if (in.flag()) {
    static constexpr char specials[] = {'\r', '\n', '\t', '\b', '^', ' ', 'x', 'a'};
    for (int i = in.in(0, 6); i > 0; --i)
      s.insert(s.begin() + in.in(0, static_cast<int>(s.size())), in.of(specials));
  }
  return s;
}

// What a run leaves: video memory, the screen image, the layer cursor and every
// window's buffer, cursor and view.
struct State {
  std::vector<Cell> shown, image, buffers, seen;
  std::vector<int> cursors;
  bool operator==(const State&) const = default;
};

State snapshot() {
  State s;
  const std::size_t cells =
      static_cast<std::size_t>(screen_state.rows) * static_cast<std::size_t>(screen_state.columns);
  s.shown.assign(pc::machine().cells(), pc::machine().cells() + cells);
  s.image.assign(window_state.screen_image, window_state.screen_image + cells);
  s.cursors = {display_state.cursor_row, display_state.cursor_col, window_state.current_window,
               window_state.open_count};
  for (int n = 1; n <= MAX_WINDOWS; ++n) {
    const Window& w = window_state.table[n];
    if (!(w.flags & WIN_OPEN)) continue;
    s.buffers.insert(s.buffers.end(), w.cells, w.cells + static_cast<std::size_t>(w.buf_rows) * w.buf_cols);
    s.cursors.insert(s.cursors.end(), {n, w.cur_row, w.cur_col, w.view_row, w.view_col});
  }
  return s;
}

// A program's look at window n's buffer and cursor (winbuffer and wincurget settle
// what the block writer owes first), kept for the comparison.
void look_at_buffer(int n, std::vector<Cell>& seen) {
  std::int16_t r = -1, c = -1;
  wincurget(n, &r, &c);
  seen.insert(seen.end(), {static_cast<Cell>(r), static_cast<Cell>(c)});
  if (const Cell* cells = winbuffer(n)) {
    const Window& w = window_state.table[n];
    seen.insert(seen.end(), cells, cells + static_cast<std::size_t>(w.buf_rows) * w.buf_cols);
  }
  FUZZ_CHECK(!pc::owed_state.owed, "winbuffer left changes owed");
}

// winputbytes of bytes, or (per_byte) winputs of each byte in turn.
void put_bytes(const unsigned char* p, std::size_t count, bool per_byte) {
  if (!per_byte) {
    winputbytes(p, count);
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const char one[2] = {static_cast<char>(p[i]), 0};
    winputs(one);
  }
}

// One run of the input. per_byte: winputbytes is replaced by what it stands for,
// winputs of each byte in turn.
State run(const std::uint8_t* data, std::size_t size, bool per_byte) {
  fuzz::Input in(data, size);
  static constexpr int kRows[] = {1, 2, 3, 7, 25, 43, 50, 255};
  static constexpr int kCols[] = {1, 2, 3, 10, 40, 80, 132, 255};
  fuzz::Layer layer;
  layer.start(in.of(kRows), in.of(kCols));
  // A key table whose cursor slots may be bytes the text carries: the block writer and
  // the bytes one by one must agree for every table. (layer_reset puts the table back.)
  if (in.flag()) {
    for (KeyCode* slot : {&keytable_state.key_backspace, &keytable_state.key_left, &keytable_state.key_right,
                          &keytable_state.key_up, &keytable_state.key_down})
      if (in.flag()) *slot = static_cast<KeyCode>(in.in(0, 300));
    text_state.cursor_update = static_cast<std::uint16_t>(in.in(0, 1));
  }
  for (int i = in.in(1, 3); i > 0; --i) open_one(in);
  std::vector<Cell> seen;  // what the looks between calls read
  // While refresh is suspended the screen image and video memory wait (the image for
  // the next composition, video memory for a flush held back), and they may lag until
  // the windows are composed and flushed again: once refresh has been suspended, the
  // two runs are compared with each other only.
  bool composed = true;
  const auto check_composed = [&composed](const char* after, bool display = true) {
    if (composed) fuzz::check_composed(after, display);
  };

  for (int step = 0; step < 64 && !in.done(); ++step) {
    const int n = in.in(-1, 6);
    const std::string s = writer_text(in);
    const int attr = in.in(-1, 255);
    const char* what = "";
    switch (in.in(0, 22)) {
      case 0: what = "winputs"; winputs(s.c_str()); break;
      case 20: case 21: {
        // The block writer, with NULs and every other byte that ends a run, the text
        // now and then many times over (rows scroll away before anyone looks), in two
        // calls with a look at the buffer between them or none.
        what = "winputbytes";
        std::string bytes = s;
        if (in.flag()) bytes.insert(bytes.begin() + in.in(0, static_cast<int>(bytes.size())), '\0');
        for (int copies = in.flag() ? in.in(1, 60) : 0; copies > 0; --copies) bytes += s;
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        const auto split = static_cast<std::size_t>(in.in(0, static_cast<int>(bytes.size())));
        put_bytes(p, split, per_byte);
        if (in.flag()) look_at_buffer(window_state.current_window, seen);
        put_bytes(p + split, bytes.size() - split, per_byte);
        break;
      }
      case 1: what = "winputsindent"; winputsindent(s.c_str(), in.in(0, 1)); break;
      case 2: what = "winputsattr"; winputsattr(s.c_str(), attr); break;
      case 3: what = "winsay"; winsay(in.in(-3, 300), in.in(-3, 300), s.c_str(), attr); break;
      case 4: what = "winsayin"; winsayin(n, in.in(-3, 300), in.in(-3, 300), s.c_str()); break;
      case 5: what = "winsayinattr"; winsayinattr(n, in.in(-3, 300), in.in(-3, 300), s.c_str(), attr); break;
      case 6: what = "winputsin"; winputsin(n, s.c_str(), attr); break;
      case 7:
        what = "winputc";
        for (char c : s) winputc(static_cast<unsigned char>(c), attr);
        break;
      case 8:
        what = "bufputc";
        for (char c : s) bufputc(n, static_cast<unsigned char>(c), attr);
        break;
      case 9: what = "winwrite"; winwrite(s.c_str(), in.in(0, 1), attr, in.in(0, 255)); break;
      case 10:
        // Only the cursor's row of the run goes to the display; the rest is in the
        // screen image and comes out with the window's next flush.
        what = "winpaint";
        winpaint(n, attr, in.in(-2, 400));
        check_composed(what, false);
        winflush(n);
        break;
      case 11: what = "winclreol"; winclreol(); break;
      case 12: what = "bufclreol"; bufclreol(n, attr); break;
      case 13: what = "curset"; curset(in.in(-40, 300), in.in(-40, 300)); break;
      case 14: what = "winlocate"; winlocate(n, in.in(-40, 300), in.in(-40, 300)); break;
      case 15: what = "winselect"; winselect(n); break;
      case 16:
        what = "show/hide";
        if (in.flag())
          winshow(n);
        else
          winhide(n);
        break;
      case 17: what = "winclose"; winclose(n); break;
      case 18: what = "winopen"; open_one(in); break;
      case 22:
        // Refresh suspended or resumed: the block writer's first block into a window
        // then goes the byte path, and after a held flush the display lags. A program
        // that sets the window table's fields itself settles what is owed first, as
        // before it reads them.
        what = "refresh_suspended";
        pc::settle();
        window_state.refresh_suspended = static_cast<std::uint16_t>(in.flag());
        composed = composed && window_state.refresh_suspended == 0;
        break;
      default: {
        // The option bits a caller may change on an open window; those that decide
        // what is painted where are the layer's to change.
        what = "flags";
        constexpr unsigned kept = WIN_BORDER | WIN_SHOWN | WIN_OPEN | WIN_BOXSTYLE | WIN_MARKERS;
        std::uint16_t value = 0;
        if (winflags(n, &value, WIN_GET) == 0) {
          value = static_cast<std::uint16_t>((value & kept) | (in.bits16() & ~kept));
          winflags(n, &value, WIN_SET);
        }
        break;
      }
    }
    // A look at a random moment (nothing owed may survive it), or none, so that what
    // the block writer owes may wait into the next calls.
    switch (in.in(0, 6)) {
      case 0: check_composed(what); break;
      case 3: look_at_buffer(in.in(-1, 6), seen); break;
      case 1: {
        // The layer's read of a row of video memory, kept for the comparison.
        std::vector<Cell> row(static_cast<std::size_t>(screen_state.columns));
        scrget(in.in(0, screen_state.rows - 1), 0, row.data(), screen_state.columns);
        seen.insert(seen.end(), row.begin(), row.end());
        FUZZ_CHECK(!pc::owed_state.owed, "scrget left changes owed");
        break;
      }
      case 2: {
        // A window opened over the others and closed again, the screen read meanwhile.
        const int over = winopen(in.in(0, 10), in.in(0, 40), in.in(2, 20), in.in(10, 79), nullptr,
                                 WIN_BORDER | WIN_SHOWN, 0, 0, 3, '.');
        check_composed("a window opened over");
        const Cell* shown = pc::machine().cells();
        seen.insert(seen.end(), shown, shown + static_cast<std::size_t>(screen_state.rows) * screen_state.columns);
        if (over > 0) winclose(over);
        break;
      }
      default: break;
    }
  }
  check_composed("the last call");
  State after = snapshot();
  after.seen = std::move(seen);
  fuzz::close_all(layer);
  return after;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // winputbytes must leave everything as winputs of each byte would.
  const State block = run(data, size, false);
  const State bytes = run(data, size, true);
  FUZZ_CHECK(block == bytes, "winputbytes and winputs of each byte differ");
  return 0;
}
