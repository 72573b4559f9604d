/// @file
/// The session that holds the screen and the keyboard, and the windows on it.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "casement/modern/result.h"
#include "casement/types.h"
#include "casement/windows.h"

namespace casement::modern {

class Window;
class Form;
struct WindowOptions;

namespace detail {
struct SessionCore;
struct WindowToken;
}

/// A place on the screen or in a window: row first, both counted from 0.
struct Position {
  int row = 0;  ///< the row, from 0
  int col = 0;  ///< the column, from 0
  /// Positions compare member by member.
  friend bool operator==(const Position&, const Position&) = default;
};

/// A size in rows and columns.
struct Size {
  int rows = 0;  ///< the number of rows
  int cols = 0;  ///< the number of columns
  /// Sizes compare member by member.
  friend bool operator==(const Size&, const Size&) = default;
};

/// How a session starts and ends.
struct SessionOptions {
  /// Start over what the screen shows now (it becomes the backdrop of the windows)
  /// instead of clearing it.
  bool keep_screen = false;
  /// Close every window still open when the session ends. Left false, the windows
  /// stay on the screen as they were, and the cursor goes below them.
  bool close_windows = false;
};

/// The layer running on a screen and a keyboard, from start() to its end: the real
/// terminal, or the machine a test installed before (casement/testing.h). One session
/// runs at a time. It ends exactly once: by end(), or when the object is destroyed,
/// also while an exception unwinds the stack. Move-only.
class Session {
 public:
  /// Starts the layer: on the installed machine when a test installed one, else on
  /// the controlling terminal. Fails with errc::session_running while another session
  /// runs, errc::no_terminal (the text says what is missing) without a terminal.
  static Result<Session> start(const SessionOptions& options = {});

  /// A session that does not run (a place to move a started one into).
  Session() = default;

  /// A session that was moved from or ended runs no longer.
  Session(Session&& other) noexcept;
  /// Ends this session (if it runs) and takes over other's.
  Session& operator=(Session&& other) noexcept;
  Session(const Session&) = delete;             ///< one session, one owner
  Session& operator=(const Session&) = delete;  ///< one session, one owner
  /// Ends the session if it still runs.
  ~Session();

  /// Ends the session now: the layer goes to direct mode with the cursor shown on
  /// row 23, windows closed when the options asked for it, the hooks put back. Fails
  /// with errc::no_session when it no longer runs.
  Result<void> end();
  /// True from start() to the end.
  bool running() const noexcept;

  /// The screen's size.
  Result<Size> screen() const;

  /// The next key, waiting for one: pushed-back keys first, the key hook applied, the
  /// help and drag keys doing their work on the way.
  Result<KeyCode> read_key();
  /// Puts a key at the end of the queue read_key takes from; errc::refused when the
  /// queue is full.
  Result<void> push_key(KeyCode code);
  /// One beep (unless beeps are off in the layer).
  Result<void> beep();

  /// Opens a window: Window::open(*this, options).
  Result<Window> open(const WindowOptions& options);

  /// The key hook: sees every key read and gives the key to use instead; 0 drops the
  /// key. An empty function removes a hook; every hook may capture. Each fails with
  /// errc::no_session when the session no longer runs.
  Result<void> on_key(std::function<KeyCode(KeyCode)> hook);
  /// The idle hook: called again and again while no key is waiting.
  Result<void> on_idle(std::function<void()> hook);
  /// The help hook: runs when the help key is pressed while a help topic is set (a
  /// form field's help), with that topic.
  Result<void> on_help(std::function<void(std::string_view topic)> hook);

 private:
  explicit Session(std::shared_ptr<detail::SessionCore> core);
  std::shared_ptr<detail::SessionCore> core_;
  friend class Window;
};

/// Flags of a window, combined with |.
enum class WindowFlag : std::uint16_t {
  none = 0,                ///< no flag
  shown = WIN_SHOWN,       ///< on the screen from the start
  cursor = WIN_CURSOR,     ///< the hardware cursor follows the window's cursor while it is current
  scroll = WIN_SCROLL,     ///< text past the last row scrolls the buffer up
  control = WIN_CONTROL,   ///< control codes are stored as characters, not carried out
  insert = WIN_INSERT,     ///< text written in the middle of a row pushes the rest right
  wrap = WIN_WRAP,         ///< a word reaching the last column moves to the next row
  markers = WIN_MARKERS,   ///< scroll markers on the border when the buffer is larger than the view
  margins = WIN_MARGINS,   ///< the text keeps to the window's margins
  fixed = WIN_FIXED,       ///< the user may not move or size the window with the drag key
};

/// Both sets of flags.
constexpr WindowFlag operator|(WindowFlag a, WindowFlag b) {
  return static_cast<WindowFlag>(static_cast<std::uint16_t>(a) | static_cast<std::uint16_t>(b));
}
/// The flags in both sets.
constexpr WindowFlag operator&(WindowFlag a, WindowFlag b) {
  return static_cast<WindowFlag>(static_cast<std::uint16_t>(a) & static_cast<std::uint16_t>(b));
}
/// True when flags holds every flag of wanted.
constexpr bool has(WindowFlag flags, WindowFlag wanted) { return (flags & wanted) == wanted; }

/// The lines of a window's border.
enum class Border {
  none,           ///< no border: the interior is the whole rectangle
  double_line,    ///< double lines all round
  single_line,    ///< single lines all round
  single_double,  ///< single vertical lines, double horizontal ones
};

/// How a window comes onto the screen and goes off it.
enum class Effect {
  none,     ///< at once
  explode,  ///< growing out of its centre
  grow,     ///< growing from its top left corner
  roll,     ///< rolling down from its top row
};

/// What a window is opened with, for designated initialisers:
/// `session.open({.top = 2, .left = 10, .height = 12, .width = 40, .title = " Log "})`.
struct WindowOptions {
  int top = 0;     ///< the outer rectangle's top row on the screen
  int left = 0;    ///< the outer rectangle's left column on the screen
  int height = 0;  ///< outer rows, the border included; 0 reaches the screen's bottom
  int width = 0;   ///< outer columns, the border included; 0 reaches the screen's right edge
  std::string_view title = {};               ///< centred in the top border; empty for none
  Border border = Border::double_line;       ///< the border's lines
  int scheme = -1;                           ///< colour scheme 0..9; -1 takes the window number's last digit
  WindowFlag flags = WindowFlag::shown | WindowFlag::cursor;  ///< behaviour flags
  Effect effect = Effect::none;              ///< opening and closing effect
  int buffer_rows = 0;  ///< rows of the text buffer; 0 (or fewer than the interior) is the interior's
  int buffer_cols = 0;  ///< columns of the text buffer; 0 (or fewer than the interior) is the interior's
  char fill = ' ';      ///< the character of empty cells
};

/// A window on the screen, closed when the handle is destroyed. Move-only: the one
/// handle owns the window. A handle whose window is gone (closed, moved from, its
/// session ended, or closed by a classic call) makes every call fail with
/// errc::window_gone.
class Window {
 public:
  /// Opens a window in the session. Fails with errc::bad_place for corners off the
  /// screen, ERR_NO_WINDOW when fifty windows are open, ERR_TOO_LARGE or
  /// ERR_NO_MEMORY for a buffer that cannot be had, errc::no_session.
  static Result<Window> open(Session& session, const WindowOptions& options);

  /// A handle that names no window.
  Window() = default;
  /// Takes the window over; other names none afterwards.
  Window(Window&& other) noexcept;
  /// Closes this handle's window, then takes other's over.
  Window& operator=(Window&& other) noexcept;
  Window(const Window&) = delete;             ///< a window has one owner
  Window& operator=(const Window&) = delete;  ///< a window has one owner
  /// Closes the window if it is still open.
  ~Window();

  /// True while the handle names an open window.
  bool is_open() const noexcept;
  /// The layer's number of the window (1..50), for the classic calls; 0 when the
  /// handle names none.
  int number() const noexcept;

  /// Closes the window now; the handle names none afterwards.
  Result<void> close();

  /// Writes text at the window's cursor, as the classic string writer does: the
  /// control codes (CR, LF, TAB, backspace) and the caret escapes worked, words
  /// wrapped and the buffer scrolled as the window's flags say. The window becomes
  /// the current one (raised to the top) first, as text goes to the current window.
  Result<void> print(std::string_view text);
  /// Writes text at (row, col) of the window's buffer in its text attribute; the
  /// window stays where it is in the stack, the window's cursor ends after the text
  /// and the layer's cursor stays where it was. errc::bad_place outside the buffer.
  Result<void> say(int row, int col, std::string_view text);
  /// The same in an attribute of its own.
  Result<void> say(int row, int col, std::string_view text, Attribute attr);
  /// Writes a number at (row, col) through a numeric picture ("$#,###.##": digits,
  /// separators, the decimal point, a leading fill or currency sign). The window
  /// becomes the current one first, as print does. errc::bad_place outside the
  /// buffer, errc::bad_argument for a picture the layer cannot show.
  Result<void> say_number(int row, int col, double value, std::string_view picture);
  /// Fills the buffer with the fill character and puts the cursor at the top left.
  Result<void> clear();

  /// Moves the window's outer top left corner to (top, left), its size kept.
  /// errc::not_shown for a hidden window, errc::bad_place off the screen.
  Result<void> move_to(int top, int left);
  /// Gives the window a new outer size, its top left corner kept, cut back to what
  /// its buffer holds. errc::not_shown, errc::bad_place as move_to.
  Result<void> resize(int height, int width);
  /// The outer rectangle's top left corner on the screen.
  Result<Position> place() const;
  /// The interior's rows and columns.
  Result<Size> size() const;

  /// Makes the window the current one and raises it to the top.
  Result<void> select();
  /// Takes the window off the screen; it stays open.
  Result<void> hide();
  /// Brings a hidden window back; errc::bad_place when it lies off the screen.
  Result<void> show();
  /// Shows the part of the buffer whose top left corner is (row, col), held to the
  /// buffer's size. The view follows the window's cursor, so a cursor outside the new
  /// view moves to the view's nearest cell.
  Result<void> scroll_view(int row, int col);
  /// The buffer position shown at the interior's top left corner.
  Result<Position> view() const;

  /// Puts the window's cursor at (row, col) of its buffer; errc::bad_place outside it.
  Result<void> cursor(int row, int col);
  /// The window's cursor in its buffer.
  Result<Position> cursor() const;

 private:
  friend class Form;
  Window(std::shared_ptr<detail::SessionCore> core, int number, const Cell* cells);
  // The window's number while it is still the window this handle opened, else 0.
  int live() const noexcept;
  // What names the window for a form that reads fields in it.
  detail::WindowToken token() const;
  std::shared_ptr<detail::SessionCore> core_;
  int number_ = 0;
  const Cell* cells_ = nullptr;  // the buffer it was opened with: tells it from a later window of the same number
};

}  // namespace casement::modern
