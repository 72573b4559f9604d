// The renderer as a terminal sees it. Video memory and the cursor are changed at
// random (cells, runs, scrolled rows, resizes of either side, lost terminals, messages
// written between frames), on terminals with and without scrolling of their own, and
// after every frame the bytes the renderer sent are
// replayed into a small model of an xterm-like terminal: they must be well-formed
// UTF-8 (plain ASCII without UTF-8), and the model's screen must show what video
// memory holds, in its colours, with the cursor where the layer put it.
#include <algorithm>
#include <string>
#include <vector>

#include "harness.h"
#include "terminal/cp437.h"
#include "terminal/render.h"

using namespace casement;
using namespace casement::term;

namespace {

// True when s is well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing past U+10FFFF.
bool well_formed(const std::string& s) {
  // The loop header has no increment because each branch advances by its own length: one byte for
  // ASCII, n bytes once a longer sequence has passed its checks.
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n;
    char32_t v, min;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      // A two-byte lead starts at 0xC2 because 0xC0 and 0xC1 could only encode values below 0x80,
      // which is an overlong form.
      n = 2, v = c & 0x1F, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 3, v = c & 0x0F, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 4, v = c & 0x07, min = 0x10000;
    } else {
      // Continuation bytes in lead position, 0xC0, 0xC1 and anything from 0xF5 up end here.
      return false;
    }
    // A sequence cut off by the end of the string is refused before its bytes are read, so s[i +
    // k] below stays in range.
    if (i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits. For E2 94 80, v goes from 2 to 0x94 to 0x2500.
      v = (v << 6) | (d & 0x3F);
    }
    // The lead byte alone can't rule these out: E0 80 80 decodes to 0, below its min of 0x800, ED
    // A0 80 gives the surrogate 0xD800, and F4 90 80 80 gives 0x110000.
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

// PC attributes keep blue in bit 0 and red in bit 2, ANSI numbers the other way round, so the two
// bits swap and green stays. PC 1 becomes 4, and 6 becomes 3. Bit 3 is dropped, so the caller adds
// brightness itself.
constexpr int ansi_colour(unsigned pc) { return static_cast<int>(((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2)); }

// A terminal: cells of a character and SGR state; cursor addressing and movement,
// erasing, scrolling regions, index and reverse index, line and character insertion
// and deletion, automatic margins with or without the delayed wrap, cursor
// visibility. Erased cells take the current background (as xterm does).
struct Terminal {
  struct Pen {
    int fg = -1, bg = -1;  // ANSI colour numbers 0-15, -1 the terminal's default
    bool bold = false, blink = false;
    bool operator==(const Pen&) const = default;
  };
  struct Char {
    // No character has this value, so a cell the renderer should have drawn but did not fails the
    // comparison instead of passing for a blank.
    char32_t ch = 0xFFFFFFFF;  // never written
    Pen pen;
  };
  int rows, cols;
  std::vector<Char> cells;
  // All four are zero-based, and bottom is the last row inside the scrolling region, not one past
  // it.
  int r = 0, c = 0, top = 0, bottom = 0;
  bool pending = false;  // a character went into the last column; the wrap waits
  bool autowrap = true, delayed_wrap = true, visible = true;
  Pen pen;
  // Parser state.
  enum { GROUND, ESCAPE, CSI, CHARSET } state = GROUND;
  // Holds every byte between the bracket and the final one, including a leading '?' or a trailing
  // space, which csi() takes off before the numbers are read.
  std::string params;
  char32_t utf8 = 0;
  // Continuation bytes still to come. Like state and params it outlives a call to feed(), so a
  // sequence may be split between two calls.
  int utf8_left = 0;

  Terminal(int rows_, int cols_, bool delayed) : rows(rows_), cols(cols_), delayed_wrap(delayed) {
    cells.assign(static_cast<std::size_t>(rows) * cols, Char{});
    bottom = rows - 1;
  }
  // A new size: what the terminal shows is its own affair (never written, here); its
  // modes and pen stay, the scrolling region is the whole screen again.
  void resize(int rows_, int cols_) {
    rows = rows_;
    cols = cols_;
    // Clearing every cell means the next frame has to repaint the whole shared area; anything the
    // renderer wrongly believes is still on screen shows up in compare().
    cells.assign(static_cast<std::size_t>(rows) * cols, Char{});
    top = 0;
    bottom = rows - 1;
    r = std::min(r, rows - 1);
    c = std::min(c, cols - 1);
    pending = false;
  }
  // There is no bounds check here: callers rely on r and c being kept within the screen by
  // clamping, by resize() and by the movement code.
  Char& at(int row, int col) { return cells[static_cast<std::size_t>(row) * cols + col]; }
  // Only the background is taken from the pen. Foreground, bold and blink go back to their
  // defaults, which does no harm as compare() ignores them for blanks.
  Char blank() const {
    Char b;
    b.ch = ' ';
    b.pen.bg = pen.bg;
    return b;
  }
  // Rows first to last, both included, move up n times. Copying runs downwards so that each source
  // row is read before it is overwritten. With first 2 and last 4, row 3 goes to 2, row 4 to 3,
  // and row 4 is blanked.
  void scroll_up(int first, int last, int n) {
    for (; n > 0; --n) {
      for (int row = first; row < last; ++row)
        for (int col = 0; col < cols; ++col) at(row, col) = at(row + 1, col);
      for (int col = 0; col < cols; ++col) at(last, col) = blank();
    }
  }
  void scroll_down(int first, int last, int n) {
    for (; n > 0; --n) {
      // Copying must run from the bottom up here; the other way round, row first would be repeated
      // through the whole range.
      for (int row = last; row > first; --row)
        for (int col = 0; col < cols; ++col) at(row, col) = at(row - 1, col);
      for (int col = 0; col < cols; ++col) at(first, col) = blank();
    }
  }
  void line_feed() {
    pending = false;
    // Only a line feed on the bottom margin scrolls. Below the region the cursor still moves down,
    // but on the screen's last row it stays where it is. The column is kept in all cases.
    if (r == bottom)
      scroll_up(top, bottom, 1);
    else if (r < rows - 1)
      ++r;
  }
  void put(char32_t ch) {
    // The delayed wrap happens only when another character arrives. With 80 columns, a character
    // in column 79 leaves c at 79 and sets pending; the next one goes to column 0 of the following
    // row, scrolling first if the cursor was on the bottom margin.
    if (pending && autowrap) {
      c = 0;
      line_feed();
    }
    pending = false;
    at(r, c).ch = ch;
    at(r, c).pen = pen;
    if (c < cols - 1) {
      ++c;
    } else if (autowrap) {
      // Without the delay the cursor wraps at once, so filling the bottom right cell of the screen
      // scrolls it. With automatic margins off neither branch runs, and further characters
      // overwrite the last column.
      if (delayed_wrap) {
        pending = true;
      } else {
        c = 0;
        line_feed();
      }
    }
  }
  void sgr() {
    std::vector<int> p = numbers(0);
    // A bare ESC[m has no parameters and means a reset, the same as ESC[0m.
    if (p.empty()) p.push_back(0);
    for (std::size_t i = 0; i < p.size(); ++i) {
      const int v = p[i];
      if (v == 0) pen = Pen{};
      else if (v == 1) pen.bold = true;
      else if (v == 22) pen.bold = false;
      else if (v == 5) pen.blink = true;
      else if (v == 25) pen.blink = false;
      else if (v >= 30 && v <= 37) pen.fg = v - 30;
      else if (v == 39) pen.fg = -1;
      else if (v >= 90 && v <= 97) pen.fg = v - 90 + 8;
      else if (v >= 40 && v <= 47) pen.bg = v - 40;
      else if (v == 49) pen.bg = -1;
      else if (v >= 100 && v <= 107) pen.bg = v - 100 + 8;
      else fuzz::broken("the terminal model does not know SGR", std::to_string(v));
    }
  }
  // Splits params at semicolons, with one added at the end to flush the last number. An empty
  // field takes the fallback, so "1;;3" with fallback 0 gives 1, 0, 3, while wholly empty params
  // give an empty list.
  std::vector<int> numbers(int fallback) const {
    std::vector<int> out;
    std::string cur;
    bool any = false;
    for (char ch : params + ";") {
      if (ch == ';') {
        out.push_back(cur.empty() ? fallback : std::stoi(cur));
        cur.clear();
      } else if (ch >= '0' && ch <= '9') {
        // Digits past the sixth are dropped, which keeps std::stoi from overflowing and throwing.
        if (cur.size() < 6) cur += ch;
        any = true;
      }
    }
    if (!any && out.size() == 1 && params.empty()) out.clear();
    return out;
  }
  // A zero counts as missing, as terminals treat it for counts and positions: both ESC[C and
  // ESC[0C move by one. Erase modes pass 0 as the fallback, so their zero survives.
  int arg(std::size_t i, int fallback) const {
    std::vector<int> p = numbers(0);
    return i < p.size() && p[i] > 0 ? p[i] : fallback;
  }
  void csi(char final) {
    const bool priv = !params.empty() && params[0] == '?';
    const bool space = !params.empty() && params.back() == ' ';
    if (priv) params.erase(0, 1);
    if (space) params.pop_back();
    // Colour, mode and cursor shape changes leave a waiting wrap alone, so a new colour between
    // the last column and the next character does not lose it. Every other sequence cancels the
    // wait.
    if (final != 'm' && final != 'h' && final != 'l' && final != 'q') pending = false;
    auto clamp_cursor = [&] {
      r = std::clamp(r, 0, rows - 1);
      c = std::clamp(c, 0, cols - 1);
    };
    switch (final) {
      // Positions arrive counted from one and are stored from zero: ESC[5;10H gives r 4 and c 9,
      // and ESC[H goes to the top left corner.
      case 'H': case 'f': r = arg(0, 1) - 1; c = arg(1, 1) - 1; clamp_cursor(); break;
      case 'A': r = std::max(r - arg(0, 1), std::min(r, top)); break;
      case 'B': r = std::min(r + arg(0, 1), std::max(r, bottom)); clamp_cursor(); break;
      case 'C': c = std::min(c + arg(0, 1), cols - 1); break;
      case 'D': c = std::max(c - arg(0, 1), 0); break;
      case 'E': r = std::min(r + arg(0, 1), rows - 1); c = 0; break;
      case 'F': r = std::max(r - arg(0, 1), 0); c = 0; break;
      case 'G': case '`': c = arg(0, 1) - 1; clamp_cursor(); break;
      case 'd': r = arg(0, 1) - 1; clamp_cursor(); break;
      case 'J': {
        const int mode = arg(0, 0);
        for (int row = 0; row < rows; ++row)
          for (int col = 0; col < cols; ++col) {
            // The cursor's own cell belongs to after but not to before, so mode 1, which erases up
            // to and including the cursor, has to name it separately.
            const bool before = row < r || (row == r && col < c), after = row > r || (row == r && col >= c);
            if (mode == 2 || mode == 3 || (mode == 0 && after) || (mode == 1 && (before || (row == r && col == c))))
              at(row, col) = blank();
          }
        break;
      }
      case 'K': {
        const int mode = arg(0, 0);
        for (int col = 0; col < cols; ++col)
          if (mode == 2 || (mode == 0 && col >= c) || (mode == 1 && col <= c)) at(r, col) = blank();
        break;
      }
      case 'X':
        // The erase stops at the end of the row and leaves the cursor in place, so the renderer
        // has to move past the erased cells itself.
        for (int col = c; col < std::min(cols, c + arg(0, 1)); ++col) at(r, col) = blank();
        break;
      case '@':
        for (int k = arg(0, 1); k > 0; --k) {
          // Runs from the right so that no cell is overwritten before it has been copied; what was
          // in the last column is lost.
          for (int col = cols - 1; col > c; --col) at(r, col) = at(r, col - 1);
          at(r, c) = blank();
        }
        break;
      case 'P':
        for (int k = arg(0, 1); k > 0; --k) {
          for (int col = c; col < cols - 1; ++col) at(r, col) = at(r, col + 1);
          at(r, cols - 1) = blank();
        }
        break;
      // Insertion shifts only the rows from the cursor to the bottom margin. With the cursor on
      // row 3, bottom 9 and a count of 2, rows 3 to 7 move to 5 to 9, and 3 and 4 become blank.
      case 'L': if (r >= top && r <= bottom) scroll_down(r, bottom, arg(0, 1)); c = 0; break;
      case 'M': if (r >= top && r <= bottom) scroll_up(r, bottom, arg(0, 1)); c = 0; break;
      case 'S': scroll_up(top, bottom, arg(0, 1)); break;
      case 'T': scroll_down(top, bottom, arg(0, 1)); break;
      case 'r': {
        // ESC[3;10r sets top 2 and bottom 9. Without parameters the pair covers the whole screen;
        // on a one-row screen t equals b, and the else branch gives the same result.
        const int t = arg(0, 1) - 1, b = arg(1, rows) - 1;
        if (t < b && b < rows) {
          top = t;
          bottom = b;
        } else {
          top = 0;
          bottom = rows - 1;
        }
        // Setting the region also homes the cursor, so a renderer that sets one must address the
        // cursor again before it writes.
        r = c = 0;
        break;
      }
      case 'm': sgr(); break;
      case 'h': case 'l':
        if (!priv) fuzz::broken("the terminal model does not know a mode", params);
        // One sequence may carry several modes, as in ESC[?7;25l, which turns off both automatic
        // margins and the cursor.
        for (int mode : numbers(0)) {
          if (mode == 7) autowrap = final == 'h';
          if (mode == 25) visible = final == 'h';
          // Other private modes (synchronised output and the like) show nothing.
        }
        break;
      case 'q':
        if (!space) fuzz::broken("the terminal model does not know CSI q without a space");
        break;  // the cursor's shape
      default:
        // Unknown sequences are reported rather than skipped, so a renderer that begins to use a
        // new one needs it modelled here first.
        fuzz::broken("the terminal model does not know the CSI final", std::string(1, final) + " " + params);
    }
  }
  void feed(const std::string& bytes) {
    for (char byte : bytes) {
      const auto b = static_cast<unsigned char>(byte);
      switch (state) {
        case ESCAPE:
          // The state falls back to GROUND first, so the single-byte sequences below need no reset
          // of their own; only '[' and the character set choices change it again.
          state = GROUND;
          if (b == '[') {
            state = CSI;
            params.clear();
          } else if (b == '(' || b == ')') {
            state = CHARSET;
          } else if (b == 'D') {
            line_feed();
          } else if (b == 'E') {
            c = 0;
            line_feed();
          } else if (b == 'M') {
            pending = false;
            // Reverse index mirrors line_feed(): it scrolls down only on the top margin and
            // otherwise moves up, stopping at row 0.
            if (r == top)
              scroll_down(top, bottom, 1);
            else if (r > 0)
              --r;
          } else {
            fuzz::broken("the terminal model does not know ESC", std::string(1, static_cast<char>(b)));
          }
          continue;
        case CHARSET:
          if (b != 'B') fuzz::broken("a character set other than ASCII was chosen without UTF-8 line drawing");
          state = GROUND;
          continue;
        case CSI:
          // Bytes 0x40 to 0x7E end a control sequence; whatever comes before them, digits,
          // semicolons, '?' or a space, is collected.
          if (b >= 0x40 && b <= 0x7E) {
            state = GROUND;
            csi(static_cast<char>(b));
          } else {
            params += static_cast<char>(b);
          }
          continue;
        case GROUND:
          break;
      }
      if (utf8_left > 0) {
        // Nothing is validated while decoding. That is why the main loop runs well_formed() on a
        // UTF-8 frame before feeding it here.
        utf8 = (utf8 << 6) | (b & 0x3F);
        if (--utf8_left == 0) put(utf8);
        continue;
      }
      if (b >= 0xC0) {
        utf8_left = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
        utf8 = b & (b >= 0xF0 ? 0x07 : b >= 0xE0 ? 0x0F : 0x1F);
        continue;
      }
      switch (b) {
        case 0x1B: state = ESCAPE; break;
        case '\r': c = 0; pending = false; break;
        case '\n': case 0x0B: case 0x0C: line_feed(); break;
        case '\b': if (c > 0) --c; pending = false; break;
        case '\a': break;
        case '\t': c = std::min(cols - 1, (c / 8 + 1) * 8); break;
        default:
          if (b < 0x20 || b == 0x7F) fuzz::broken("a control byte the terminal model does not know");
          put(b);
      }
    }
  }
};

// One kind of terminal to test. The same values fill the renderer's TermCaps and set up the model
// and the expectations in compare(), so the sides agree on what the terminal can do.
struct Variant {
  bool utf8;
  int colours;
  bool wrap_off;  // the terminal can turn automatic margins off
  bool eat_newline;
};

// Video memory against the model over what both show.
void compare(const pc::Machine& m, Terminal& t, const Renderer& r, const Variant& v, const char* after) {
  // The machine, the renderer and the terminal may differ in size after a resize, so only the
  // rectangle all three share is compared.
  const int vr = std::min({m.rows(), r.rows(), t.rows}), vc = std::min({m.columns(), r.columns(), t.cols});
  // On a terminal that wraps at once and can't turn margins off, writing the bottom right cell
  // would scroll the screen, so that cell is allowed to differ.
  const bool skip_corner = !v.wrap_off && !v.eat_newline;
  for (int row = 0; row < vr; ++row)
    for (int col = 0; col < vc; ++col) {
      if (skip_corner && row == t.rows - 1 && col == t.cols - 1) continue;
      const Cell cell = m.cell(row, col);
      const unsigned ch = cell_char(cell), attr = cell_attr(cell);
      const char32_t glyph = v.utf8 ? cp437_unicode[ch] : static_cast<unsigned char>(cp437_ascii[ch]);
      const Terminal::Char& got = t.at(row, col);
      Terminal::Pen want;
      // Bits 4 to 6 are the background, bit 7 blink, bits 0 to 2 the foreground and bit 3
      // intensity. Attribute 0x1E expects background 4 and foreground 3, which becomes 11 with 16
      // colours, or stays 3 with bold set when there are only 8.
      want.bg = ansi_colour((attr >> 4) & 7);
      want.blink = (attr & 0x80) != 0;
      want.fg = ansi_colour(attr & 7);
      if (attr & 8) {
        if (v.colours >= 16)
          want.fg += 8;
        else
          want.bold = true;
      }
      auto where = [&] {
        return std::string(after) + ": row " + std::to_string(row) + " column " + std::to_string(col);
      };
      FUZZ_CHECK(got.ch == glyph, where() + " shows U+" + std::to_string(got.ch) + " for code " + std::to_string(ch));
      // Checked for blanks as well, since the background is what a blank shows.
      FUZZ_CHECK(got.pen.bg == want.bg, where() + " has the wrong background");
      // The foreground, intensity and blinking of a blank do not show.
      if (glyph != ' ' && glyph != 0xA0)
        FUZZ_CHECK(got.pen.fg == want.fg && got.pen.bold == want.bold && got.pen.blink == want.blink,
                   where() + " has the wrong colours");
    }
  const pc::CursorState& cur = m.cursor();
  // A cursor outside the shared rectangle can't be displayed, so the renderer is expected to hide
  // it just as if the program had.
  const bool shown = !cur.hidden() && cur.row >= 0 && cur.row < vr && cur.col >= 0 && cur.col < vc;
  FUZZ_CHECK(t.visible == shown, std::string(after) + ": cursor visibility");
  // A wrap still waiting would send the next character to the following row although the
  // coordinates look right, so it counts as a wrong position.
  if (shown) FUZZ_CHECK(t.r == cur.row && t.c == cur.col && !t.pending, std::string(after) + ": cursor position");
}

// Goes through the video BIOS as a program would: function 2 takes the row in DH and the column in
// DL, function 1 the cursor's start and end lines in CH and CL.
void set_cursor(int row, int col, int start, int end) {
  Regs in, out;
  in.ax = 0x0200;
  in.dx = static_cast<std::uint16_t>(((row & 0xFF) << 8) | (col & 0xFF));
  biosint(0x10, &in, &out);
  in.ax = 0x0100;
  in.cx = static_cast<std::uint16_t>(((start & 0xFF) << 8) | (end & 0xFF));
  biosint(0x10, &in, &out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Every choice below is drawn from the input, so the same bytes replay the same session. Adding
  // or reordering draws changes what saved inputs do.
  fuzz::Input in(data, size);
  static constexpr Variant kVariants[] = {
      {true, 16, true, true}, {true, 8, true, true}, {false, 16, true, true}, {true, 16, false, false},
      {true, 16, false, true}};
  const Variant v = in.of(kVariants);
  TermCaps caps;
  caps.utf8 = v.utf8;
  caps.colours = v.colours;
  if (!v.wrap_off) caps.wrap_off = caps.wrap_on = "";
  caps.eat_newline = v.eat_newline;
  // The terminal's own scrolling, as terminfo may describe it: none; a scroll region
  // with index or with an indexed count; line deletion and insertion with or without a
  // count.
  auto csi_n = [](char final) {
    // final is captured by value because the returned function is stored in caps and outlives this
    // call. With 'X' and n 5 it appends ESC[5X.
    return [final](std::string& out, int n) { out += "\x1b[" + std::to_string(n) + final; };
  };
  // Back-colour erase in colour (the model erases in the background in force), with
  // the erase of n cells and the moves along a row that it brings into use.
  if (v.colours >= 8 && in.flag()) {
    caps.back_colour_erase = true;
    caps.erase_chars = csi_n('X');
    caps.cursor_right = csi_n('C');
    caps.column_address = [](std::string& out, int col) { out += "\x1b[" + std::to_string(col + 1) + "G"; };
  }
  switch (in.in(0, 4)) {
    case 1:
    case 2:
      caps.scroll_region = [](std::string& out, int top, int bottom) {
        // The rows come counted from zero and are sent counted from one: 2 and 9 become ESC[3;10r.
        out += "\x1b[" + std::to_string(top + 1) + ";" + std::to_string(bottom + 1) + "r";
      };
      // A line feed scrolls only with the cursor on the bottom margin, as line_feed() in the model
      // requires.
      caps.scroll_one = "\n";
      if (in.flag()) caps.scroll_n = csi_n('S');
      break;
    case 3:
      caps.delete_rows = csi_n('M');
      caps.insert_rows = csi_n('L');
      break;
    case 4:
      caps.delete_row = "\x1b[M";
      caps.insert_row = "\x1b[L";
      break;
    default:
      break;
  }
  casement::testing::ScriptedHost host;
  pc::MachineConfig config;
  config.rows = in.in(1, 30);
  config.columns = in.in(1, 90);
  pc::Machine& m = pc::install_machine(config, &host);
  Renderer r(caps, config.rows, config.columns);
  Terminal t(config.rows, config.columns, v.eat_newline);

  for (int step = 0; step < 40 && !in.done(); ++step) {
    const char* what = "";
    switch (in.in(0, 9)) {
      case 0: case 1: case 2: {
        what = "cells";
        const int at = in.in(0, m.rows() * m.columns() - 1);
        // k counts cells in row order, so a run continues onto the next row; it stops at the end
        // of the screen rather than wrapping.
        for (int i = in.in(1, 40), k = at; i > 0 && k < m.rows() * m.columns(); --i, ++k) {
          const Cell cell = make_cell(in.byte(), in.byte());
          // A cell takes two bytes, so on 80 columns the first cell of row 1 has k 80 and offset
          // 160.
          m.poke(0xB800, static_cast<std::uint32_t>(k) * 2, &cell, 2);
        }
        break;
      }
      case 3: {
        what = "fill";
        const Cell cell = make_cell(in.byte(), in.byte());
        for (int k = 0; k < m.rows() * m.columns(); ++k) m.poke(0xB800, static_cast<std::uint32_t>(k) * 2, &cell, 2);
        break;
      }
      case 4: {
        // Rows moved up or down by some lines, as a scrolling window moves them.
        what = "scroll";
        const int first = in.in(0, m.rows() - 1), last = in.in(first, m.rows() - 1), lines = in.in(1, 3);
        const bool up = in.flag();
        std::vector<Cell> row(static_cast<std::size_t>(m.columns()));
        for (int k = 0; k <= last - first; ++k) {
          // The destination moves away from the rows still to be read, so sources are intact when
          // copied. Moving rows 2 to 5 up by one copies 3, 4 and 5 into 2, 3 and 4; the source for
          // row 5 falls outside the range, so it is blanked.
          const int dest = up ? first + k : last - k, src = up ? dest + lines : dest - lines;
          for (int col = 0; col < m.columns(); ++col)
            row[static_cast<std::size_t>(col)] = src >= first && src <= last ? m.cell(src, col) : make_cell(' ', 0x07);
          m.poke(0xB800, static_cast<std::uint32_t>(dest * m.columns()) * 2, row.data(), row.size() * 2);
        }
        break;
      }
      case 5:
        what = "cursor";
        // The ranges go beyond the largest screen of 30 by 90, so positions off the screen are
        // tried too.
        set_cursor(in.in(0, 40), in.in(0, 100), in.in(0, 0x3F), in.in(0, 15));
        break;
      case 6: {
        what = "terminal resize";
        const int rows = in.in(1, 30), cols = in.in(1, 90);
        r.resize(rows, cols);
        t.resize(rows, cols);
        break;
      }
      case 7:
        what = "machine resize";
        // Only video memory changes size here; the renderer is not told and has to take the new
        // size from the machine in the next frame.
        m.resize(in.in(1, 30), in.in(1, 90));
        break;
      case 8: {
        // A message written straight to the terminal between frames; the terminal is
        // then taken to be unknown.
        what = "message";
        std::string out;
        r.leave_for_message(m, out);
        // The bytes that prepare for the message must reach the model before the message does, or
        // it would be shown in the wrong state.
        t.feed(out);
        t.feed(in.flag() ? "\r\nTERMINAL ERROR: message\r\n" : "x");
        // The message has changed cells and moved the cursor, and may have scrolled the screen, so
        // what the renderer remembers no longer holds.
        r.invalidate();
        break;
      }
      default:
        what = "invalidate";
        r.invalidate();
        break;
    }
    std::string out;
    r.frame(m, out);
    if (v.utf8)
      FUZZ_CHECK(well_formed(out), std::string("the frame after ") + what + " is not well-formed UTF-8");
    else
      FUZZ_CHECK(std::all_of(out.begin(), out.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; }),
                 std::string("the frame after ") + what + " is not ASCII");
    t.feed(out);
    // Each frame must be complete in itself, because a message may be written straight after it
    // and would be swallowed by an open sequence.
    FUZZ_CHECK(t.state == Terminal::GROUND && t.utf8_left == 0, "a frame ends inside a sequence");
    compare(m, t, r, v, what);
  }
  std::string end = r.end_sequence();
  t.feed(end);
  FUZZ_CHECK(t.autowrap && t.visible, "the end sequence leaves margins or cursor off");
  // The host is a local object, so a default machine without one replaces the installed machine
  // before the function returns.
  pc::install_machine(pc::MachineConfig{}, nullptr);
  return 0;
}
