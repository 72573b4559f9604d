// The converter's dialog window on an 80 x 25 emulated screen, and helpers that read
// its buffer and check the screen against a full recomposition.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "casement/upcase.h"
#include "fixture.h"

namespace casement::testing {

constexpr int DIALOG_ROWS = 20;
constexpr int DIALOG_COLS = 78;
constexpr unsigned DIALOG_TEXT = 0x1E;  // scheme 1 after installschemes: text and fill
constexpr unsigned DIALOG_FILL = 0x1E;
constexpr unsigned DIALOG_EDIT = 0x70;
constexpr unsigned DIALOG_FIELD = 0x1F;
constexpr unsigned DIALOG_REVERSE = 0x61;  // 0x1E with foreground and background exchanged

// What an echo leaves: the current window's buffer, the screen image, video memory, the
// window's cursor and view, the layer cursor, the hardware cursor with its shape and
// the last error.
struct EchoState {
  std::vector<Cell> buffer, image, video;
  int cur_row, cur_col, view_row, view_col, layer_row, layer_col, hw_row, hw_col, hw_start, hw_end;
  int error;
  bool operator==(const EchoState&) const = default;
};

class TextTest : public LayerTest {
 protected:
  int dialog = -1;

  void SetUp() override {
    LayerTest::SetUp();
    start();
  }
  // A started layer with the converter's schemes and its dialog window open.
  void start() {
    scrstart(0);
    installschemes();
    dialog = upcase_dialog();
    ASSERT_EQ(dialog, 1);
  }
  Window& win(int n = 1) { return window_state.table[n]; }
  Cell cell(int r, int c, int n = 1) {
    Window& w = win(n);
    return w.cells[static_cast<std::size_t>(r) * w.buf_cols + c];
  }
  std::string row_text(int r, int from = 0, int count = -1, int n = 1) {
    Window& w = win(n);
    if (count < 0) count = w.buf_cols - from;
    std::string s;
    for (int c = from; c < from + count; ++c) s.push_back(static_cast<char>(cell_char(cell(r, c, n))));
    return s;
  }
  // Writes a row of the dialog's buffer directly (setting up a test's starting text).
  void fill_row(int r, const std::string& s, unsigned attr = DIALOG_TEXT, int n = 1) {
    Window& w = win(n);
    for (int c = 0; c < w.buf_cols; ++c) {
      unsigned char ch = c < static_cast<int>(s.size()) ? static_cast<unsigned char>(s[c]) : ' ';
      w.cells[static_cast<std::size_t>(r) * w.buf_cols + c] = make_cell(ch, attr);
    }
  }
  std::vector<Cell> buffer(int n = 1) {
    Window& w = win(n);
    return {w.cells, w.cells + static_cast<std::size_t>(w.buf_rows) * w.buf_cols};
  }
  std::vector<Cell> image() {
    return {window_state.screen_image,
            window_state.screen_image + static_cast<std::size_t>(screen_state.rows) * screen_state.columns};
  }
  std::vector<Cell> video() {
    return {m->cells(), m->cells() + static_cast<std::size_t>(m->rows()) * m->columns()};
  }
  // Everything an echo leaves. Video memory is read first, through the machine as a
  // renderer reads it: that read must have settled whatever the layer owed, so that the
  // buffer and the screen image read straight from the records after it are settled too.
  EchoState echo_state() {
    std::vector<Cell> shown = video();
    EXPECT_FALSE(pc::owed_state.owed) << "video memory was read while changes were owed to it";
    const Window& w = window_state.table[window_state.current_window];
    return {buffer(window_state.current_window),
            image(),
            std::move(shown),
            w.cur_row,
            w.cur_col,
            w.view_row,
            w.view_col,
            display_state.cursor_row,
            display_state.cursor_col,
            m->cursor().row,
            m->cursor().col,
            m->cursor().start,
            m->cursor().end,
            core_state.last_error};
  }
  // The screen image must already be what a full recomposition paints, and the display
  // must show the screen image inside the window's rectangle.
  void expect_composed(int n = 1) {
    std::vector<Cell> before = image();
    composeall(0);
    EXPECT_EQ(before, image()) << "the screen image differs from a full recomposition";
    const Window& w = win(n);
    for (int r = w.top; r <= w.bottom; ++r)
      for (int c = w.left; c <= w.right; ++c)
        ASSERT_EQ(m->cell(r, c), window_state.screen_image[static_cast<std::size_t>(r) * screen_state.columns + c])
            << "display differs from the screen image at " << r << "," << c;
  }
  // Number of display cells written since the last clear_dirty.
  int dirty_cells() {
    int n = 0;
    for (const auto& d : m->dirty())
      if (d.dirty()) n += d.last - d.first + 1;
    return n;
  }
};

}  // namespace casement::testing
