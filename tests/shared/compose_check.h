// The painting order, checked from scratch: what the display must show is the
// backdrop, then every shown window of the stacking list, bottom first, each with
// its border (when it has one) and the visible part of its buffer. The expected
// screen is built here without the layer's composition code; only the border and
// title cells come from winborder, drawn into a scratch image, since the frame's
// drawing is not what this check is about.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "casement/casement.h"

namespace casement::testing {

inline std::vector<Cell> expected_screen() {
  const int rows = screen_state.rows, cols = screen_state.columns;
  const std::size_t cells = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
  std::vector<Cell> out(window_state.backdrop, window_state.backdrop + cells);
  for (int p = 1; p <= window_state.stack_count; ++p) {
    const int n = window_state.window_stack[p];
    const Window& w = window_state.table[n];
    if (!(w.flags & WIN_SHOWN)) continue;
    const int b = (w.flags & WIN_BORDER) ? 1 : 0;
    if (b) {
      // winborder paints into the screen image; point it at the expected screen.
      Cell* image = window_state.screen_image;
      window_state.screen_image = out.data();
      winborder(n, -1);
      window_state.screen_image = image;
    }
    const int ih = w.bottom - w.top + 1 - 2 * b, iw = w.right - w.left + 1 - 2 * b;
    int vr = w.view_row, vc = w.view_col;
    if (vc + iw > w.buf_cols) vc = w.buf_cols - iw;
    if (vr + ih > w.buf_rows) vr = w.buf_rows - ih;
    vr = std::max(vr, 0);
    vc = std::max(vc, 0);
    for (int i = 0; i < ih && vr + i < w.buf_rows; ++i)
      for (int j = 0; j < iw && vc + j < w.buf_cols; ++j) {
        const int r = w.top + b + i, c = w.left + b + j;
        if (r < rows && c < cols)
          out[static_cast<std::size_t>(r) * cols + c] = w.cells[static_cast<std::size_t>(vr + i) * w.buf_cols + vc + j];
      }
  }
  return out;
}

namespace detail {
inline ::testing::AssertionResult cells_match(const char* what, const Cell* actual, int top, int left, int bottom,
                                              int right) {
  const std::vector<Cell> want = expected_screen();
  const int cols = screen_state.columns;
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min<int>(bottom, screen_state.rows - 1);
  right = std::min<int>(right, cols - 1);
  int wrong = 0;
  std::ostringstream first;
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) {
      const std::size_t i = static_cast<std::size_t>(r) * cols + c;
      if (actual[i] == want[i]) continue;
      if (wrong++ == 0)
        first << " first at row " << r << " column " << c << ": 0x" << std::hex << actual[i] << " where 0x"
              << want[i] << " belongs" << std::dec;
    }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << what << ": " << wrong << " cells differ from the painting order;"
                                       << first.str();
}
}  // namespace detail

// Video memory against the painting order over a rectangle (default: the screen).
inline ::testing::AssertionResult display_matches(int top = 0, int left = 0, int bottom = 1 << 14,
                                                  int right = 1 << 14) {
  return detail::cells_match("display", pc::machine().cells(), top, left, bottom, right);
}

// The screen image against the painting order over a rectangle (default: the screen).
inline ::testing::AssertionResult image_matches(int top = 0, int left = 0, int bottom = 1 << 14,
                                                int right = 1 << 14) {
  return detail::cells_match("screen image", window_state.screen_image, top, left, bottom, right);
}

// A window's outer rectangle, for the calls above.
inline ::testing::AssertionResult display_matches_window(int number) {
  const Window& w = window_state.table[number];
  return display_matches(w.top, w.left, w.bottom, w.right);
}

// Fills the display with a pattern in which neighbouring cells differ, so that a
// backdrop that is lost or shifted shows.
inline void paint_pattern() {
  pc::Machine& m = pc::machine();
  std::vector<Cell> row(static_cast<std::size_t>(m.columns()));
  for (int r = 0; r < m.rows(); ++r) {
    for (int c = 0; c < m.columns(); ++c)
      row[c] = make_cell(static_cast<unsigned char>('A' + (r * 7 + c) % 26), 0x01 + (r + c) % 0x7F);
    farpoke(screen_state.video_segment, static_cast<std::uint32_t>(r) * m.columns() * 2, row.data(), row.size() * 2);
  }
}

}  // namespace casement::testing
