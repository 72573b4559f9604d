// A layer with a screen image of its own and distinct patterns on the display and in
// the image, so a test can tell which cells the code under test copied or drew.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "sanitizer.h"

namespace casement::testing {

// Display pattern: lower-case letters by row in 0x07; image pattern: digits by
// column in 0x30.
inline Cell display_pattern(int r, int) { return make_cell(static_cast<unsigned char>('a' + r % 26), 0x07); }
inline Cell image_pattern(int r, int c) {
  return make_cell(static_cast<unsigned char>('0' + (r * 7 + c) % 10), 0x30);
}

class ImageTest : public LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    prepare();
  }
  // Screen state from the machine, an image and a backdrop of the screen's size,
  // the patterns on the display and in the image.
  void prepare() {
    scrdetect();
    window_state.screen_image = static_cast<Cell*>(memalloc(cells(), sizeof(Cell)));
    window_state.backdrop = static_cast<Cell*>(memalloc(cells(), sizeof(Cell)));
    for (int r = 0; r < screen_state.rows; ++r) {
      std::vector<Cell> row(static_cast<std::size_t>(screen_state.columns));
      for (int c = 0; c < screen_state.columns; ++c) {
        row[static_cast<std::size_t>(c)] = display_pattern(r, c);
        image(r, c) = image_pattern(r, c);
      }
      scrput(r, 0, row.data(), screen_state.columns);
    }
  }
  std::size_t cells() const { return static_cast<std::size_t>(screen_state.rows) * screen_state.columns; }
  Cell& image(int r, int c) {
    return window_state.screen_image[static_cast<std::size_t>(r) * screen_state.columns + c];
  }
  std::string image_text(int r, int from, int count) {
    std::string s;
    for (int c = from; c < from + count; ++c) s.push_back(static_cast<char>(cell_char(image(r, c))));
    return s;
  }
  // A window record built by hand, owning nothing.
  Window& make(int n, std::uint16_t flags, int t, int l, int b, int r, int buf_rows = 0, int buf_cols = 0) {
    Window& w = window_state.table[n];
    w = Window{};
    w.flags = flags;
    w.top = static_cast<std::int16_t>(t);
    w.left = static_cast<std::int16_t>(l);
    w.bottom = static_cast<std::int16_t>(b);
    w.right = static_cast<std::int16_t>(r);
    w.border_attr = 0x1F;
    w.title_attr = 0x1E;
    int bw = (flags & WIN_BORDER) ? 1 : 0;
    w.buf_rows = static_cast<std::int16_t>(std::max(buf_rows, b - t + 1 - 2 * bw));
    w.buf_cols = static_cast<std::int16_t>(std::max(buf_cols, r - l + 1 - 2 * bw));
    return w;
  }
  // Cells of the rectangle where the display differs from the image (a count).
  int differences(int t, int l, int b, int r) {
    int n = 0;
    for (int row = t; row <= b; ++row)
      for (int c = l; c <= r; ++c) n += m->cell(row, c) != image(row, c);
    return n;
  }
  // Cells outside the rectangle where the display lost its own pattern.
  int changed_outside(int t, int l, int b, int r) {
    int n = 0;
    for (int row = 0; row < screen_state.rows; ++row)
      for (int c = 0; c < screen_state.columns; ++c) {
        bool inside = row >= t && row <= b && c >= l && c <= r;
        if (!inside) n += m->cell(row, c) != display_pattern(row, c);
      }
    return n;
  }
};

}  // namespace casement::testing
