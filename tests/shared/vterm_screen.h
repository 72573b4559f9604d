// A terminal emulator that is not the project's own (libvterm), for checking terminal
// output independently of the renderer's model of a terminal: bytes go in, cells (a
// character, colours as RGB, the attributes that show) come out, and two screens, or a
// screen and the Cells of video memory, are compared cell by cell.
#pragma once
#include <vterm.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace casement::shared {

class VtermScreen {
 public:
  struct Cell {
    char32_t ch = ' ';
    std::uint32_t fg = 0, bg = 0;  // 0xRRGGBB
    bool bold = false, blink = false, reverse = false, underline = false;
  };

  VtermScreen(int rows, int columns) : rows_(rows), columns_(columns), vt_(vterm_new(rows, columns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
    vterm_output_set_callback(vt_, &VtermScreen::replied, this);
    callbacks_.settermprop = &VtermScreen::property;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
  }
  ~VtermScreen() { vterm_free(vt_); }
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  void feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  // The cursor's place and whether it shows.
  int cursor_row() const { return cursor().row; }
  int cursor_col() const { return cursor().col; }
  bool cursor_visible() const { return cursor_visible_; }
  // What the terminal answers (device attributes and the like) goes here.
  void on_reply(std::function<void(std::string_view)> reply) { reply_ = std::move(reply); }

  Cell at(int row, int col) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
    Cell out;
    out.ch = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
    out.fg = rgb(c.fg);
    out.bg = rgb(c.bg);
    out.bold = c.attrs.bold != 0;
    out.blink = c.attrs.blink != 0;
    out.reverse = c.attrs.reverse != 0;
    out.underline = c.attrs.underline != 0;
    return out;
  }
  // The colour the terminal shows for ANSI colour number index (0-15).
  std::uint32_t palette(int index) const {
    VTermColor c;
    vterm_state_get_palette_color(vterm_obtain_state(vt_), index, &c);
    return rgb(c);
  }

  // Where two cells look different: the characters, the background, the attributes
  // that show and, unless the cell is blank, the foreground; "" when they look alike.
  static std::string differ(const Cell& a, const Cell& b) {
    const bool blank = (a.ch == U' ' || a.ch == 0xA0) && !a.underline && !a.reverse;
    if (a.ch != b.ch) return "the character U+" + hex(a.ch) + " against U+" + hex(b.ch);
    if (a.bg != b.bg) return "the background " + hex(a.bg) + " against " + hex(b.bg);
    if (a.reverse != b.reverse || a.underline != b.underline) return "reverse or underline";
    if (!blank && (a.fg != b.fg || a.bold != b.bold || a.blink != b.blink))
      return "the foreground " + hex(a.fg) + (a.bold ? " bold" : "") + (a.blink ? " blinking" : "") + " against " +
             hex(b.fg) + (b.bold ? " bold" : "") + (b.blink ? " blinking" : "");
    return "";
  }
  // Every cell, row by row: what the screen shows now.
  std::vector<Cell> cells() const {
    std::vector<Cell> all;
    for (int r = 0; r < rows_; ++r)
      for (int c = 0; c < columns_; ++c) all.push_back(at(r, c));
    return all;
  }
  // The first cell where two screens of columns a row look different, or "" when none does.
  static std::string mismatch(const std::vector<Cell>& a, const std::vector<Cell>& b, int columns) {
    if (a.size() != b.size()) return "screens of different sizes";
    for (std::size_t i = 0; i < a.size(); ++i)
      if (std::string d = differ(a[i], b[i]); !d.empty())
        return "row " + std::to_string(i / columns) + " column " + std::to_string(i % columns) + ": " + d;
    return "";
  }
  // The screen's text, a line a row (the characters below U+0080 only, others as '?').
  static std::string text(const std::vector<Cell>& cells, int columns) {
    std::string s;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      s += cells[i].ch < 0x80 ? static_cast<char>(cells[i].ch) : '?';
      if ((i + 1) % columns == 0) s += '\n';
    }
    return s;
  }

 private:
  VTermPos cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }
  static int property(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<VtermScreen*>(user)->cursor_visible_ = value->boolean != 0;
    return 1;
  }
  std::uint32_t rgb(VTermColor c) const {
    vterm_screen_convert_color_to_rgb(screen_, &c);
    return (static_cast<std::uint32_t>(c.rgb.red) << 16) | (static_cast<std::uint32_t>(c.rgb.green) << 8) |
           c.rgb.blue;
  }
  static std::string hex(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06X", static_cast<unsigned>(v));
    return buf;
  }
  static void replied(const char* s, std::size_t len, void* user) {
    auto* self = static_cast<VtermScreen*>(user);
    if (self->reply_) self->reply_(std::string_view(s, len));
  }

  int rows_, columns_;
  VTerm* vt_;
  VTermScreen* screen_ = nullptr;
  std::function<void(std::string_view)> reply_;
  VTermScreenCallbacks callbacks_{};
  bool cursor_visible_ = true;
};

}  // namespace casement::shared
