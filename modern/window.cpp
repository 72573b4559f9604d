// Window handles: opening, writing, moving and closing one window of the session.
#include <algorithm>
#include <string>

#include "casement/core.h"
#include "casement/display.h"
#include "casement/forms.h"
#include "casement/text.h"
#include "casement/windows.h"
#include "modern/internal.h"

namespace casement::modern {

namespace {

// Cells the border takes on one side; a caller working out the inner size subtracts it twice.
int border_width(const casement::Window& w) { return (w.flags & WIN_BORDER) ? 1 : 0; }

}  // namespace

// Takes over a window that is already open. The buffer address is kept to recognise the window
// later, not to write through.
Window::Window(std::shared_ptr<detail::SessionCore> core, int number, const Cell* cells)
    : core_(std::move(core)), number_(number), cells_(cells) {}

// Turns the options into the layer's corners and flag bits. The returned handle owns the window
// and closes it when destroyed.
Result<Window> Window::open(Session& session, const WindowOptions& o) {
  if (!session.running()) return make_error(errc::no_session);
  // A height or width of 0 passes, since it means reaching to the screen's edge, and so does
  // scheme -1.
  if (o.scheme < -1 || o.scheme > 9 || o.height < 0 || o.width < 0 || o.buffer_rows < 0 || o.buffer_cols < 0)
    return make_error(errc::bad_argument);
  // Corners are inclusive: top 2 with height 5 gives bottom 6.
  const int bottom = o.height == 0 ? screen_state.rows - 1 : o.top + o.height - 1;
  const int right = o.width == 0 ? screen_state.columns - 1 : o.left + o.width - 1;
  // Keeps the low 16 bits, so a negative value cannot spread its sign into the higher ones.
  unsigned flags = static_cast<std::uint16_t>(o.flags);
  // The border style is stored from bit 5, counted from 0, hence the minus 1: a border value of 2
  // adds 0x20. Border::none must skip this, or the subtraction would wrap around.
  if (o.border != Border::none) flags |= WIN_BORDER | (static_cast<unsigned>(o.border) - 1u) << 5;
  flags |= static_cast<unsigned>(o.effect) << 13;
  // A named copy gives the title a terminator and keeps it in place for the whole of the winopen
  // call.
  const std::string title(o.title);
  core_state.last_error = 0;
  // The fill goes through unsigned char so that a character above 0x7F does not arrive as a
  // negative number.
  const int n = winopen(o.top, o.left, bottom, right, title.empty() ? nullptr : title.c_str(), flags, o.buffer_rows,
                        o.buffer_cols, o.scheme, static_cast<unsigned char>(o.fill));
  // Window numbers start at 1, so anything lower is a failure.
  if (n < 1) return detail::layer_error(errc::bad_place);
  return Window(session.core_, n, window_state.table[n].cells);
}

// The source is left with number 0, so its destructor finds no live window and does not close the
// one handed over.
Window::Window(Window&& other) noexcept
    : core_(std::move(other.core_)), number_(std::exchange(other.number_, 0)),
      cells_(std::exchange(other.cells_, nullptr)) {}

// The window held so far is closed before the other is taken over. Without the self check,
// assigning a handle to itself would close its own window.
Window& Window::operator=(Window&& other) noexcept {
  if (this != &other) {
    (void)close();
    core_ = std::move(other.core_);
    number_ = std::exchange(other.number_, 0);
    cells_ = std::exchange(other.cells_, nullptr);
  }
  return *this;
}

// A window that is already gone just makes close() return an error, which is dropped here.
Window::~Window() { (void)close(); }

// The session and the range are checked before the table is read, as the number serves as its
// index. Once the session has ended, the handles sharing its core get 0 here.
int detail::live_window(const SessionCore* core, int number, const Cell* cells) noexcept {
  if (core == nullptr || !core->alive || number < 1 || number > MAX_WINDOWS) return 0;
  const casement::Window& w = window_state.table[number];
  // Numbers can be used again, so an open window under this number counts only if its buffer is
  // the one the handle was opened with.
  return (w.flags & WIN_OPEN) && w.cells == cells ? number : 0;
}

int detail::WindowToken::live() const noexcept { return live_window(core.get(), number, cells); }

int Window::live() const noexcept { return detail::live_window(core_.get(), number_, cells_); }

// The token shares the session core but does not own the window: dropping a token closes nothing.
detail::WindowToken Window::token() const { return detail::WindowToken{core_, number_, cells_}; }

bool Window::is_open() const noexcept { return live() != 0; }
int Window::number() const noexcept { return live(); }

// The number is looked up before the members are cleared, because live() needs them. The handle
// ends up empty either way, so a second close() gives window_gone.
Result<void> Window::close() {
  const int n = live();
  number_ = 0;
  cells_ = nullptr;
  core_.reset();
  if (n == 0) return make_error(errc::window_gone);
  winclose(n);
  return {};
}

Result<void> Window::print(std::string_view text) {
  const int n = live();
  if (n == 0) return make_error(errc::window_gone);
  // winputs takes no window number and writes to the current window, so this one is selected first
  // and stays selected afterwards.
  if (window_state.current_window != n) winselect(n);
  winputs(std::string(text).c_str());
  return {};
}

// Writes without selecting the window. The position counts from 0 in the window's buffer, not in
// the visible part, so with 25 buffer rows, row 24 is the last one accepted.
Result<void> Window::say(int row, int col, std::string_view text) {
  const int n = live();
  if (n == 0) return make_error(errc::window_gone);
  const casement::Window& w = window_state.table[n];
  if (row < 0 || col < 0 || row >= w.buf_rows || col >= w.buf_cols) return make_error(errc::bad_place);
  winsayin(n, row, col, std::string(text).c_str());
  return {};
}

Result<void> Window::say(int row, int col, std::string_view text, Attribute attr) {
  const int n = live();
  if (n == 0) return make_error(errc::window_gone);
  const casement::Window& w = window_state.table[n];
  if (row < 0 || col < 0 || row >= w.buf_rows || col >= w.buf_cols) return make_error(errc::bad_place);
  winsayinattr(n, row, col, std::string(text).c_str(), attr);
  return {};
}

// Unlike say(), this makes the window current, because winsaynum takes no window number. An empty
// picture is passed as null.
Result<void> Window::say_number(int row, int col, double value, std::string_view picture) {
  const int n = live();
  if (n == 0) return make_error(errc::window_gone);
  const casement::Window& w = window_state.table[n];
  if (row < 0 || col < 0 || row >= w.buf_rows || col >= w.buf_cols) return make_error(errc::bad_place);
  if (window_state.current_window != n) winselect(n);
  const std::string mask(picture);
  if (winsaynum(row, col, &value, mask.empty() ? nullptr : mask.c_str(), FLD_DOUBLE) != 0)
    return make_error(errc::bad_argument);
  return {};
}

Result<void> Window::clear() {
  const int n = live();
  if (n == 0) return make_error(errc::window_gone);
  winclear(n, -1);
  return {};
}

// Moves the top left corner and keeps the size: a window on rows 2 to 6 moved to row 10 gets
// bottom 10 + 4 = 14.
Result<void> Window::move_to(int top, int left) {
  const int n = live();
  if (n == 0) return make_error(errc::window_gone);
  const casement::Window& w = window_state.table[n];
  const int r = winmove(n, top, left, top + (w.bottom - w.top), left + (w.right - w.left));
  if (r == -1) return make_error(errc::not_shown);
  if (r != 0) return make_error(errc::bad_place);
  return {};
}

// The top left corner stays put. The size is the outer one, border included: height 5 at top 2
// ends on row 6.
Result<void> Window::resize(int height, int width) {
  const int n = live();
  if (n == 0) return make_error(errc::window_gone);
  if (height < 1 || width < 1) return make_error(errc::bad_place);
  const casement::Window& w = window_state.table[n];
  const int r = winmove(n, w.top, w.left, w.top + height - 1, w.left + width - 1);
  if (r == -1) return make_error(errc::not_shown);
  if (r != 0) return make_error(errc::bad_place);
  return {};
}

Result<Position> Window::place() const {
  const int n = live();
  if (n == 0) return make_error(errc::window_gone);
  const casement::Window& w = window_state.table[n];
  return Position{w.top, w.left};
}

Result<Size> Window::size() const {
  const int n = live();
  if (n == 0) return make_error(errc::window_gone);
  return Size{winrows(n), wincols(n)};
}

Result<void> Window::select() {
  const int n = live();
  if (n == 0) return make_error(errc::window_gone);
  winselect(n);
  return {};
}

Result<void> Window::hide() {
  const int n = live();
  if (n == 0) return make_error(errc::window_gone);
  winhide(n);
  return {};
}

Result<void> Window::show() {
  const int n = live();
  if (n == 0) return make_error(errc::window_gone);
  if (winshow(n) != 0) return make_error(errc::bad_place);
  return {};
}

// Scrolls the buffer under the window. A position out of range is not an error; it is pulled back
// to the nearest one that fits.
Result<void> Window::scroll_view(int row, int col) {
  const int n = live();
  if (n == 0) return make_error(errc::window_gone);
  casement::Window& w = window_state.table[n];
  const int b = border_width(w);
  // Visible cells inside the border: rows 2 to 11 with a border leave 10 - 2 = 8.
  const int rows = w.bottom - w.top + 1 - 2 * b, cols = w.right - w.left + 1 - 2 * b;
  // With 25 buffer rows and 8 visible, the view starts at row 17 at most, so asking for 30 gives
  // 17. A buffer smaller than the window gives 0.
  w.view_row = static_cast<std::int16_t>(std::clamp(row, 0, std::max(0, w.buf_rows - rows)));
  w.view_col = static_cast<std::int16_t>(std::clamp(col, 0, std::max(0, w.buf_cols - cols)));
  // The view follows the cursor wherever the layer places it, so the cursor comes
  // into the new view: to its nearest cell.
  w.cur_row = static_cast<std::int16_t>(std::clamp<int>(w.cur_row, w.view_row, w.view_row + std::max(rows, 1) - 1));
  // Counting at least one column keeps the upper bound from falling below the lower one, which
  // std::clamp does not allow.
  w.cur_col = static_cast<std::int16_t>(std::clamp<int>(w.cur_col, w.view_col, w.view_col + std::max(cols, 1) - 1));
  // For a hidden window the new view is just stored; there is nothing on the screen to repaint.
  if (w.flags & WIN_SHOWN) {
    // Every shown window painted again in stacking order, borders and their scroll
    // markers with them, so the windows above it still cover it.
    composeall(n);
    winflush(n);
    // The cursor belongs to the current window, which need not be the one scrolled.
    wincursor(window_state.current_window);
  }
  return {};
}

Result<Position> Window::view() const {
  const int n = live();
  if (n == 0) return make_error(errc::window_gone);
  const casement::Window& w = window_state.table[n];
  return Position{w.view_row, w.view_col};
}

// Takes a buffer position, like say(). The cursor on the screen is updated just when this window
// is current; otherwise the new place is kept in the window.
Result<void> Window::cursor(int row, int col) {
  const int n = live();
  if (n == 0) return make_error(errc::window_gone);
  const casement::Window& w = window_state.table[n];
  if (row < 0 || col < 0 || row >= w.buf_rows || col >= w.buf_cols) return make_error(errc::bad_place);
  winlocate(n, row, col);
  if (window_state.current_window == n) wincursor(n);
  return {};
}

Result<Position> Window::cursor() const {
  const int n = live();
  if (n == 0) return make_error(errc::window_gone);
  const casement::Window& w = window_state.table[n];
  return Position{w.cur_row, w.cur_col};
}

}  // namespace casement::modern
