// Pictures of the emulated screen: the SVG image and the text dump of a screenshot.
// They use the same code page 437 glyphs and CGA palette as the terminal renderer.
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "casement/testing.h"
#include "terminal/cp437.h"
#include "terminal/render.h"

namespace casement::testing {

namespace {

void append_number(std::string& out, int n) { out += std::to_string(n); }

// A length in pixels with at most two decimals, without trailing zeros.
std::string decimal(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

void append_hex2(std::string& out, unsigned v) {
  static constexpr char digits[] = "0123456789ABCDEF";
  out += digits[(v >> 4) & 15];
  out += digits[v & 15];
}

void append_colour(std::string& out, unsigned pc_colour) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(term::cga_palette[pc_colour & 15]));
  out += buf;
}

void append_glyph(std::string& out, unsigned char ch) {
  switch (ch) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    default: out += term::cp437_utf8[ch].view();
  }
}

// Nothing to draw over the background: the blank, NUL and the no-break space.
constexpr bool blank(unsigned char ch) { return ch == ' ' || ch == 0x00 || ch == 0xFF; }

constexpr unsigned foreground(Attribute a) { return a & 0x0F; }
constexpr unsigned background(Attribute a) { return (a >> 4) & 0x07; }
constexpr bool blinking(Attribute a) { return (a & 0x80) != 0; }

// The machine's reads settle what the layer owes to video memory before they read it:
// a screen read while something is still owed would show a screen nobody else sees.
void expect_settled() {
  if (pc::owed_state.owed) throw std::logic_error("the screen was read while changes were owed to it");
}

}  // namespace

ScreenShot screenshot(const pc::Machine& m) {
  ScreenShot shot;
  shot.rows = m.rows();
  shot.columns = m.columns();
  shot.cells.assign(m.cells(), m.cells() + static_cast<std::size_t>(shot.rows) * shot.columns);
  expect_settled();
  const pc::MouseDriver& mouse = m.mouse();
  if (mouse.shown() && mouse.row() < shot.rows && mouse.column() < shot.columns) {
    Cell& under = shot.cells[static_cast<std::size_t>(mouse.row()) * shot.columns + mouse.column()];
    under = mouse.pointer(under);
  }
  const pc::CursorState& c = m.cursor();
  shot.cursor_row = c.row;
  shot.cursor_col = c.col;
  shot.cursor_start = c.start & 0x1F;
  shot.cursor_end = c.end & 0x1F;
  shot.char_height = std::max(m.config().char_height, 1);
  shot.cursor_shown = !c.hidden() && c.row >= 0 && c.row < shot.rows && c.col >= 0 && c.col < shot.columns;
  return shot;
}

std::string screenshot_row(const ScreenShot& shot, int row) {
  std::string out;
  if (row < 0 || row >= shot.rows) return out;
  for (int c = 0; c < shot.columns; ++c) out += term::cp437_utf8[cell_char(shot.cell(row, c))].view();
  return out;
}

ScreenShot ScreenShot::crop(int top, int left, int bottom, int right) const {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, rows - 1);
  right = std::min(right, columns - 1);
  ScreenShot part = *this;
  part.rows = std::max(bottom - top + 1, 0);
  part.columns = std::max(right - left + 1, 0);
  part.cells.clear();
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) part.cells.push_back(cell(r, c));
  part.cursor_row = cursor_row - top;
  part.cursor_col = cursor_col - left;
  part.cursor_shown = cursor_shown && part.cursor_row >= 0 && part.cursor_row < part.rows && part.cursor_col >= 0 &&
                      part.cursor_col < part.columns;
  return part;
}

std::string screenshot_text(const ScreenShot& shot) {
  std::string out = "screen " + std::to_string(shot.columns) + "x" + std::to_string(shot.rows) + ", cursor ";
  if (shot.cursor_shown) {
    out += "at " + std::to_string(shot.cursor_row) + "," + std::to_string(shot.cursor_col) + " lines " +
           std::to_string(shot.cursor_start) + "-" + std::to_string(shot.cursor_end);
  } else {
    out += "hidden";
  }
  out += '\n';
  const int width = static_cast<int>(std::to_string(std::max(shot.rows - 1, 0)).size());
  auto label = [&](int row) {
    std::string n = std::to_string(row);
    return std::string(static_cast<std::size_t>(width) - n.size(), ' ') + n + "|";
  };
  for (int r = 0; r < shot.rows; ++r) {
    out += label(r) + screenshot_row(shot, r) + "|\n";
  }
  out += "attributes\n";
  for (int r = 0; r < shot.rows; ++r) {
    out += label(r);
    for (int c = 0; c < shot.columns;) {
      const Attribute a = cell_attr(shot.cell(r, c));
      int last = c;
      while (last + 1 < shot.columns && cell_attr(shot.cell(r, last + 1)) == a) ++last;
      if (c > 0) out += ' ';
      append_number(out, c);
      if (last > c) {
        out += '-';
        append_number(out, last);
      }
      out += ':';
      append_hex2(out, a);
      c = last + 1;
    }
    out += '\n';
  }
  return out;
}

namespace {

// A rectangle of the picture in one colour; cls names its class, or is empty.
void svg_rect(std::string& out, const char* cls, int x, int y, int width, int height, unsigned colour) {
  out += "<rect";
  if (*cls != 0) {
    out += " class=\"";
    out += cls;
    out += '"';
  }
  out += " x=\"";
  append_number(out, x);
  out += "\" y=\"";
  append_number(out, y);
  out += "\" width=\"";
  append_number(out, width);
  out += "\" height=\"";
  append_number(out, height);
  out += "\" fill=\"";
  append_colour(out, colour);
  out += "\"/>\n";
}

// The backgrounds: black under everything, then each run of another colour.
void svg_backgrounds(std::string& out, const ScreenShot& shot, const SvgStyle& style) {
  const int cw = style.cell_width, ch = style.cell_height;
  out += "<rect width=\"";
  append_number(out, shot.columns * cw);
  out += "\" height=\"";
  append_number(out, shot.rows * ch);
  out += "\" fill=\"#000000\"/>\n";
  for (int r = 0; r < shot.rows; ++r) {
    for (int c = 0; c < shot.columns;) {
      const unsigned bg = background(cell_attr(shot.cell(r, c)));
      int last = c;
      while (last + 1 < shot.columns && background(cell_attr(shot.cell(r, last + 1))) == bg) ++last;
      if (bg != 0) svg_rect(out, "", c * cw, r * ch, (last - c + 1) * cw, ch, bg);
      c = last + 1;
    }
  }
}

// The characters: each run of one colour and blink, without blanks, every character at
// the left edge of its own cell whatever the font's advance.
void svg_characters(std::string& out, const ScreenShot& shot, const SvgStyle& style) {
  const int cw = style.cell_width, ch = style.cell_height;
  for (int r = 0; r < shot.rows; ++r) {
    for (int c = 0; c < shot.columns;) {
      const Cell first = shot.cell(r, c);
      if (blank(cell_char(first))) {
        ++c;
        continue;
      }
      const unsigned fg = foreground(cell_attr(first));
      const bool blink = blinking(cell_attr(first));
      int last = c;
      while (last + 1 < shot.columns) {
        const Cell next = shot.cell(r, last + 1);
        if (blank(cell_char(next)) || foreground(cell_attr(next)) != fg || blinking(cell_attr(next)) != blink) break;
        ++last;
      }
      out += "<text";
      if (blink) out += " class=\"blink\"";
      out += " x=\"";
      for (int k = c; k <= last; ++k) {
        if (k > c) out += ' ';
        append_number(out, k * cw);
      }
      out += "\" y=\"";
      out += decimal(r * ch + style.baseline);
      out += "\" fill=\"";
      append_colour(out, fg);
      out += "\">";
      for (int k = c; k <= last; ++k) append_glyph(out, cell_char(shot.cell(r, k)));
      out += "</text>\n";
      c = last + 1;
    }
  }
}

// The cursor: its scan lines within the cell, in the colour of the character under it.
void svg_cursor(std::string& out, const ScreenShot& shot, const SvgStyle& style) {
  if (!shot.cursor_shown) return;
  const int cw = style.cell_width, ch = style.cell_height;
  const int lines = shot.char_height;
  const unsigned colour = foreground(cell_attr(shot.cell(shot.cursor_row, shot.cursor_col)));
  auto bar = [&](int from, int to) {
    from = std::clamp(from, 0, lines - 1);
    to = std::clamp(to, 0, lines - 1);
    const int y0 = shot.cursor_row * ch + from * ch / lines;
    const int y1 = shot.cursor_row * ch + (to + 1) * ch / lines;
    svg_rect(out, "blink", shot.cursor_col * cw, y0, cw, std::max(y1 - y0, 1), colour);
  };
  if (shot.cursor_start <= shot.cursor_end) {
    bar(shot.cursor_start, shot.cursor_end);
  } else {  // the shape wraps round: from the start to the bottom, and from the top to the end
    bar(shot.cursor_start, lines - 1);
    bar(0, shot.cursor_end);
  }
}

}  // namespace

std::string screenshot_svg(const ScreenShot& shot, const SvgStyle& style) {
  const int width = shot.columns * style.cell_width, height = shot.rows * style.cell_height;
  std::string out;
  out.reserve(static_cast<std::size_t>(shot.rows) * shot.columns * 8 + 1024);
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
  append_number(out, width);
  out += "\" height=\"";
  append_number(out, height);
  out += "\" viewBox=\"0 0 ";
  append_number(out, width);
  out += ' ';
  append_number(out, height);
  out += "\">\n<style>text{font-family:" + style.font_family + ";font-size:" + decimal(style.font_size) +
         "px}.blink{animation:blink 1.07s steps(1,end) infinite}@keyframes blink{50%{opacity:0}}</style>\n";
  svg_backgrounds(out, shot, style);
  svg_characters(out, shot, style);
  svg_cursor(out, shot, style);
  out += "</svg>\n";
  return out;
}

}  // namespace casement::testing
