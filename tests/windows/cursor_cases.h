// Cursors outside a buffer of 7 rows and 27 columns and where they come back inside:
// a column past the end moves on a row, a column below 0 moves back as many whole rows
// as it needs, a row outside counts round the buffer (floor modulo). The window tests
// check wincursor with them, the text tests where the next stored cell lands.
#pragma once

namespace casement::testing {

constexpr int CURSOR_CASE_ROWS = 7;
constexpr int CURSOR_CASE_COLS = 27;

struct CursorCase {
  int row, col;            // the cursor left outside (or inside) the buffer
  int want_row, want_col;  // where it comes back
};

inline constexpr CursorCase cursor_cases[] = {
    {5, -28, 3, 26},  // two rows back: -28 + 2 * 27 = 26
    {5, -27, 4, 0},   {5, -1, 4, 26},  {5, -2, 4, 25},   {5, -54, 3, 0},  {5, -55, 2, 26},
    {0, -28, 5, 26},  {1, -28, 6, 26}, {7, -28, 5, 26},  {5, 27, 6, 0},   {6, 27, 0, 0},
    {6, 80, 0, 26},   {-1, 3, 6, 3},   {-8, 3, 6, 3},    {3, 4, 3, 4},
};

}  // namespace casement::testing
