// A small terminal that replays what the renderer sends: cursor addressing, SGR
// colours, the scroll region, scrolling, line deletion and insertion, clearing, and
// UTF-8 text. Enough of an xterm to check that the bytes leave the terminal showing
// exactly what video memory holds, attributes included.
// The replay of a recorded session uses it to show what the terminal was sent.
#pragma once
#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "casement/pc.h"
#include "terminal/cp437.h"

namespace casement::term {

// Terminal bytes made readable in failure messages: Esc as \e, other controls as ^X.
inline std::string shown(const std::string& s) {
  std::string r;
  for (unsigned char c : s) {
    if (c == 0x1B) {
      r += "\\e";
    } else if (c < 0x20) {
      r += "^" + std::string(1, static_cast<char>(c + 0x40));
    } else {
      r += static_cast<char>(c);
    }
  }
  return r;
}

class TerminalModel {
 public:
  struct Cell {
    std::string glyph = " ";
    int fg = -1, bg = -1;  // SGR colour numbers (30-37, 90-97, 40-47); -1 the default
    bool blink = false;
    bool operator==(const Cell&) const = default;
  };

  // bce: erased cells take the background in force, as on terminals that have it.
  TerminalModel(int rows, int columns, bool bce)
      : rows_(rows), columns_(columns), bce_(bce), bottom_(rows - 1),
        cells_(static_cast<std::size_t>(rows) * columns) {}

  int row() const { return row_; }
  int col() const { return col_; }
  bool cursor_visible() const { return visible_; }
  // Blocks of rows the terminal was made to move.
  int scrolls() const { return scrolls_; }
  const Cell& at(int r, int c) const { return cells_[static_cast<std::size_t>(r) * columns_ + c]; }
  // The input modes turned on (bracketed paste 2004, the mouse's 1000-1006), so a test
  // can see them set and turned off again.
  const std::set<int>& input_modes() const { return input_modes_; }
  // The queries sent; the kitty protocol's entries pushed and not popped; the
  // modifyOtherKeys level last set (0 after CSI > 4 m).
  int queries() const { return queries_; }
  int keyboard_pushed() const { return keyboard_pushed_; }
  int modify_other_keys() const { return modify_other_keys_; }
  static bool is_input_mode(int mode) { return mode == 2004 || (mode >= 1000 && mode <= 1006); }
  // Sequences the model does not know, so a test can fail on them.
  const std::string& unknown() const { return unknown_; }
  // The bytes fed so far ended inside an escape sequence or a UTF-8 character.
  bool cut() const { return cut_; }

  void feed(std::string_view s) {
    cut_ = false;
    for (std::size_t i = 0; i < s.size();) {
      unsigned char b = static_cast<unsigned char>(s[i]);
      if (b == 0x1B) {
        i = escape(s, i);
      } else if (b == '\n') {
        line_feed();
        ++i;
      } else if (b == '\r') {
        col_ = 0;
        ++i;
      } else if (b == '\a') {
        ++i;
      } else if (b < 0x20) {
        unknown_ += "^" + std::to_string(b);
        ++i;
      } else {
        std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        if (i + len > s.size()) {
          cut_ = true;
          break;
        }
        put(std::string(s.substr(i, len)));
        i += len;
      }
    }
  }

  // The cell a terminal shows for a video memory Cell on a 16-colour terminal.
  static Cell expected(casement::Cell cell) {
    unsigned attr = cell_attr(cell);
    auto ansi = [](unsigned pc) { return static_cast<int>(((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2)); };
    Cell c;
    c.glyph = std::string(cp437_utf8[cell_char(cell)].view());
    c.fg = ((attr & 8) != 0 ? 90 : 30) + ansi(attr & 7);
    c.bg = 40 + ansi((attr >> 4) & 7);
    c.blink = (attr & 0x80) != 0;
    return c;
  }

  // The first cell (row, column) where the terminal differs from video memory within
  // the machine's screen, or "" when they agree everywhere; the cells beyond the
  // machine's screen must be blank in the default colours.
  std::string mismatch(const pc::Machine& m) const {
    for (int r = 0; r < rows_; ++r)
      for (int c = 0; c < columns_; ++c) {
        Cell want = r < m.rows() && c < m.columns() ? expected(m.shown_cell(r, c)) : Cell{};
        Cell got = at(r, c);
        // The foreground and blinking of a blank do not show (an erase leaves its own).
        if (want.glyph == " " && got.glyph == " ") got.fg = want.fg, got.blink = want.blink;
        if (!(got == want))
          return "row " + std::to_string(r) + " col " + std::to_string(c) + ": shows '" + got.glyph + "' " +
                 std::to_string(got.fg) + "/" + std::to_string(got.bg) + ", wants '" + want.glyph + "' " +
                 std::to_string(want.fg) + "/" + std::to_string(want.bg);
      }
    return "";
  }

 private:
  Cell blank() const {
    Cell c;
    if (bce_) c.bg = bg_;
    return c;
  }
  Cell& cell(int r, int c) { return cells_[static_cast<std::size_t>(r) * columns_ + c]; }

  void put(const std::string& glyph) {
    if (col_ >= columns_) col_ = columns_ - 1;  // margins off: the last column is overwritten
    Cell& c = cell(row_, col_);
    c.glyph = glyph;
    c.fg = fg_;
    c.bg = bg_;
    c.blink = blink_;
    ++col_;
  }
  // Rows [top, bottom] move up n; the rows freed at the bottom are blank.
  void scroll_up(int top, int bottom, int n) {
    ++scrolls_;
    n = std::min(n, bottom - top + 1);
    for (int r = top; r <= bottom; ++r)
      for (int c = 0; c < columns_; ++c) cell(r, c) = r + n <= bottom ? cell(r + n, c) : blank();
  }
  void scroll_down(int top, int bottom, int n) {
    ++scrolls_;
    n = std::min(n, bottom - top + 1);
    for (int r = bottom; r >= top; --r)
      for (int c = 0; c < columns_; ++c) cell(r, c) = r - n >= top ? cell(r - n, c) : blank();
  }
  void line_feed() {
    if (row_ == bottom_) {
      scroll_up(top_, bottom_, 1);
    } else if (row_ < rows_ - 1) {
      ++row_;
    }
  }
  void sgr(const std::vector<int>& ps) {
    if (ps.empty()) fg_ = bg_ = -1, blink_ = false;
    for (int p : ps) {
      if (p == 0) {
        fg_ = bg_ = -1;
        blink_ = false;
      } else if (p == 5) {
        blink_ = true;
      } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) {
        fg_ = p;
      } else if (p >= 40 && p <= 47) {
        bg_ = p;
      } else {
        unknown_ += "[SGR " + std::to_string(p) + "]";
      }
    }
  }
  // A control sequence: ESC [, then ? or another marker, parameters, a space, the final byte.
  struct Csi {
    bool priv = false;
    char marker = '\0';
    std::vector<int> ps;
    bool space = false;
    char final = '\0';
    int p(std::size_t k, int def) const { return k < ps.size() && ps[k] > 0 ? ps[k] : def; }
  };
  std::size_t escape(std::string_view s, std::size_t i) {
    if (i + 1 >= s.size()) {
      cut_ = true;
      return s.size();
    }
    if (s[i + 1] == '(') {  // a character set chosen: not a cell matter here
      if (i + 2 >= s.size()) {
        cut_ = true;
        return s.size();
      }
      return i + 3;
    }
    if (s[i + 1] != '[') {
      unknown_ += "\\e" + std::string(1, s[i + 1]);
      return i + 2;
    }
    Csi c;
    const std::size_t j = parse_csi(s, i + 2, c);
    if (j >= s.size()) {
      cut_ = true;
      return s.size();
    }
    if (!protocol(c)) control(c);
    return j + 1;
  }
  // The sequence from s[j] on into c; returns where its final byte is (s.size() if cut).
  static std::size_t parse_csi(std::string_view s, std::size_t j, Csi& c) {
    c.priv = j < s.size() && s[j] == '?';
    if (c.priv) ++j;
    c.marker = j < s.size() && (s[j] == '>' || s[j] == '<' || s[j] == '=') ? s[j] : '\0';
    if (c.marker != 0) ++j;
    std::string cur;
    bool any = false;
    for (; j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';'); ++j) {
      if (s[j] == ';') {
        c.ps.push_back(cur.empty() ? 0 : std::atoi(cur.c_str()));
        cur.clear();
      } else {
        cur += s[j];
      }
      any = true;
    }
    if (any) c.ps.push_back(cur.empty() ? 0 : std::atoi(cur.c_str()));
    c.space = j < s.size() && s[j] == ' ';
    if (c.space) ++j;
    if (j < s.size()) c.final = s[j];
    return j;
  }
  // The keyboard protocol's sequences and the private modes: false when c is none of them.
  bool protocol(const Csi& c) {
    const char final = c.final;
    if ((c.priv && (final == 'u' || (final == 'm' && c.p(0, 0) == 4))) || (c.marker == '>' && final == 'q') ||
        (!c.priv && c.marker == 0 && final == 'c')) {
      ++queries_;  // the keyboard protocol's queries: answered, never drawn
    } else if (c.marker == '>' && final == 'u') {
      ++keyboard_pushed_;  // the kitty protocol pushed...
    } else if (c.marker == '<' && final == 'u') {
      keyboard_pushed_ = std::max(keyboard_pushed_ - std::max(c.p(0, 1), 1), 0);  // ...and popped
    } else if (c.marker == '>' && final == 'm' && c.p(0, 0) == 4) {
      modify_other_keys_ = c.p(1, 0);
    } else if (c.marker != 0) {
      unknown_ += "[" + std::string(1, c.marker) + std::string(1, final) + "]";
    } else if (c.priv) {
      if (final == 'l' || final == 'h') {
        for (int mode : c.ps) {
          if (mode == 25) visible_ = final == 'h';
          else if (is_input_mode(mode)) final == 'h' ? (void)input_modes_.insert(mode) : (void)input_modes_.erase(mode);
          else if (mode != 7 && mode != 12) unknown_ += "[?" + std::to_string(mode) + final + "]";
        }
      } else {
        unknown_ += "[?" + std::string(1, final) + "]";
      }
    } else {
      return false;
    }
    return true;
  }
  // The sequences that move the cursor, clear, scroll and set attributes.
  void control(const Csi& c) {
    const char final = c.final;
    auto p = [&](std::size_t k, int def) { return c.p(k, def); };
    if (c.space && final == 'q') {
      // the cursor's shape: not a cell matter
    } else if (final == 'H') {
      row_ = std::clamp(p(0, 1) - 1, 0, rows_ - 1);
      col_ = std::clamp(p(1, 1) - 1, 0, columns_ - 1);
    } else if (final == 'G') {
      col_ = std::clamp(p(0, 1) - 1, 0, columns_ - 1);
    } else if (final == 'C') {
      col_ = std::min(col_ + p(0, 1), columns_ - 1);
    } else if (final == 'X') {
      for (int k = col_; k < std::min(columns_, col_ + p(0, 1)); ++k) cell(row_, k) = blank();
    } else if (final == 'K' && p(0, 0) == 0) {
      for (int k = col_; k < columns_; ++k) cell(row_, k) = blank();
    } else if (final == 'J' && p(0, 0) == 2) {
      for (auto& c : cells_) c = blank();
    } else if (final == 'm') {
      sgr(c.ps);
    } else if (final == 'r') {
      top_ = p(0, 1) - 1;
      bottom_ = std::min(p(1, rows_) - 1, rows_ - 1);
      row_ = col_ = 0;  // setting the region homes the cursor
    } else if (final == 'S') {
      scroll_up(top_, bottom_, p(0, 1));
    } else if (final == 'M' || final == 'L') {
      // Lines deleted or inserted at the cursor's row, within the region it is in.
      if (row_ >= top_ && row_ <= bottom_) {
        if (final == 'M') scroll_up(row_, bottom_, p(0, 1));
        else scroll_down(row_, bottom_, p(0, 1));
      }
      col_ = 0;
    } else {
      unknown_ += "[" + std::string(1, final) + "]";
    }
  }

  int rows_, columns_;
  bool bce_;
  int row_ = 0, col_ = 0;
  int top_ = 0, bottom_;
  int fg_ = -1, bg_ = -1;
  bool blink_ = false;
  bool visible_ = true;
  int scrolls_ = 0;
  bool cut_ = false;
  std::vector<Cell> cells_;
  std::string unknown_;
  std::set<int> input_modes_;
  int queries_ = 0, keyboard_pushed_ = 0, modify_other_keys_ = 0;
};

}  // namespace casement::term
