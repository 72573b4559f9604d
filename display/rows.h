// Rows of a Cell grid moved up, for the emulated BIOS scroll and for the window
// layer's screen image, which follows it.
#pragma once
#include <cstddef>
#include <cstring>

#include "casement/types.h"

namespace casement::pc {

// Moves rows top+lines..bottom of the rectangle top..bottom, left..right of a grid of
// Cells (stride Cells a row) to rows top..bottom-lines, a row at a time: what the BIOS
// scroll does to video memory, and what the layer does to its screen image to follow
// it. The rows below are left as they were. (One move of the whole span, with the
// cells beside the rectangle put back after it, measured twice as slow: an
// overlapping move of a few KiB goes byte by byte.)
inline void move_rows_up(Cell* grid, int stride, int top, int left, int bottom, int right, int lines) {
  const int width = right - left + 1, moved = bottom - top + 1 - lines;
  if (width <= 0 || moved <= 0 || lines <= 0) return;
  for (int r = top; r < top + moved; ++r) {
    std::memmove(grid + static_cast<std::ptrdiff_t>(r) * stride + left,
                 grid + static_cast<std::ptrdiff_t>(r + lines) * stride + left,
                 static_cast<std::size_t>(width) * sizeof(Cell));
  }
}

}  // namespace casement::pc
