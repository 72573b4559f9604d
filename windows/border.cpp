// Borders, titles and scroll markers in the screen image; outlines on the display.
#include <time.h>

#include <cerrno>
#include <cstring>

#include "casement/core.h"
#include "casement/display.h"
#include "casement/pc.h"
#include "casement/windows.h"
#include "windows/geometry.h"
#include "windows/image_copy.h"

namespace casement {

const BoxSet box_sets[3] = {
    // double
    {0xBA, 0xCD, 0xC9, 0xBB, 0xC8, 0xBC, 0xCC, 0xB9, 0xCA, 0xCB, 0xCE},
    // single
    {0xB3, 0xC4, 0xDA, 0xBF, 0xC0, 0xD9, 0xC3, 0xB4, 0xC1, 0xC2, 0xC5},
    // single vertical, double horizontal
    {0xB3, 0xCD, 0xD5, 0xB8, 0xD4, 0xBE, 0xC6, 0xB5, 0xCF, 0xD1, 0xD8},
};

namespace {

const BoxSet& box_set(int style) {
  // Style 3 (and anything else without a set) draws double lines.
  return (style == 1 || style == 2) ? box_sets[style] : box_sets[0];
}

// One cell into the screen image; positions off the screen are skipped.
void put_image(int row, int col, unsigned char ch, unsigned attr) {
  if (window_state.screen_image == nullptr) return;  // not started: no image to draw in
  if (row < 0 || row >= screen_state.rows || col < 0 || col >= screen_state.columns) return;
  window_state.screen_image[static_cast<long>(row) * screen_state.columns + col] = make_cell(ch, attr);
}

// Where the view stands in a buffer, as an offset along an interior of `inner` cells.
int marker(int inner, int buffer, int view) {
  int range = buffer - inner;
  if (range <= 0) return 0;
  int pct = 100 * view / range;
  int pos = pct * inner / 100;
  if (pos == 0) pos = 1;
  if (pos == 1 && view != 0) {
    pos = 2;
  } else if (pos == inner && view != range) {
    pos = inner - 1;
  }
  return pos;
}

}  // namespace

int markerrow(int number) {
  pc::settle();
  if (!detail::valid_number(number)) return 0;
  const Window& w = window_state.table[number];
  return marker(detail::interior_rows(w), w.buf_rows, w.view_row);
}

int markercol(int number) {
  pc::settle();
  if (!detail::valid_number(number)) return 0;
  const Window& w = window_state.table[number];
  return marker(detail::interior_cols(w), w.buf_cols, w.view_col);
}

void winborder(int number, int style) {
  pc::settle();
  if (!detail::valid_number(number)) return;
  const Window& w = window_state.table[number];
  if (style == -1) style = (w.flags >> 5) & 3;
  const BoxSet& set = box_set(style);
  const int mr = w.top + markerrow(number);
  const int mc = w.left + markercol(number);
  const bool markers = (w.flags & WIN_MARKERS) != 0;
  const unsigned attr = w.border_attr;
  auto glyph = [&](int entry) { return static_cast<unsigned char>(set[entry] & 0xFF); };

  put_image(w.top, w.left, glyph(BOX_TOP_LEFT), attr);
  put_image(w.top, w.right, glyph(BOX_TOP_RIGHT), attr);
  put_image(w.bottom, w.left, glyph(BOX_BOTTOM_LEFT), attr);
  put_image(w.bottom, w.right, glyph(BOX_BOTTOM_RIGHT), attr);
  for (int c = w.left + 1; c <= w.right - 1; ++c) {
    put_image(w.top, c, glyph(BOX_HORIZONTAL), attr);
    put_image(w.bottom, c, glyph(markers && c == mc ? BOX_CROSSING : BOX_HORIZONTAL), attr);
  }
  for (int r = w.top + 1; r <= w.bottom - 1; ++r) {
    put_image(r, w.left, glyph(markers && r == mr ? BOX_CROSSING : BOX_VERTICAL), attr);
    put_image(r, w.right, glyph(BOX_VERTICAL), attr);
  }

  if (w.title == nullptr || w.title[0] == '\0') return;
  const int avail = w.right - w.left - 1;
  const int length = static_cast<int>(std::strlen(w.title));
  const int len = length < avail ? length : avail;
  const int start = w.left + 1 + (avail - len) / 2;
  for (int i = 0; i < len; ++i) {
    put_image(w.top, start + i, static_cast<unsigned char>(w.title[i]), w.title_attr);
  }
}

int frameflush(int top, int left, int bottom, int right) {
  pc::settle();
  if (top < 0 || bottom < top || left < 0 || right < left) return -1;
  detail::image_to_display(top, left, right);
  for (int r = top + 1; r <= bottom - 1 && r < screen_state.rows; ++r) {
    detail::image_to_display(r, left, left);
    detail::image_to_display(r, right, right);
  }
  if (bottom != top) detail::image_to_display(bottom, left, right);
  return 0;
}

void framedraw(int top, int left, int bottom, int right, int attribute) {
  pc::settle();
  const auto columns = static_cast<std::size_t>(screen_state.columns > 0 ? screen_state.columns : 1);
  auto* upper = static_cast<Cell*>(memalloc(columns, sizeof(Cell)));
  auto* lower = static_cast<Cell*>(memalloc(columns, sizeof(Cell)));
  if (upper == nullptr || lower == nullptr) termerror("Zem OUT OF SYSTEM MEMORY!");

  const BoxSet& set = box_sets[1];
  const unsigned attr = static_cast<unsigned>(attribute) & 0xFF;
  auto cell = [&](int entry) { return make_cell(static_cast<unsigned char>(set[entry] & 0xFF), attr); };

  // The rows are laid out by screen column, so a box that reaches past an edge of
  // the screen is cut there rather than written beyond it.
  const int first = left < 0 ? 0 : left;
  const int last = right > screen_state.columns - 1 ? screen_state.columns - 1 : right;
  for (int c = first; c <= last; ++c) {
    // The right corner is written last: a box one column wide shows it.
    if (c == right) {
      upper[c] = cell(BOX_TOP_RIGHT);
      lower[c] = cell(BOX_BOTTOM_RIGHT);
    } else if (c == left) {
      upper[c] = cell(BOX_TOP_LEFT);
      lower[c] = cell(BOX_BOTTOM_LEFT);
    } else {
      upper[c] = cell(BOX_HORIZONTAL);
      lower[c] = cell(BOX_HORIZONTAL);
    }
  }
  if (first <= last) {
    if (top >= 0 && top < screen_state.rows) scrput(top, first, upper + first, last - first + 1);
    if (bottom >= 0 && bottom < screen_state.rows) scrput(bottom, first, lower + first, last - first + 1);
  }
  const Cell vertical = cell(BOX_VERTICAL);
  for (int r = top + 1; r <= bottom - 1; ++r) {
    if (r < 0 || r >= screen_state.rows) continue;
    if (left >= 0 && left < screen_state.columns) scrput(r, left, &vertical, 1);
    if (right >= 0 && right < screen_state.columns) scrput(r, right, &vertical, 1);
  }
  memfree(upper);
  memfree(lower);
}

void effectpause(int count) {
  pc::settle();
  if (count <= 1) return;
  // The pause only means something if the person at the terminal sees each step.
  displaysync();
  // nanosleep, resumed after a signal, as std::this_thread::sleep_for does; called
  // directly because <thread> and <chrono> would be most of this file's compile time.
  const long microseconds = 10L * count;
  timespec rest{static_cast<time_t>(microseconds / 1000000), (microseconds % 1000000) * 1000};
  while (nanosleep(&rest, &rest) == -1 && errno == EINTR) {
  }
}

void winflushup(int number) {
  pc::settle();
  if (!detail::valid_number(number) || window_state.refresh_suspended != 0) return;
  const Window& w = window_state.table[number];
  for (int r = w.bottom; r >= w.top; --r) detail::image_to_display(r, w.left, w.right);
}

namespace {
void bios_scroll(std::uint16_t function, int top, int left, int bottom, int right, int lines,
                 int attribute) {
  Regs in, out;
  auto byte = [](int v) { return static_cast<std::uint16_t>(v & 0xFF); };
  in.ax = static_cast<std::uint16_t>((function << 8) | byte(lines));
  in.bx = static_cast<std::uint16_t>(byte(attribute) << 8);
  in.cx = static_cast<std::uint16_t>((byte(top) << 8) | byte(left));
  in.dx = static_cast<std::uint16_t>((byte(bottom) << 8) | byte(right));
  biosint(0x10, &in, &out);
}
}  // namespace

void scrscrollup(int top, int left, int bottom, int right, int lines, int attribute) {
  pc::settle();
  bios_scroll(0x06, top, left, bottom, right, lines, attribute);
}

void scrscrolldown(int top, int left, int bottom, int right, int lines, int attribute) {
  pc::settle();
  bios_scroll(0x07, top, left, bottom, right, lines, attribute);
}

}  // namespace casement
