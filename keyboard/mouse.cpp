// The mouse in the layer: the driver's event handler queues each event with a keystroke
// of its own in the BIOS keyboard buffer, so that keyget, blocked in its read, wakes for
// it; keyget hands each event to the running form or pick list, or to the windows: a
// press raises a window, its top border drags it, its bottom-right corner sizes it, and
// the wheel scrolls its view.
#include <algorithm>
#include <cstdint>

#include "casement/display.h"
#include "casement/keyboard.h"
#include "casement/keycodes.h"
#include "casement/pc.h"
#include "casement/windows.h"
#include "keyboard/drag_limits.h"
#include "keyboard/internal.h"
#include "windows/geometry.h"

namespace casement {

namespace {

constexpr std::uint16_t EVERY_EVENT = 0xFF;
constexpr int WHEEL_ROWS = 3;  // rows of a window's view that one step of the wheel scrolls

// Runs at the driver's call: the event into the queue and its keystroke into the
// keyboard buffer. A motion after a motion not yet taken replaces it; an event finds no
// room once the queue or the buffer is full, and is dropped.
void on_mouse_event(const Regs& regs) {
  MouseEvent e;
  e.condition = regs.ax;
  e.buttons = regs.bx & 0x07;
  const int steps = regs.bx >> 8;  // BH, signed
  e.wheel = steps >= 0x80 ? steps - 0x100 : steps;
  e.col = regs.cx / 8;
  e.row = regs.dx / 8;
  KeyboardState& k = keyboard_state;
  if (k.mouse_queue_count > 0 && e.condition == MOUSE_MOVED &&
      k.mouse_queue[k.mouse_queue_count - 1].condition == MOUSE_MOVED) {
    k.mouse_queue[k.mouse_queue_count - 1] = e;
    return;
  }
  if (k.mouse_queue_count < 0 || k.mouse_queue_count >= MOUSE_QUEUE_SIZE) return;
  Regs in, out;
  in.ax = 0x0500;
  in.cx = static_cast<std::uint16_t>((keycode::mouse & 0xFF) << 8);
  biosint(0x16, &in, &out);
  if ((out.ax & 0xFF) != 0) return;
  k.mouse_queue[k.mouse_queue_count++] = e;
}

bool on_top(int number) {
  return window_state.stack_count > 0 && window_state.window_stack[window_state.stack_count] == number;
}

// Raises a shown window over the others; the current window stays current.
void raise(int number) {
  if (on_top(number)) return;
  const Window& w = window_state.table[number];
  winerase(number);
  composeothers(number);
  if (w.flags & WIN_BORDER) winborder(number, -1);
  wincompose(number);
  stacktop(number);
  winflush(number);
}

// The hardware cursor back where the current window has it.
void cursor_back() {
  const int current = window_state.current_window;
  if (current > 0 && current <= MAX_WINDOWS && (window_state.table[current].flags & WIN_OPEN))
    wincursor(current);
}

// Moves (sizing false) or sizes window number while the left button stays down, from
// the press at row, col; every step within the drag key's limits.
void drag(int number, bool sizing, int row, int col) {
  const Window& w = window_state.table[number];
  const keyboardimpl::Corners start{w.top, w.left, w.bottom, w.right};
  const keyboardimpl::DragLimits limits{0, 0, screen_state.rows - 1, screen_state.columns - 1, detail::border_width(w),
                                        w.buf_rows, w.buf_cols};
  keyboardimpl::Corners at = start;
  for (;;) {
    const KeyCode key = keyboardimpl::take_key();
    if (key != keycode::mouse || keyboard_state.mouse_queue_count <= 0) {
      keypush(key);  // a key ends the drag and is read next
      break;
    }
    const MouseEvent e = keyboardimpl::next_mouse_event();
    const int dr = e.row - row, dc = e.col - col;
    const keyboardimpl::Corners to =
        sizing ? keyboardimpl::sized(start, dr, dc, limits) : keyboardimpl::moved(start, dr, dc, limits);
    if (!(to == at) && winmove(number, to.top, to.left, to.bottom, to.right) == 0) at = to;
    if ((e.condition & MOUSE_LEFT_UP) || (e.buttons & 1) == 0) break;
  }
}

// The view of a window scrolled by steps of the wheel, within its buffer.
bool scroll_view(int number, int steps) {
  Window& w = window_state.table[number];
  const int ih = detail::interior_rows(w);
  const int most = std::max(0, w.buf_rows - ih);
  const int view = std::clamp(w.view_row + steps * WHEEL_ROWS, 0, most);
  if (view == w.view_row) return false;
  w.view_row = static_cast<std::int16_t>(view);
  composeall(number);
  winflush(number);
  return true;
}

}  // namespace

namespace keyboardimpl {

MouseEvent next_mouse_event() {
  KeyboardState& k = keyboard_state;
  const MouseEvent e = k.mouse_queue[0];
  for (int i = 1; i < k.mouse_queue_count; ++i) k.mouse_queue[i - 1] = k.mouse_queue[i];
  --k.mouse_queue_count;
  return e;
}

KeyCode mouse_key(const MouseEvent& e) {
  if (keyboard_state.mouse_started == 1 && !pc::machine().mouse().shown()) {
    Regs in, out;
    in.ax = 0x0001;  // the pointer shows from the first event on
    biosint(0x33, &in, &out);
  }
  if (keyboard_state.mouse_hook != nullptr) {
    const KeyCode k = keyboard_state.mouse_hook(e);
    if (k != MOUSE_PASS) return k;
  }
  mousewindow(e, 1);
  return 0;
}

}  // namespace keyboardimpl

int mousestart() {
  Regs in, out;
  in.ax = 0x0000;
  biosint(0x33, &in, &out);
  if (out.ax != 0xFFFF) {
    keyboard_state.mouse_started = -1;
    return -1;
  }
  keyboard_state.mouse_queue_count = 0;
  const std::uint32_t handler = pc::farroutine(on_mouse_event);
  in.ax = 0x000C;
  in.cx = EVERY_EVENT;
  in.es = static_cast<std::uint16_t>(handler >> 16);
  in.dx = static_cast<std::uint16_t>(handler & 0xFFFF);
  biosint(0x33, &in, &out);
  keyboard_state.mouse_started = 1;
  return 0;
}

int mousewin(int row, int col) {
  for (int p = std::min<int>(window_state.stack_count, MAX_WINDOWS); p >= 1; --p) {
    const int number = window_state.window_stack[p];
    if (number < 1 || number > MAX_WINDOWS) continue;
    const Window& w = window_state.table[number];
    if ((w.flags & (WIN_OPEN | WIN_SHOWN)) != (WIN_OPEN | WIN_SHOWN)) continue;
    if (row >= w.top && row <= w.bottom && col >= w.left && col <= w.right) return number;
  }
  return 0;
}

int mousewindow(const MouseEvent& e, int select) {
  if (window_state.open_count == 0) return 0;
  const int number = mousewin(e.row, e.col);
  if (number == 0) return 0;
  if (e.condition & MOUSE_WHEEL) {
    scroll_view(number, e.wheel);
    return number;
  }
  if ((e.condition & MOUSE_LEFT_DOWN) == 0) return 0;
  if (select != 0 && number != window_state.current_window) {
    winselect(number);
  } else {
    raise(number);
  }
  const Window& w = window_state.table[number];
  if ((w.flags & WIN_FIXED) == 0) {
    const bool corner = e.row == w.bottom && e.col == w.right;
    if (corner || ((w.flags & WIN_BORDER) && e.row == w.top)) drag(number, corner, e.row, e.col);
  }
  cursor_back();
  return number;
}

}  // namespace casement
