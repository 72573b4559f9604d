// A started layer over a patterned screen, for the window tests.
#pragma once
#include "casement/upcase.h"
#include "tests/shared/compose_check.h"
#include "fixture.h"

namespace casement::testing {

class StackedWindowsTest : public LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    start();
  }
  // Patterns the display and starts the layer keeping it as the backdrop.
  void start() {
    paint_pattern();
    scrstart(1);
    window_state.effect_delay = 0;
  }
  // The converter's dialog window, over rows 0 to 21.
  static int open_dialog() { return upcase_dialog(); }
  // A plain shown window with a cursor, bordered or not, in the given scheme.
  static int open_box(int top, int left, int bottom, int right, unsigned extra = WIN_BORDER, int scheme = -1) {
    return winopen(top, left, bottom, right, nullptr, WIN_SHOWN | WIN_CURSOR | extra, 0, 0, scheme, ' ');
  }
  // Fills a window's buffer with a pattern of its own so its cells are told apart.
  static void mark(int number, unsigned char first = 'a') {
    Window& w = window_state.table[number];
    for (int r = 0; r < w.buf_rows; ++r)
      for (int c = 0; c < w.buf_cols; ++c)
        w.cells[r * w.buf_cols + c] = make_cell(static_cast<unsigned char>(first + (r + c) % 20), 0x10 + number);
  }
  static std::vector<int> stack() {
    return std::vector<int>(window_state.window_stack + 1, window_state.window_stack + 1 + window_state.stack_count);
  }
};

}  // namespace casement::testing
