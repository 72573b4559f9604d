// Interactive move and resize of a window, started by the drag key. It sits with key
// input because its loop reads keys with keyget (where the drag key comes in) and
// writes its help line as window text; the move itself is winmove's.
#include "casement/display.h"
#include "casement/keyboard.h"
#include "casement/keycodes.h"
#include "casement/keytable.h"
#include "casement/text.h"
#include "casement/windows.h"
#include "core/scoped.h"
#include "keyboard/drag_limits.h"
#include "windows/geometry.h"

namespace casement {

namespace {

constexpr const char* kMoveHelp =
    " Use Arrows to Move Window -- Press End to Change Size -- Return to Quit";
constexpr const char* kSizeHelp =
    " Use Arrows to Change Size -- Press End to Move Window -- Return to Quit";

}  // namespace

using detail::border_width;
using detail::valid_number;

int dragloop(std::int16_t* top, std::int16_t* left, std::int16_t* bottom, std::int16_t* right,
             int min_top, int min_left, int max_bottom, int max_right, std::uint16_t attr,
             int border, int buf_rows, int buf_cols, KeyCode end_key) {
  int help = winopendef(screen_state.rows - 1, 0, screen_state.rows - 1, 78, nullptr, WIN_SHOWN, 0, 0);
  if (help < 0) return -3;

  int t = *top, l = *left, bo = *bottom, r = *right;
  const keyboardimpl::DragLimits limits{min_top, min_left, max_bottom, max_right, border, buf_rows, buf_cols};
  framedraw(t, l, bo, r, attr);
  winsayin(help, 0, 3, kMoveHelp);

  bool sizing = false;
  for (;;) {
    KeyCode key = keyget();
    if (key == KEY_ENTER || key == end_key || key == keytable_state.key_escape) break;
    if (key == keycode::end) {
      sizing = !sizing;
      winsayin(help, 0, 3, sizing ? kSizeHelp : kMoveHelp);
      continue;
    }
    // The new corners of an accepted step; a step that would break a limit is ignored.
    int dr = 0, dc = 0;
    if (key == keycode::up) dr = -1;
    if (key == keycode::down) dr = 1;
    if (key == keycode::left) dc = -1;
    if (key == keycode::right) dc = 1;
    const keyboardimpl::Corners now{t, l, bo, r};
    const keyboardimpl::Corners next =
        sizing ? keyboardimpl::sized(now, dr, dc, limits) : keyboardimpl::moved(now, dr, dc, limits);
    const int nt = next.top, nl = next.left, nbo = next.bottom, nr = next.right;
    if (nt == t && nl == l && nbo == bo && nr == r) continue;
    frameflush(t, l, bo, r);
    t = nt, l = nl, bo = nbo, r = nr;
    framedraw(t, l, bo, r, attr);
  }

  frameflush(t, l, bo, r);
  winclose(help);
  *top = static_cast<std::int16_t>(t);
  *left = static_cast<std::int16_t>(l);
  *bottom = static_cast<std::int16_t>(bo);
  *right = static_cast<std::int16_t>(r);
  return 0;
}

int windrag(int number) {
  if (!valid_number(number)) return -1;
  const Window& w = window_state.table[number];
  // A closed window keeps its last flags, WIN_SHOWN among them: it is not shown.
  if ((w.flags & WIN_SHOWN) == 0 || (w.flags & WIN_OPEN) == 0) return -1;
  if (w.flags & WIN_FIXED) return -2;

  const coreimpl::BusyFlag busy(keyboard_state.drag_busy);
  const int before = window_state.current_window;
  std::int16_t t = w.top, l = w.left, bo = w.bottom, r = w.right;
  dragloop(&t, &l, &bo, &r, 0, 0, screen_state.rows - 1, screen_state.columns - 1, w.border_attr, border_width(w),
           w.buf_rows, w.buf_cols, keytable_state.key_drag_end);
  // Closing the help line makes the top of the stacking list current; the window that
  // was current before the drag becomes current again, so that a key read never
  // changes where the application's output goes.
  if (window_state.current_window != before && valid_number(before) && (window_state.table[before].flags & WIN_OPEN))
    winselect(before);
  winmove(number, t, l, bo, r);
  return 0;
}

}  // namespace casement
