// The string writers with the caret escapes, the one-cell writer and the direct path.
#include <cstdio>

#include "casement/text.h"
#include "text/internal.h"

namespace casement {

using textimpl::window_path;

namespace {

// The attributes that ^s, ^a and ^g name: the current window's while windows are
// open, else the layer's defaults.
struct Named {
  int text, edit, field;
};
Named named_attrs() {
  if (window_state.open_count != 0) {
    const Window& c = window_state.table[window_state.current_window];
    return {c.text_attr, c.edit_attr, c.field_attr};
  }
  return {display_state.default_text_attr, display_state.default_edit_attr, display_state.default_field_attr};
}

int reverse_of(int a) { return ((a & 0x70) >> 4) | ((a & 0x07) << 4); }

}  // namespace

void winputs(const char* str) {
  textimpl::settle();
  winputsindent(str, 0);
}

void winputsindent(const char* str, int indent) {
  textimpl::settle();
  int a = window_state.open_count > 0 ? window_state.table[window_state.current_window].text_attr
                                      : display_state.default_text_attr;
  winwrite(str, indent, a, reverse_of(a));
}

namespace {

// The attribute a string writer writes in: the given one or its alternative, either
// bright, as the escapes switch them, or one an escape named.
class WriterAttr {
 public:
  WriterAttr(int attr, int alt_attr) : a_(attr), r_(alt_attr), current_(attr) {}
  int current() const { return current_; }

  // The escape character ch after a caret, at p in the string. Returns where the
  // escape ends (p, or further for ^x and its digits), or null when the string ends
  // inside ^x: the writer stops there. A character that is no escape is written, by
  // put, in the attribute before it.
  template <typename Put>
  const unsigned char* escape(const unsigned char* p, Put put) {
    switch (*p) {
      case 'a': return named(p, named_attrs().edit);
      case 'g': return named(p, named_attrs().field);
      case 's': return named(p, named_attrs().text);
      case 'b': bright_ = !bright_; break;
      case 'n': bright_ = reverse_ = false; break;
      case 'r': reverse_ = !reverse_; break;
      case 'x': {
        // Up to two hexadecimal digits (white space before them skipped); the two
        // characters after the 'x' are used up whatever the scan made of them.
        if (p[1] == 0) return nullptr;
        unsigned value = 0;
        if (std::sscanf(reinterpret_cast<const char*>(p + 1), "%2x", &value) == 1)
          current_ = static_cast<int>(value);
        ++p;
        if (p[1] != 0) ++p;
        return p;
      }
      default: put(*p); break;
    }
    // Every escape that names no attribute leaves the switched one.
    current_ = bright_ ? (reverse_ ? r_ | 0x08 : a_ | 0x08) : (reverse_ ? r_ : a_);
    return p;
  }

 private:
  const unsigned char* named(const unsigned char* p, int attr) {
    current_ = attr;
    return p;
  }
  const int a_, r_;
  int current_;
  bool bright_ = false, reverse_ = false;
};

}  // namespace

void winwrite(const char* str, int indent, int attr, int alt_attr) {
  textimpl::settle();
  if (str == nullptr) return;
  WriterAttr at(attr, alt_attr);
  const int margin = indent ? display_state.cursor_col : 0;
  // Written cells: into the current window, or onto the screen on the direct path.
  auto put = [&](unsigned char ch) {
    if (window_path()) {
      textimpl::put_cell(window_state.current_window, ch, at.current());
    } else {
      winputc(ch, at.current());
    }
  };
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(str); *p != 0; ++p) {
    switch (*p) {
      case '^':
        if (p[1] == 0) return;  // a lone caret at the end escapes nothing
        p = at.escape(p + 1, put);
        if (p == nullptr) return;
        break;
      case 9:
        curset(display_state.cursor_row, textimpl::tab_column(display_state.cursor_col));
        break;
      case 10:
        if (winrowok(display_state.cursor_row + 1)) {
          ++display_state.cursor_row;
        } else {
          winputc(10, at.current());
        }
        curset(display_state.cursor_row, margin);
        break;
      case 13:
        curset(display_state.cursor_row, margin);
        break;
      default:
        if (p[1] > 13 && p[1] != '^' && window_path()) {
          // A run of plain characters goes into the window in one step (a run is two
          // characters or more: a single one, as in a one-character string, goes on).
          const std::size_t run = textimpl::put_run(window_state.current_window, p, at.current());
          if (run > 0) {
            p += run - 1;
            break;
          }
        }
        put(*p);
        break;
    }
  }
}

void winputc(int ch, int attr) {
  textimpl::settle();
  if (window_path()) {
    const Window& w = window_state.table[window_state.current_window];
    textimpl::put_cell(window_state.current_window, ch, attr);
    display_state.cursor_row = w.cur_row;
    display_state.cursor_col = w.cur_col;
    return;
  }
  const Cell cell = make_cell(static_cast<unsigned char>(ch), static_cast<unsigned>(attr));
  scrput(display_state.cursor_row, display_state.cursor_col, &cell, 1);
  curstep();
}

void curstep() {
  textimpl::settle();
  if (display_state.cursor_col < screen_state.columns - 1) {
    ++display_state.cursor_col;
  } else {
    display_state.cursor_col = 0;
    if (display_state.cursor_row < screen_state.rows - 1) {
      ++display_state.cursor_row;
    } else {
      display_state.cursor_row = 0;
    }
  }
  curset(display_state.cursor_row, display_state.cursor_col);
}

int winrowok(int row) {
  textimpl::settle();
  if (window_path()) return row <= window_state.table[window_state.current_window].buf_rows - 1 ? 1 : 0;
  return row <= screen_state.rows - 1 ? 1 : 0;
}

}  // namespace casement
