/// @file
/// The window table, opening and closing, borders and effects, stacking and refresh,
/// interactive move and resize.
#pragma once
#include <cstddef>
#include <cstdint>

#include "casement/types.h"

namespace casement {

/// Window flags, the bits of `Window::flags` that winopen takes. The converter's dialog
/// uses WIN_BORDER | WIN_SHOWN | WIN_CURSOR | WIN_SCROLL | WIN_CONTROL | WIN_WRAP.
/// A scrolling log window needs WIN_SCROLL | WIN_CONTROL, so that LF starts a new line
/// and the line after the last one scrolls the buffer up.
enum : std::uint16_t {
  WIN_OPEN = 0x0001,      ///< the slot is in use; set by the layer itself, callers leave it clear
  WIN_BORDER = 0x0002,    ///< a one-cell border with the title centred in its top line
  WIN_SHOWN = 0x0004,     ///< the window is on the screen (in the stacking list)
  WIN_CURSOR = 0x0008,    ///< while current, the hardware cursor stands at the window's cursor; otherwise hidden
  WIN_SCROLL = 0x0010,    ///< a new line below the last buffer row scrolls the buffer up (otherwise row 0)
  WIN_BOXSTYLE = 0x0060,  ///< box style in bits 5-6: 0 double, 1 single, 2 single vertical and double horizontal
  WIN_CONTROL = 0x0080,   ///< control characters written (CR, LF, TAB, backspace) act as commands
  WIN_INSERT = 0x0100,    ///< a written cell shifts the rest of the buffer right
  WIN_WRAP = 0x0200,      ///< word wrap at the right edge or the right margin
  WIN_MARKERS = 0x0400,   ///< the left and bottom border lines mark the view's place in the buffer
  WIN_MARGINS = 0x0800,   ///< margin_left and margin_right bound the cursor column
  WIN_FIXED = 0x1000,     ///< the user may not move or resize it with the drag key (F2)
  WIN_EFFECT = 0x6000,    ///< opening and closing effect in bits 13-14: 0 none, 1 explode, 2 grow, 3 roll
};

constexpr int MAX_WINDOWS = 50;  ///< numbers 1..50; 0 is the screen

/// A window's record: a rectangle of the screen, an optional border and title, six
/// colours, and an off-screen buffer of Cells (possibly larger than the rectangle) with
/// a cursor in it and a view offset that chooses the part the rectangle shows. Records
/// live in `window_state.table`; read them with winrecord and change them through the
/// calls, not by hand.
struct Window {
  std::uint16_t flags = 0;        ///< WIN_ bits
  std::int16_t top = 0;           ///< screen row of the top edge (the border row with a border)
  std::int16_t left = 0;          ///< screen column of the left edge
  std::int16_t bottom = 0;        ///< screen row of the bottom edge
  std::int16_t right = 0;         ///< screen column of the right edge
  std::uint8_t fill_char = 0;     ///< character of cleared cells
  std::uint16_t border_attr = 0;  ///< border, scroll markers and move outlines
  std::uint16_t fill_attr = 0;    ///< cleared cells: the window's background
  std::uint16_t text_attr = 0;    ///< text written into the window
  std::uint16_t edit_attr = 0;    ///< the field being edited
  std::uint16_t field_attr = 0;   ///< fields not being edited
  std::uint16_t title_attr = 0;   ///< the title
  char* title = nullptr;          ///< the window's own copy of the title, or null
  std::int16_t buf_cols = 0;      ///< buffer columns (at least the interior's)
  std::int16_t buf_rows = 0;      ///< buffer rows (at least the interior's)
  std::int16_t cur_col = 0;       ///< cursor column in the buffer
  std::int16_t cur_row = 0;       ///< cursor row in the buffer
  std::int16_t view_row = 0;      ///< buffer row shown in the interior's first row
  std::int16_t view_col = 0;      ///< buffer column shown in the interior's first column
  Cell* cells = nullptr;          ///< the buffer, buf_rows x buf_cols, row after row
  std::int16_t margin_left = 0;   ///< left margin column, under WIN_MARGINS
  std::int16_t margin_right = 0;  ///< right margin column, under WIN_MARGINS
};

/// The window table and what goes with it (one instance, `window_state`). A program
/// that reads or writes it directly, not through a layer call, calls pc::settle() first,
/// so that what a block echo still owes is stored under the state it was written in.
struct WindowState {
  Window table[MAX_WINDOWS + 1];    ///< records 0..50; 0 is the whole screen, built by scrstart
  std::int16_t current_window = 0;  ///< the window text, cursor and field calls act on
  std::int16_t open_count = 0;      ///< windows 1..50 open
  std::int16_t stack_count = 0;     ///< windows in the stacking list
  std::int16_t window_stack[MAX_WINDOWS + 1] = {};  ///< positions 1..50; 1 is the bottom
  std::uint16_t default_flags = 0x000E;  ///< flags of winopensimple: WIN_BORDER | WIN_SHOWN | WIN_CURSOR
  Cell* screen_image = nullptr;  ///< what the display should show
  Cell* backdrop = nullptr;      ///< the screen under every window
  std::size_t screen_cells = 0;  ///< Cells that each of the two holds (at least rows x columns)
  std::int16_t effect_delay = 2000;      ///< base length of the effects' pauses
  std::uint16_t refresh_suspended = 0;   ///< non-zero: flushes copy nothing to the display
  std::uint16_t ended = 0;               ///< 1 from scrend until the layer is started again
};
extern WindowState window_state;  ///< The window table, the stacking list and the screen buffers.

// ---- Window table and records ----

/// Builds the record of a free slot without showing it (winopen builds and presents):
/// corners clamped to the screen, a buffer at least as large as the interior, the title
/// copied. 0, or -1 (slot open: last_error ERR_WINDOW_OPEN; buffer over
/// WIN_BUFFER_LIMIT bytes or 32767 rows or columns: ERR_TOO_LARGE; no memory:
/// ERR_NO_MEMORY).
int wininit(int number, unsigned flags, int top, int left, int bottom, int right, int fill_char,
            int fill_attr, int border_attr, int text_attr, int edit_attr, int field_attr,
            int title_attr, const char* title, int buf_rows, int buf_cols);
/// Writes an open window to a file: a line of 18 numbers, the title line, the raw
/// cells. 0; -1 cannot create; -2 short write; -3 close failed; -4 not an open window.
int winsave(int number, const char* path);

/// Largest cell buffer of a window, in bytes: 16 MiB, room for the largest buffer the
/// layer opens itself (a pick list of PICK_MAX_CHOICES choices as wide as the widest
/// screen, 30000 x 255 cells, 15.3 MB) with some to spare. Every scroll, insert and
/// word wrap moves the whole buffer, so a window much larger would only be a cost.
constexpr long WIN_BUFFER_LIMIT = 1L << 24;
/// Largest buffer row or column count: what the record's 16-bit fields hold.
constexpr long WIN_BUFFER_MAX_SIDE = 32767;

// ---- Opening, activating and closing ----

/// Opens a window on the lowest free number 1..50, makes it the current window and, with
/// WIN_SHOWN, puts it on top of the others.
/// @param top, left, bottom, right  the outer corners on the screen (the border's, with
///        WIN_BORDER); a bordered window has at least 3 rows and 3 columns
/// @param title  copied; null or empty for none
/// @param flags  WIN_ bits (WIN_OPEN is the layer's own and is ignored)
/// @param buf_rows, buf_cols  the buffer's size; 0 (or less than the interior) for the
///        interior's. A window never grows past its buffer (winmove, windrag).
/// @param scheme  the colours: scheme 0..9 of `scheme_state`, -1 for the number modulo 10
/// @param fill_char  character of cleared cells
/// @return the number, or -1: bad corners or scheme (last_error unchanged), no free
/// number (ERR_NO_WINDOW), a buffer too large (ERR_TOO_LARGE), no memory
/// (ERR_NO_MEMORY), the layer not running (ERR_NOT_STARTED: before scrstart or after
/// scrend).
///
///     const int w = winopen(2, 10, 13, 69, " Log ", WIN_BORDER | WIN_SHOWN | WIN_SCROLL | WIN_CONTROL, 0, 0, 3, ' ');
int winopen(int top, int left, int bottom, int right, const char* title, unsigned flags, int buf_rows,
            int buf_cols, int scheme, int fill_char);
/// winopen with scheme -1 (the number modulo 10) and blank fill.
int winopendef(int top, int left, int bottom, int right, const char* title, unsigned flags, int buf_rows,
               int buf_cols);
/// winopendef with `default_flags` (bordered, shown, with the cursor) and a buffer the
/// interior's size.
int winopensimple(int top, int left, int bottom, int right, const char* title);
/// The second half of winopen: marks a record built by wininit open, clears its buffer,
/// makes it current and, with WIN_SHOWN, draws it on top. 0; -1 already open
/// (ERR_WINDOW_OPEN) or the layer not running (ERR_NOT_STARTED).
int winpresent(int number);
/// Every cell of the buffer becomes fill_char in attr (-1: fill_attr); the screen is not updated.
void bufclear(int number, int attr);
/// Reads the display into the screen image and the backdrop; winopen does it when the
/// first window opens.
void backdropsave();
/// Closes a window: puts back what lay under it (with its closing effect), gives its
/// buffer and title back, and makes the window on top current. 0, or -1 when the window
/// is not open.
int winclose(int number);
/// Clears a window's buffer in attr (-1: fill_attr), view and cursor to 0, and repaints
/// it when shown.
void winclear(int number, int attr);
/// Clears the current window in attr, or the whole screen when no window is open (or in
/// direct mode); the cursor goes to 0, 0.
void winclearattr(int attr);
/// winclear of the current window in its fill_attr, or the screen in default_fill_attr.
void winclearcur();

// ---- Borders, titles and effects ----

/// Entries of a BoxSet, in table order.
enum : int {
  BOX_VERTICAL = 0,         ///< the left and right lines
  BOX_HORIZONTAL = 1,       ///< the top and bottom lines
  BOX_TOP_LEFT = 2,         ///< corner
  BOX_TOP_RIGHT = 3,        ///< corner
  BOX_BOTTOM_LEFT = 4,      ///< corner
  BOX_BOTTOM_RIGHT = 5,     ///< corner
  BOX_LEFT_JUNCTION = 6,    ///< a line meeting the left side
  BOX_RIGHT_JUNCTION = 7,   ///< a line meeting the right side
  BOX_BOTTOM_JUNCTION = 8,  ///< a line meeting the bottom
  BOX_TOP_JUNCTION = 9,     ///< a line meeting the top
  BOX_CROSSING = 10,        ///< the scroll markers
};
/// Eleven code page 437 line characters, each in the low byte of its entry.
using BoxSet = std::uint16_t[11];
/// Box styles 0 (double), 1 (single), 2 (single vertical, double horizontal).
/// Style 3 has no set of its own and draws as style 0.
extern const BoxSet box_sets[3];

/// Draws the border, the scroll markers and the title of a window into the screen
/// image. Style -1 takes the style from WIN_BOXSTYLE.
void winborder(int number, int style);
/// Offset of the vertical scroll marker from the window's top; 0: no marker.
int markerrow(int number);
/// Offset of the horizontal scroll marker from the window's left; 0: no marker.
int markercol(int number);
/// Brings the window's outer rectangle from the screen image to the display with its
/// opening effect (WIN_EFFECT).
void showeffect(int number);
/// The same with the closing effect, once the window is out of the screen image.
void hideeffect(int number);
/// Copies the outer rectangle from the screen image to the display, bottom row first;
/// nothing while refresh_suspended is set.
void winflushup(int number);
/// Copies a rectangle's outline from the screen image to the display. 0, or -1 for an
/// empty rectangle (top < 0, bottom < top, left < 0 or right < left).
int frameflush(int top, int left, int bottom, int right);
/// Draws a single-line box straight onto the display; the screen image keeps what the
/// box covers. Without memory for its two rows: terminal error.
void framedraw(int top, int left, int bottom, int right, int attribute);
/// A pause of count units (10 microseconds each) after bringing the real display up to
/// date; none when count is 1 or less.
void effectpause(int count);
/// BIOS scroll of a display region up by lines (0 blanks the region), the uncovered
/// lines in attribute; straight on the display, past every window.
void scrscrollup(int top, int left, int bottom, int right, int lines, int attribute);
/// The same, down.
void scrscrolldown(int top, int left, int bottom, int right, int lines, int attribute);

// ---- Stacking and refresh ----

/// 1 when the window is in the stacking list (position 1 is the bottom, stack_count the top).
int stackhas(int number);
void stacktop(int number);     ///< moves (or, after the caller counted it, adds) it on top
void stackremove(int number);  ///< takes it out; the caller lowers stack_count
/// Paints the visible part of the buffer into the screen image after clamping the
/// view; -1 when the interior is negative.
int wincompose(int number);
/// Paints every shown stacked window into the screen image, bottom to top (the argument
/// is not used).
void composeall(int unused);
/// As composeall, skipping the window given.
void composeothers(int number);
void winerase(int number);  ///< backdrop back into the screen image over the window
void winflush(int number);  ///< outer rectangle from the screen image to the display
int winselect(int number);  ///< raises and makes current; the previous current window, or -1 when not open
int winshow(int number);    ///< puts a window (back) on the screen, on top: 0; -1 not open; -2 off the screen
int winhide(int number);    ///< takes a window off the screen, keeping it open: 0; -1 not open
int viewfollow(int number); ///< 1 when the view moved to keep the cursor visible
/// Normalises the window's cursor, keeps it in view and places or hides the hardware cursor.
void wincursor(int number);

// ---- Moving ----

/// Gives a shown window new corners: moves or resizes it and repaints what it uncovers.
/// The new size is cut back to the buffer's, so open a window with a larger buffer to
/// let it grow. 0; -1 not shown; -2 corners not valid.
int winmove(int number, int top, int left, int bottom, int right);

// ---- The layer cursor ----
// They follow the current window while one is open and direct_mode is 0, and act on
// the hardware cursor otherwise.

/// Sets the cursor: the current window's (buffer position), or the hardware cursor's
/// (screen position) with no window open or in direct mode.
void curset(int row, int col);
/// Shows the cursor (on non-zero), in the block shape while insert_mode is set; 0 hides it.
void curshow(int on);
/// Hides the cursor.
void curhide();

// ---- Layer start-up and shut-down ----
// Start-up builds window 0 and the screen buffers; shut-down may close every window.

/// A start-up callback: (position, value); 1 stops the start-up.
using StartCallback = std::int16_t (*)(int position, std::int16_t value);
/// Starts the layer: detects the display, allocates the screen image and the backdrop,
/// builds window 0 (the whole screen) and clears the screen (keep_screen 0) or keeps
/// what it shows as the backdrop (non-zero). Without an installed machine it first
/// brings up the default platform, the terminal (casement.h). Call it before any
/// window call: winopen and the others that need the layer refuse with
/// ERR_NOT_STARTED before it. It may be called again after scrend. An unknown
/// adapter (no terminal) ends the program with the terminal error "Unknown Video
/// Adapter Card.".
/// @return 0.
int scrstart(int keep_screen);
/// scrstart with two lists handed to callbacks first: each entry of items up to a 0
/// entry to item_callback, then values[0..count-1] to value_callback.
/// @return 0 when the layer was started, 1 when a callback returned 1 and stopped it.
int scrstartlist(int keep_screen, int count, const std::int16_t* values, const std::int16_t* items,
                 StartCallback value_callback, StartCallback item_callback);
/// The allocation step of start-up: the two screen buffers and window 0.
void scrbuffers();
/// Ends the layer: close_all 1 closes every window (the top one first) and restores the
/// video mode; any other value leaves the windows on the screen as they are. Then direct
/// mode for good (text and cursor calls act on the screen), the cursor shown at row 23,
/// column 0. scrstart starts the layer again.
void scrend(int close_all);
/// The real display changed its size (keyget gave keycode::resize): the text mode
/// changes to that size (screen_state, the screen image and backdrop, window 0), the
/// windows are moved back inside the screen and, where that is not enough, cut back as
/// the drag key's limits would have them, and the screen is composed again. 0; 1 when
/// the screen has that size already; -1 when a shown window could not fit even at its
/// smallest (the screen keeps its size).
int scrresize();
/// Queries (action 4), sets (action 5) or restores (mode -1, action -1) the text mode:
/// modes -1, 0..3 and 70 (43 or 50 rows). Returns the mode in force before, or 90 for
/// a mode outside the list or one the adapter does not take.
std::int16_t scrmode(int mode, int action);
/// Whether the adapter type takes the mode.
bool scrmodeok(int adapter, int mode);
/// Scan lines per character from the BIOS font information on EGA, VGA and MCGA; 8 on
/// the others.
std::uint16_t scrcharheight();
/// Switches a VGA to 50 rows (the 8 x 8 font).
void scrvga50();

/// Puts the window layer's state back to its start values (part of layer_reset).
void windows_reset();

}  // namespace casement
