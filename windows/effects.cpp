// The opening and closing effects: how a window's rectangle travels between the
// screen image and the display.
#include "casement/core.h"
#include "casement/display.h"
#include "casement/pc.h"
#include "casement/windows.h"
#include "windows/geometry.h"
#include "windows/image_copy.h"

namespace casement {

namespace {

// One ring of the explosion, with the two columns just inside its left and right
// edges (the rings step two columns at a time). A ring that has become empty draws
// nothing, its two columns included: they can lie outside the window (one two
// columns wide, say), and every cell of the window they reach is copied by a ring
// further out.
void flush_ring(int t, int l, int b, int r) {
  if (b < t || r < l) return;
  frameflush(t, l, b, r);
  frameflush(t, l + 1, b, l + 1);
  frameflush(t, r - 1, b, r - 1);
}

int smaller(int a, int b) { return a < b ? a : b; }

struct Rect {
  std::int16_t top, left, bottom, right;
};

void explode(const Window& w) {
  const auto entries = static_cast<std::size_t>(2 * (screen_state.rows + 1));
  auto* rings = static_cast<Rect*>(memalloc(entries, sizeof(Rect)));
  if (rings == nullptr) {
    core_state.last_error = ERR_NO_MEMORY;
    return;
  }
  int t = w.top, l = w.left, b = w.bottom, r = w.right;
  if (b <= t || r <= l) {
    frameflush(t, l, b, r);
    memfree(rings);
    return;
  }
  int steps = smaller((r - l + 1) / 2, b - t + 1) / 2;
  const int pause = window_state.effect_delay - 200 * steps;
  if (steps < 2) steps = smaller(r - l + 1, b - t + 1);
  // Rings past the table would be empty anyway; never write beyond it.
  if (steps > static_cast<int>(entries) - 1) steps = static_cast<int>(entries) - 1;
  // Ring i lies i rows and 2i columns inside the outer corners. Each ring is worked
  // out from the corners rather than by stepping four counters: GCC 12 at -O2
  // vectorises the stepping form of this loop into wrong bottoms and rights.
  for (int i = 1; i <= steps; ++i) {
    rings[i].top = static_cast<std::int16_t>(t + i);
    rings[i].left = static_cast<std::int16_t>(l + 2 * i);
    rings[i].bottom = static_cast<std::int16_t>(b - i);
    rings[i].right = static_cast<std::int16_t>(r - 2 * i);
  }
  for (int i = steps; i >= 1; --i) {
    flush_ring(rings[i].top, rings[i].left, rings[i].bottom, rings[i].right);
    effectpause(pause);
  }
  frameflush(w.top, w.left, w.bottom, w.right);
  frameflush(w.top + 1, w.left + 1, w.bottom - 1, w.left + 1);
  frameflush(w.top + 1, w.right - 1, w.bottom - 1, w.right - 1);
  memfree(rings);
}

void implode(const Window& w) {
  int t = w.top, l = w.left, b = w.bottom, r = w.right;
  if (b <= t || r <= l) {
    frameflush(t, l, b, r);
    return;
  }
  const int steps = smaller((r - l + 1) / 2, b - t + 1) / 2;
  const int pause = window_state.effect_delay - 200 * steps;
  flush_ring(t, l, b, r);
  for (int i = 0; i < steps; ++i) {
    l += 2;
    r -= 2;
    effectpause(pause);
    b -= 1;
    t += 1;
    flush_ring(t, l, b, r);
  }
}

int corner_steps(const Window& w) { return smaller(detail::outer_cols(w) / 2, detail::outer_rows(w)); }

void grow(int number, const Window& w) {
  const int steps = corner_steps(w);
  const int pause = window_state.effect_delay - 200 * steps;
  for (int i = 1; i < steps; ++i) {
    framedraw(w.top, w.left, w.top + i, w.left + 2 * i, w.border_attr);
    effectpause(pause);
  }
  winflush(number);
}

void shrink(int number, const Window& w) {
  const int steps = corner_steps(w);
  const int pause = window_state.effect_delay - 200 * steps;
  for (int i = 1; i < steps; ++i) {
    framedraw(w.top, w.left, w.bottom - i, w.right - 2 * i, w.border_attr);
    effectpause(pause);
  }
  winflushup(number);
}

// The pause of the rolls: one unit less for every cell of the window.
int roll_pause(const Window& w) {
  return window_state.effect_delay / 2 - detail::outer_rows(w) * detail::outer_cols(w);
}

void roll_down(const Window& w) {
  const int height = detail::outer_rows(w);
  const int pause = roll_pause(w);
  for (int i = 0; i < height; ++i) {
    if (i > 0) scrscrolldown(w.top, w.left, w.top + i, w.right, 1, display_state.default_fill_attr);
    detail::image_row_to_display(w.bottom - i, w.top, w.left, w.right);
    effectpause(pause);
  }
}

void roll_up(const Window& w) {
  const int height = detail::outer_rows(w);
  const int pause = roll_pause(w);
  for (int i = 0; i < height; ++i) {
    if (i < height - 1) scrscrollup(w.top, w.left, w.bottom - i, w.right, 1, display_state.default_fill_attr);
    detail::image_to_display(w.bottom - i, w.left, w.right);
    effectpause(pause);
  }
}

int effect_of(const Window& w) { return (w.flags >> 13) & 3; }

}  // namespace

void showeffect(int number) {
  pc::settle();
  if (!detail::valid_number(number)) return;
  const Window& w = window_state.table[number];
  switch (effect_of(w)) {
    case 0:
      winflush(number);
      break;
    case 1:
      explode(w);
      break;
    case 2:
      grow(number, w);
      break;
    default:
      roll_down(w);
      break;
  }
}

void hideeffect(int number) {
  pc::settle();
  if (!detail::valid_number(number)) return;
  const Window& w = window_state.table[number];
  switch (effect_of(w)) {
    case 0:
      winflushup(number);
      break;
    case 1:
      implode(w);
      break;
    case 2:
      shrink(number, w);
      break;
    default:
      roll_up(w);
      break;
  }
}

}  // namespace casement
