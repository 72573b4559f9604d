// The limits of an interactive move or resize, shared by the drag key's loop and the
// mouse, so that both stop at the same place.
#pragma once
#include <algorithm>

namespace casement::keyboardimpl {

struct Corners {
  int top, left, bottom, right;
  bool operator==(const Corners&) const = default;
};

struct DragLimits {
  int min_top, min_left, max_bottom, max_right;
  int border;              // the border's width, 0 or 1
  int buf_rows, buf_cols;  // the interior is never larger than the buffer
};

// v moved by step towards the limits [low, high], never further past a limit it is
// already beyond.
inline int step_within(int v, int step, int low, int high) {
  if (step > 0) return std::max(v, std::min(v + step, high));
  if (step < 0) return std::min(v, std::max(v + step, low));
  return v;
}

// The whole rectangle moved by rows and cols, as far as the screen lets it go.
inline Corners moved(const Corners& c, int rows, int cols, const DragLimits& l) {
  const int top = step_within(c.top, rows, l.min_top, l.max_bottom - (c.bottom - c.top));
  const int left = step_within(c.left, cols, l.min_left, l.max_right - (c.right - c.left));
  return {top, left, c.bottom + (top - c.top), c.right + (left - c.left)};
}

// The bottom and right edges moved by rows and cols: at least 1 + 2 * border in each
// direction, never an interior larger than the buffer, never past the screen.
inline Corners sized(const Corners& c, int rows, int cols, const DragLimits& l) {
  const int b2 = 2 * l.border;
  const int bottom = step_within(c.bottom, rows, c.top + b2, std::min(c.top + b2 + l.buf_rows - 1, l.max_bottom));
  const int right = step_within(c.right, cols, c.left + b2, std::min(c.left + b2 + l.buf_cols - 1, l.max_right));
  return {c.top, c.left, bottom, right};
}

}  // namespace casement::keyboardimpl
