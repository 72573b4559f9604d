// The renderer: a shadow of what the terminal shows, compared with video memory over
// the spans that changed; differences go out with the fewest cursor moves and
// attribute changes.
#include "terminal/render.h"

#include <algorithm>
#include <charconv>

#include "terminal/cp437.h"

namespace casement::term {

namespace {

void append_number(std::string& out, int n) {
  char buf[12];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, r.ptr);
}

// PC colour numbers have blue in bit 0 and red in bit 2; ANSI ones the other way round.
constexpr int ansi_colour(unsigned pc) { return static_cast<int>(((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2)); }

void append_rgb(std::string& out, std::uint32_t rgb) {
  append_number(out, static_cast<int>(rgb >> 16));
  out += ';';
  append_number(out, static_cast<int>((rgb >> 8) & 0xFF));
  out += ';';
  append_number(out, static_cast<int>(rgb & 0xFF));
}

}  // namespace

void parse_acsc(TermCaps& caps, const char* acsc) {
  caps.acs.fill(0);
  if (acsc == nullptr) return;
  for (; acsc[0] != 0 && acsc[1] != 0; acsc += 2) {
    auto name = static_cast<unsigned char>(acsc[0]);
    if (name < caps.acs.size()) caps.acs[name] = acsc[1];
  }
}

CursorShape cursor_shape(const pc::CursorState& cursor) {
  if (cursor.hidden()) return CursorShape::HIDDEN;
  // A cursor that reaches from the top half of the cell down is a block (the insert
  // shapes 0-7 and 0-13); one in the lower part only is a line (6-7, 12-13, 11-12).
  int start = cursor.start & 0x1F, end = cursor.end & 0x1F;
  return start * 2 <= end ? CursorShape::INSERT : CursorShape::NORMAL;
}

Renderer::Renderer(TermCaps caps, int rows, int columns) : caps_(std::move(caps)), rows_(0), columns_(0) {
  skip_corner_ = caps_.auto_margins && caps_.wrap_off.empty() && !caps_.eat_newline;
  resize(rows, columns);
}

void Renderer::resize(int rows, int columns) {
  rows_ = std::max(rows, 1);
  columns_ = std::max(columns, 1);
  shadow_.assign(static_cast<std::size_t>(rows_) * columns_, UNKNOWN);
  repaint_ = true;
  region_top_ = region_bottom_ = -1;
}

void Renderer::add_mode(std::string on, std::string off) { caps_.modes.push_back({std::move(on), std::move(off)}); }

void Renderer::send_modes(std::string& out) {
  for (; modes_sent_ < caps_.modes.size(); ++modes_sent_) out += caps_.modes[modes_sent_].on;
}

void Renderer::invalidate() {
  started_ = false;
  region_top_ = region_bottom_ = -1;
  acs_ = -1;
  repaint_ = true;
}

void Renderer::move_to(std::string& out, int row, int col) {
  if (row == row_ && col_ >= 0 && (caps_.column_address || (caps_.cursor_right && col > col_))) {
    // Along the row: the column alone, or the steps to the right, when shorter.
    std::string& along = scratch_move_;
    along.clear();
    if (caps_.cursor_right && col > col_) caps_.cursor_right(along, col - col_);
    if (caps_.column_address) {
      const std::size_t right = along.size();
      caps_.column_address(along, col);
      if (right > 0 && along.size() - right >= right) along.resize(right);
      else along.erase(0, right);
    }
    out += along;
    col_ = col;
    return;
  }
  if (caps_.move) {
    caps_.move(out, row, col);
  } else {
    out += "\x1b[";
    append_number(out, row + 1);
    out += ';';
    append_number(out, col + 1);
    out += 'H';
  }
  row_ = row;
  col_ = col;
}

void Renderer::set_acs(std::string& out, bool on) {
  if (static_cast<int>(on) == acs_) return;
  out += on ? caps_.acs_on : caps_.acs_off;
  acs_ = on ? 1 : 0;
}

void Renderer::set_attr(std::string& out, unsigned attr) {
  if (static_cast<int>(attr) == attr_) return;
  const int old = attr_;
  attr_ = static_cast<int>(attr);
  unsigned fg = attr & 7, bg = (attr >> 4) & 7;
  bool bright = (attr & 8) != 0, blink = (attr & 0x80) != 0;
  if (caps_.truecolor) {
    out += "\x1b[0;38;2;";
    append_rgb(out, cga_palette[attr & 15]);
    out += ";48;2;";
    append_rgb(out, cga_palette[bg]);
    out += blink ? ";5m" : "m";
  } else if (caps_.colours >= 8 && delta_attr(out, old, attr)) {
    // Only what changed (see delta_attr).
  } else if (caps_.colours >= 8) {
    out += "\x1b[0;";
    // Intensity is a colour of its own; only a terminal of 8 colours shows it as bold.
    if (bright && caps_.colours < 16) out += "1;";
    append_number(out, (bright && caps_.colours >= 16 ? 90 : 30) + ansi_colour(fg));
    out += ';';
    append_number(out, 40 + ansi_colour(bg));
    out += blink ? ";5m" : "m";
  } else {
    // A monochrome display: white on black is normal, black on white reverse, blue
    // foreground the underline, intensity bold.
    out += caps_.sgr0;
    if (acs_ == 1) acs_ = -1;  // terminfo's sgr0 may or may not reset the character set
    if (bright) out += caps_.bold;
    if (bg != 0) out += caps_.reverse;
    if (fg == 1 && bg == 0) out += caps_.underline;
    if (blink) out += caps_.blink;
  }
}

bool Renderer::delta_attr(std::string& out, int old, unsigned attr) const {
  // From a known attribute, the colours that changed and a blink that starts; what
  // only a reset turns off (blinking, and the bold of intensity on 8 colours) needs
  // the whole attribute.
  if (old < 0) return false;
  const auto was = static_cast<unsigned>(old);
  const bool bold = caps_.colours < 16;
  if ((was & 0x80) > (attr & 0x80) || (bold && (was & 8) > (attr & 8))) return false;
  out += "\x1b[";
  const std::size_t start = out.size();
  auto part = [&](int n) {
    if (out.size() != start) out += ';';
    append_number(out, n);
  };
  if (bold && (attr & 8) > (was & 8)) part(1);
  if ((attr & 7) != (was & 7) || (!bold && (attr & 8) != (was & 8)))
    part(((attr & 8) != 0 && !bold ? 90 : 30) + ansi_colour(attr & 7));
  if (((attr >> 4) & 7) != ((was >> 4) & 7)) part(40 + ansi_colour((attr >> 4) & 7));
  if ((attr & 0x80) > (was & 0x80)) part(5);
  out += 'm';
  return true;
}

void Renderer::put_char(std::string& out, unsigned char ch, unsigned attr) {
  if (caps_.colours < 8 && !caps_.truecolor && (attr & 0x77) == 0) ch = ' ';  // invisible on a monochrome display
  if (caps_.utf8) {
    out += cp437_utf8[ch].view();
    return;
  }
  char name = cp437_acs(ch);
  char line = name != 0 ? caps_.acs[static_cast<unsigned char>(name)] : '\0';
  if (line != 0 && !caps_.acs_on.empty()) {
    set_acs(out, true);
    out += line;
  } else {
    set_acs(out, false);
    out += cp437_ascii[ch];
  }
}

void Renderer::begin_drawing() {
  if (shape_ != CursorShape::HIDDEN) jumps_ = true;
}

bool Renderer::can_scroll(int top, int bottom) const {
  // Where the bottom-right cell cannot be drawn, a block reaching the last row would
  // leave that cell blank.
  if (top < 0 || bottom >= rows_ || top >= bottom) return false;
  if (skip_corner_ && bottom == rows_ - 1) return false;
  if (caps_.scroll_region && (caps_.scroll_n || !caps_.scroll_one.empty())) return true;
  bool del = caps_.delete_rows || !caps_.delete_row.empty();
  bool ins = caps_.insert_rows || !caps_.insert_row.empty();
  return del && (ins || bottom == rows_ - 1);
}

void Renderer::emit_scroll(std::string& out, int top, int bottom, int k, std::uint32_t fill) {
  begin_drawing();
  // The rows a scroll exposes take the attribute in force on some terminals: fill's,
  // else plain ones, so that columns beyond the emulated screen stay as the clear left
  // them.
  if (fill != UNKNOWN) {
    set_attr(out, cell_attr(static_cast<Cell>(fill)));
  } else {
    out += caps_.sgr0;
    attr_ = -1;
    if (acs_ == 1) acs_ = -1;  // terminfo's sgr0 may or may not reset the character set
  }
  if (caps_.scroll_region && (caps_.scroll_n || !caps_.scroll_one.empty())) {
    // A region kept from an earlier frame is not set again (see TermCaps).
    if (!keeps_region() || region_top_ != top || region_bottom_ != bottom) {
      caps_.scroll_region(out, top, bottom);
      row_ = col_ = -1;  // homed
    }
    if (caps_.scroll_n) {
      caps_.scroll_n(out, k);
    } else {
      move_to(out, bottom, 0);
      for (int i = 0; i < k; ++i) out += caps_.scroll_one;
    }
    if (keeps_region()) {
      region_top_ = top;
      region_bottom_ = bottom;
    } else {
      caps_.scroll_region(out, 0, rows_ - 1);
    }
  } else {
    // Deleting k rows at the top pulls up everything below; inserting k rows under the
    // block pushes what lies below it back where it was.
    move_to(out, top, 0);
    if (caps_.delete_rows) {
      caps_.delete_rows(out, k);
    } else {
      for (int i = 0; i < k; ++i) out += caps_.delete_row;
    }
    if (bottom < rows_ - 1) {
      move_to(out, bottom - k + 1, 0);
      if (caps_.insert_rows) {
        caps_.insert_rows(out, k);
      } else {
        for (int i = 0; i < k; ++i) out += caps_.insert_row;
      }
    }
  }
  row_ = col_ = -1;  // the region's set-up homes the cursor; the rest may move it
}

void Renderer::hash_rows(const pc::Machine& m, int vr, int vc) {
  const auto n = static_cast<std::size_t>(vr);
  vram_hash_.resize(n);
  shadow_hash_.resize(n);
  row_cost_.resize(n);
  exposed_cost_.assign(n, -1);  // worked out when a scroll would expose the row
  for (std::size_t r = 0; r < n; ++r) {
    const Cell* v = m.cells() + r * static_cast<std::size_t>(m.columns());
    const std::uint32_t* s = shadow_.data() + r * static_cast<std::size_t>(columns_);
    std::uint64_t hv = 0xcbf29ce484222325u, hs = hv;
    for (int c = 0; c < vc; ++c) hv = (hv ^ v[c]) * 0x100000001b3u;
    vram_hash_[r] = hv;
    if (changed_[r] == 0) {
      // The terminal shows the row as it is (a cell it could not draw, or the mouse
      // pointer, would only make a block fail the check of its cells).
      shadow_hash_[r] = hv;
      row_cost_[r] = 0;
      continue;
    }
    for (int c = 0; c < vc; ++c) hs = (hs ^ s[c]) * 0x100000001b3u;
    shadow_hash_[r] = hs;
    row_cost_[r] = row_bytes(v, s, UNKNOWN, vc);
  }
}

long Renderer::exposed_bytes(const pc::Machine& m, int r, int vc) {
  long& bytes = exposed_cost_[static_cast<std::size_t>(r)];
  if (bytes < 0) exposed_fill(m, r, r, vc, &bytes);
  return bytes;
}

long Renderer::row_bytes(const Cell* row, const std::uint32_t* shadow, std::uint32_t fill, int vc) const {
  constexpr long MOVE = 7, ATTRIBUTE = 6;  // about what a cursor address and a colour change cost
  const bool erase = erases_in_colour() && caps_.erase_chars;
  long bytes = 0;
  int last = -1000, attr = -1;
  for (int c = 0; c < vc; ++c) {
    const Cell cell = row[c];
    if ((shadow != nullptr ? shadow[c] : fill) == cell) continue;
    bytes += c - last > 6 ? MOVE : c - last - 1;  // a move, or the cells between sent again
    if (static_cast<int>(cell_attr(cell)) != attr) bytes += ATTRIBUTE;
    attr = static_cast<int>(cell_attr(cell));
    int run = 1;
    if (erase && cell_char(cell) == ' ')
      while (c + run < vc && row[c + run] == cell && (shadow != nullptr ? shadow[c + run] : fill) != cell) ++run;
    if (run > 10) {
      bytes += 5 + MOVE;  // erased, and the cursor moved past
      c += run - 1;
      last = -1000;
      continue;
    }
    bytes += caps_.utf8 && cell_char(cell) >= 0x80 ? 3 : 1;
    last = c;
  }
  return bytes;
}

std::uint32_t Renderer::exposed_fill(const pc::Machine& m, int first, int last, int vc, long* bytes) const {
  // Plain (every cell sent), or the blank at either end of the first row.
  auto row_of = [&](int r) { return m.cells() + static_cast<std::size_t>(r) * m.columns(); };
  auto cost = [&](std::uint32_t fill) {
    long sum = 0;
    for (int r = first; r <= last; ++r) sum += row_bytes(row_of(r), nullptr, fill, vc);
    return sum;
  };
  std::uint32_t best = UNKNOWN;
  long least = cost(UNKNOWN);
  if (erases_in_colour() && vc == columns_) {
    for (const Cell end : {row_of(first)[0], row_of(first)[vc - 1]}) {
      if (cell_char(end) != ' ' || end == best) continue;
      const long c = cost(end);
      if (c < least) least = c, best = end;
    }
  }
  if (bytes != nullptr) *bytes = least;
  return best;
}

Renderer::ScrollBlock Renderer::best_scroll(const pc::Machine& m, int vr, int vc) {
  // Row r of video memory hashes as row r + k of what the terminal shows.
  auto shown_lower = [&](int r, int k) {
    return vram_hash_[static_cast<std::size_t>(r)] == shadow_hash_[static_cast<std::size_t>(r) + static_cast<std::size_t>(k)];
  };
  auto differing = [&](int r) { return row_cost_[static_cast<std::size_t>(r)]; };
  // For each distance k, each run of rows that the terminal shows k rows lower is a
  // candidate block [a, b + k]: scrolling it saves the bytes of the run's rows'
  // differences, and costs what the k exposed rows take drawn afresh beyond what
  // their differences would have.
  constexpr long SCROLL_COST = 16;  // about the scroll's own bytes
  long best = 0;
  ScrollBlock block;
  for (int k = 1; k < vr; ++k) {
    for (int r = 0; r + k < vr;) {
      if (!shown_lower(r, k)) {
        ++r;
        continue;
      }
      int a = r;
      long gain = 0;
      for (; r + k < vr && shown_lower(r, k); ++r) gain += differing(r);
      int b = r - 1;
      if (gain <= best + SCROLL_COST) continue;
      long loss = 0;
      for (int e = b + 1; e <= b + k; ++e) loss += exposed_bytes(m, e, vc) - differing(e);
      long benefit = gain - loss - SCROLL_COST;
      if (benefit > best && can_scroll(a, b + k)) {
        best = benefit;
        block = {a, b, k};
      }
    }
  }
  return block;
}

void Renderer::scroll_moved_rows(const pc::Machine& m, int vr, int vc, std::string& out) {
  exposed_.assign(static_cast<std::size_t>(vr), 0);
  bool region = caps_.scroll_region && (caps_.scroll_n || !caps_.scroll_one.empty());
  bool lines = caps_.delete_rows || !caps_.delete_row.empty();
  if (vr < 2 || (!region && !lines)) return;
  // The rows that changed and differ from what the terminal shows (a window closed
  // over what the terminal showed before it changes rows back to what they were).
  const auto& dirty = m.dirty();
  changed_.assign(static_cast<std::size_t>(vr), 0);
  int changed_rows = 0;
  for (int r = 0; r < vr; ++r) {
    if (!dirty[static_cast<std::size_t>(r)].dirty()) continue;
    const Cell* v = m.cells() + static_cast<std::size_t>(r) * m.columns();
    const std::uint32_t* s = shadow_.data() + static_cast<std::size_t>(r) * columns_;
    if (std::equal(v, v + vc, s)) continue;
    changed_[static_cast<std::size_t>(r)] = 1;
    ++changed_rows;
  }
  if (changed_rows < 2) return;  // a scroll changes two rows at least

  hash_rows(m, vr, vc);
  const ScrollBlock block = best_scroll(m, vr, vc);
  if (block.k == 0) return;
  const Cell* cells = m.cells();
  auto vram_row = [&](int r) { return cells + static_cast<std::size_t>(r) * m.columns(); };
  auto shadow_row = [&](int r) { return shadow_.data() + static_cast<std::size_t>(r) * columns_; };
  // The hashes chose the block; the cells themselves confirm it.
  for (int r = block.top; r <= block.last; ++r)
    if (!std::equal(vram_row(r), vram_row(r) + vc, shadow_row(r + block.k))) return;

  int bottom = block.last + block.k;
  const std::uint32_t fill = exposed_fill(m, block.last + 1, bottom, vc, nullptr);
  emit_scroll(out, block.top, bottom, block.k, fill);
  for (int r = block.top; r <= block.last; ++r) std::copy_n(shadow_row(r + block.k), columns_, shadow_row(r));
  for (int r = block.last + 1; r <= bottom; ++r) {
    std::fill_n(shadow_row(r), columns_, fill);
    exposed_[static_cast<std::size_t>(r)] = 1;
  }
}

bool Renderer::step_over(std::string& out, const Cell* row, const std::uint32_t* shadow, int r, int c) {
  // A few cells the terminal already shows, in the attribute in force, cost less sent
  // again than a cursor move over them: "\x1b[12;40H" is eight bytes.
  constexpr int MOST = 6;
  if (row_ != r || col_ < 0 || col_ >= c || c - col_ > MOST) return false;
  scratch_.clear();
  for (int g = col_; g < c; ++g) {
    Cell cell = row[g];
    if (shadow[g] != cell || static_cast<int>(cell_attr(cell)) != attr_) return false;
    // Without UTF-8 only plain characters, so that the line-drawing set stays as it is.
    if (!caps_.utf8 && (acs_ != 0 || cp437_acs(cell_char(cell)) != 0)) return false;
    put_char(scratch_, cell_char(cell), cell_attr(cell));
  }
  std::size_t gap = scratch_.size();
  move_to(scratch_, r, c);
  if (scratch_.size() - gap <= gap) return false;  // the move is no longer: the cursor moves
  out.append(scratch_, 0, gap);
  return true;
}

std::uint32_t Renderer::clear_fill(const pc::Machine& m, int vr, int vc) const {
  // Only where the clear covers exactly the emulated screen (columns beyond it stay
  // plain) and where an attribute is a colour pair.
  if (!caps_.back_colour_erase || (caps_.colours < 8 && !caps_.truecolor) || vr != rows_ || vc != columns_)
    return UNKNOWN;
  std::array<int, 256> blanks{};
  const Cell* cells = m.cells();
  for (int r = 0; r < vr; ++r) {
    const Cell* row = cells + static_cast<std::size_t>(r) * m.columns();
    for (int c = 0; c < vc; ++c)
      if (cell_char(row[c]) == ' ') ++blanks[cell_attr(row[c])];
  }
  const auto most = std::max_element(blanks.begin(), blanks.end());
  if (*most == 0) return UNKNOWN;
  return make_cell(' ', static_cast<unsigned char>(most - blanks.begin()));
}

bool Renderer::erase_rest(const Cell* row, const std::uint32_t* shadow, int c, int vc, Cell cell) const {
  // Only where the erase ends with the emulated screen's row (columns beyond it stay
  // plain) and paints in the attribute's colours.
  if (!caps_.back_colour_erase || caps_.clear_to_end.empty() || vc != columns_ || cell_char(cell) != ' ' ||
      (caps_.colours < 8 && !caps_.truecolor))
    return false;
  std::size_t differ = 0;
  for (int k = c; k < vc; ++k) {
    if (row[k] != cell) return false;
    differ += shadow[k] != cell ? 1 : 0;
  }
  return differ > caps_.clear_to_end.size();
}

int Renderer::erase_run(const Cell* row, const std::uint32_t* shadow, int c, int last, Cell cell) const {
  if (!caps_.erase_chars || !erases_in_colour() || cell_char(cell) != ' ') return 0;
  int n = 0;
  while (c + n <= last && row[c + n] == cell) ++n;
  // The erase and the move past it cost about ten bytes.
  int differ = 0;
  for (int k = 0; k < n; ++k) differ += shadow[c + k] != cell ? 1 : 0;
  return differ > 10 ? n : 0;
}

void Renderer::start_repaint(int vr, std::uint32_t fill, std::string& out) {
  if (!started_) {
    if (caps_.auto_margins) out += caps_.wrap_off;
    out += caps_.enable_acs;
    send_modes(out);
    started_ = true;
    shape_ = CursorShape::UNKNOWN;
  }
  begin_drawing();
  set_acs(out, false);
  out += caps_.sgr0;
  attr_ = -1;
  if (fill != UNKNOWN) set_attr(out, cell_attr(static_cast<Cell>(fill)));
  out += caps_.clear;
  row_ = col_ = -1;
  std::fill(shadow_.begin(), shadow_.end(), fill);
  repaint_ = false;
  exposed_.assign(static_cast<std::size_t>(vr), 0);
}

void Renderer::draw_cells(pc::Machine& m, int vr, int vc, bool all, std::string& out) {
  const Cell* cells = m.cells();
  const auto& dirty = m.dirty();
  const pc::MouseDriver& mouse = m.mouse();
  const int pointer_row = mouse.shown() ? mouse.row() : -1, pointer_col = mouse.column();
  for (int r = 0; r < vr; ++r) {
    int a = 0, b = vc - 1;
    if (!all && exposed_[static_cast<std::size_t>(r)] == 0) {
      if (!dirty[static_cast<std::size_t>(r)].dirty()) continue;
      a = std::max(dirty[static_cast<std::size_t>(r)].first, 0);
      b = std::min(dirty[static_cast<std::size_t>(r)].last, vc - 1);
    }
    const Cell* row = cells + static_cast<std::size_t>(r) * m.columns();
    std::uint32_t* shadow = shadow_.data() + static_cast<std::size_t>(r) * columns_;
    // The mouse pointer is drawn over video memory, never stored in it.
    const int pointer = pointer_row == r ? pointer_col : -1;
    for (int c = a; c <= b; ++c) {
      Cell cell = c == pointer ? mouse.pointer(row[c]) : row[c];
      if (shadow[c] == cell) continue;
      if (skip_corner_ && r == rows_ - 1 && c == columns_ - 1) continue;
      // A cell at the terminal's cursor is written where the cursor stands, as typing
      // does; only a jump elsewhere hides the cursor first.
      if ((row_ != r || col_ != c) && !step_over(out, row, shadow, r, c)) {
        begin_drawing();
        move_to(out, r, c);
      }
      set_attr(out, cell_attr(cell));
      if (pointer < c && erase_rest(row, shadow, c, vc, cell)) {
        out += caps_.clear_to_end;  // the cursor stays where it is
        std::fill(shadow + c, shadow + columns_, cell);
        break;
      }
      if (const int n = pointer < c || pointer > b ? erase_run(row, shadow, c, b, cell) : 0; n > 0) {
        caps_.erase_chars(out, n);  // the cursor stays where it is
        std::fill(shadow + c, shadow + c + n, cell);
        c += n - 1;
        continue;
      }
      put_char(out, cell_char(cell), cell_attr(cell));
      shadow[c] = cell;
      // Past the last column terminals differ on where the cursor stands.
      if (++col_ >= columns_) row_ = col_ = -1;
    }
  }
  m.clear_dirty();
}

void Renderer::show_cursor(const pc::CursorState& cursor, int vr, int vc, std::string& out) {
  CursorShape want = cursor_shape(cursor);
  if (cursor.row < 0 || cursor.row >= vr || cursor.col < 0 || cursor.col >= vc) want = CursorShape::HIDDEN;
  if (want == CursorShape::HIDDEN) {
    if (shape_ != CursorShape::HIDDEN) {
      out += caps_.hide_cursor;
      shape_ = CursorShape::HIDDEN;
    }
    return;
  }
  if (row_ != cursor.row || col_ != cursor.col) move_to(out, cursor.row, cursor.col);
  if (shape_ != want) {
    // Showing may reset the shape on some terminals, so the shape follows it.
    out += caps_.show_cursor;
    out += want == CursorShape::INSERT ? caps_.cursor_insert : caps_.cursor_normal;
    shape_ = want;
  }
}

bool Renderer::frame(pc::Machine& m, std::string& out) {
  std::size_t start = out.size();
  jumps_ = false;
  int vr = std::min(m.rows(), rows_), vc = std::min(m.columns(), columns_);
  bool all = repaint_;
  if (repaint_) {
    start_repaint(vr, clear_fill(m, vr, vc), out);
  } else {
    if (started_) send_modes(out);  // a mode added since the terminal's modes were set
    scroll_moved_rows(m, vr, vc, out);
  }
  if (all || below_changed(m, vr, vc)) below_ = -1;  // the marks are gone after the frame
  draw_cells(m, vr, vc, all, out);
  // A cursor that jumps about in a small frame is not seen to: the terminal takes the
  // frame in one read. Only a large one hides it while it draws, from the start.
  constexpr std::size_t LARGE_FRAME = 1024;
  if (jumps_ && out.size() - start > LARGE_FRAME) {
    out.insert(start, caps_.hide_cursor);
    shape_ = CursorShape::HIDDEN;
  }
  show_cursor(m.cursor(), vr, vc, out);
  return out.size() != start;
}

bool Renderer::below_changed(const pc::Machine& m, int vr, int vc) const {
  if (below_ < 0 || below_rows_ != vr || below_columns_ != vc) return true;
  // Only a changed row at or below the last one in use can move it.
  const auto& dirty = m.dirty();
  for (int r = std::max(below_ - 1, 0); r < vr; ++r)
    if (dirty[static_cast<std::size_t>(r)].dirty()) return true;
  return false;
}

int Renderer::row_below_screen(const pc::Machine& m) const {
  const int vr = std::min(m.rows(), rows_), vc = std::min(m.columns(), columns_);
  if (!below_changed(m, vr, vc)) return below_;
  int last = -1;
  for (int r = vr - 1; r >= 0 && last < 0; --r) {
    for (int c = 0; c < vc; ++c) {
      const Cell cell = m.cell(r, c);
      const unsigned ch = cell_char(cell);
      if ((ch != ' ' && ch != 0 && ch != 0xFF) || (cell_attr(cell) & 0xF0) != 0) {
        last = r;
        break;
      }
    }
  }
  below_ = std::min(last + 1, rows_ - 1);
  below_rows_ = vr;
  below_columns_ = vc;
  return below_;
}

void Renderer::park_to(std::string& out, int row) {
  const int r = row_, c = col_;  // a move for later: what the terminal shows now stays known
  row_ = col_ = -1;                // from wherever the cursor will be then
  move_to(out, std::clamp(row, 0, rows_ - 1), 0);
  row_ = r;
  col_ = c;
}

void Renderer::leave_for_message(const pc::Machine& m, std::string& out) {
  const bool partial = region_top_ >= 0 && (region_top_ != 0 || region_bottom_ != rows_ - 1);
  if (keeps_region() && partial) {  // the message may scroll the whole screen
    out += caps_.scroll_region_reset;  // which homes the cursor
    row_ = col_ = -1;
  }
  region_top_ = region_bottom_ = -1;
  const int row = row_below_screen(m);
  if (row_ != row || col_ != 0) move_to(out, row, 0);
  set_acs(out, false);
  out += caps_.sgr0;
  attr_ = -1;
  if (caps_.auto_margins) out += caps_.wrap_on;
  for (std::size_t i = modes_sent_; i > 0; --i) out += caps_.modes[i - 1].off;
  modes_sent_ = 0;
  started_ = false;
  row_ = col_ = -1;
}

std::string Renderer::end_sequence() const {
  std::string s;
  for (auto mode = caps_.modes.rbegin(); mode != caps_.modes.rend(); ++mode) s += mode->off;
  s += caps_.acs_off + caps_.sgr0;
  // A scroll region kept between frames: the whole screen again, the cursor staying.
  if (keeps_region()) s += caps_.cursor_save + caps_.scroll_region_reset + caps_.cursor_restore;
  if (caps_.auto_margins) s += caps_.wrap_on;
  s += caps_.cursor_reset;
  s += caps_.show_cursor;
  return s;
}

}  // namespace casement::term
