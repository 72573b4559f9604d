// The window table, opening and closing, borders and effects, stacking and refresh,
// interactive move and resize.
#pragma once
#include <cstddef>
#include <cstdint>

#include "casement/types.h"

namespace casement {

enum : std::uint16_t {
  WIN_OPEN = 0x0001,
  WIN_BORDER = 0x0002,
  WIN_SHOWN = 0x0004,
  WIN_CURSOR = 0x0008,
  WIN_SCROLL = 0x0010,
  WIN_BOXSTYLE = 0x0060,
  WIN_CONTROL = 0x0080,
  WIN_INSERT = 0x0100,
  WIN_WRAP = 0x0200,
  WIN_MARKERS = 0x0400,
  WIN_MARGINS = 0x0800,
  WIN_FIXED = 0x1000,
  WIN_EFFECT = 0x6000,
};

constexpr int MAX_WINDOWS = 50;  // numbers 1..50; 0 is the screen

struct Window {
  std::uint16_t flags = 0;
  std::int16_t top = 0;
  std::int16_t left = 0;
  std::int16_t bottom = 0;
  std::int16_t right = 0;
  std::uint8_t fill_char = 0;
  std::uint16_t border_attr = 0;
  std::uint16_t fill_attr = 0;
  std::uint16_t text_attr = 0;
  std::uint16_t edit_attr = 0;
  std::uint16_t field_attr = 0;
  std::uint16_t title_attr = 0;
  char* title = nullptr;
  std::int16_t buf_cols = 0;
  std::int16_t buf_rows = 0;
  std::int16_t cur_col = 0;
  std::int16_t cur_row = 0;
  std::int16_t view_row = 0;
  std::int16_t view_col = 0;
  Cell* cells = nullptr;
  std::int16_t margin_left = 0;
  std::int16_t margin_right = 0;
};

struct WindowState {
  Window table[MAX_WINDOWS + 1];
  std::int16_t current_window = 0;
  std::int16_t open_count = 0;
  std::int16_t stack_count = 0;
  std::int16_t window_stack[MAX_WINDOWS + 1] = {};  // positions 1..50; 1 is the bottom
  std::uint16_t default_flags = 0x000E;
  Cell* screen_image = nullptr;  // what the display should show
  Cell* backdrop = nullptr;      // the screen under every window
  std::size_t screen_cells = 0;  // Cells that each of the two holds (at least rows x columns)
  std::int16_t effect_delay = 2000;      // base length of the effects' pauses
  std::uint16_t refresh_suspended = 0;   // non-zero: flushes copy nothing to the display
  std::uint16_t ended = 0;               // 1 from scrend until the layer is started again
};
extern WindowState window_state;

// ---- Window table and records ----

// Builds the record of a free slot: corners clamped to the screen, a buffer at least
// as large as the interior, the title copied. 0, or -1 (slot open: last_error 15;
// buffer over WIN_BUFFER_LIMIT bytes or 32767 rows or columns: last_error 17; no
// memory).
int wininit(int number, unsigned flags, int top, int left, int bottom, int right, int fill_char,
            int fill_attr, int border_attr, int text_attr, int edit_attr, int field_attr,
            int title_attr, const char* title, int buf_rows, int buf_cols);
// Writes an open window to a file: a line of 18 numbers, the title line, the raw
// cells. 0; -1 cannot create; -2 short write; -3 close failed; -4 not an open window.
int winsave(int number, const char* path);

// Largest cell buffer of a window, in bytes: 16 MiB, room for the largest buffer the
// layer opens itself (a pick list of PICK_MAX_CHOICES choices as wide as the widest
// screen, 30000 x 255 cells, 15.3 MB) with some to spare. Every scroll, insert and
// word wrap moves the whole buffer, so a window much larger would only be a cost.
constexpr long WIN_BUFFER_LIMIT = 1L << 24;
// Largest buffer row or column count: what the record's 16-bit fields hold.
constexpr long WIN_BUFFER_MAX_SIDE = 32767;

// ---- Opening, activating and closing ----

// Opens a window on the lowest free number 1..50 with the colours of a scheme (0..9,
// -1 for the number modulo 10). The number, or -1: bad corners, no free number
// (last_error ERR_NO_WINDOW), a buffer too large (ERR_TOO_LARGE), no memory.
int winopen(int top, int left, int bottom, int right, const char* title, unsigned flags, int buf_rows,
            int buf_cols, int scheme, int fill_char);
int winopendef(int top, int left, int bottom, int right, const char* title, unsigned flags, int buf_rows,
               int buf_cols);
int winopensimple(int top, int left, int bottom, int right, const char* title);
int winpresent(int number);            // the second half of winopen
void bufclear(int number, int attr);   // every cell fill_char in attr (-1: fill_attr)
void backdropsave();                   // the display into the screen image and the backdrop
int winclose(int number);              // 0, or -1 when the window is not open
void winclear(int number, int attr);
void winclearattr(int attr);
void winclearcur();

// ---- Borders, titles and effects ----

// Entries of a BoxSet, in table order.
enum : int {
  BOX_VERTICAL = 0,
  BOX_HORIZONTAL = 1,
  BOX_TOP_LEFT = 2,
  BOX_TOP_RIGHT = 3,
  BOX_BOTTOM_LEFT = 4,
  BOX_BOTTOM_RIGHT = 5,
  BOX_LEFT_JUNCTION = 6,
  BOX_RIGHT_JUNCTION = 7,
  BOX_BOTTOM_JUNCTION = 8,
  BOX_TOP_JUNCTION = 9,
  BOX_CROSSING = 10,
};
// Eleven code page 437 line characters, each in the low byte of its entry.
using BoxSet = std::uint16_t[11];
// Box styles 0 (double), 1 (single), 2 (single vertical, double horizontal).
// Style 3 has no set of its own and draws as style 0.
extern const BoxSet box_sets[3];

// Draws the border, the scroll markers and the title of a window into the screen
// image. Style -1 takes the style from WIN_BOXSTYLE.
void winborder(int number, int style);
// Offset of the scroll marker from top (rows) or left (columns); 0: no marker.
int markerrow(int number);
int markercol(int number);
// Bring the window's outer rectangle from the screen image to the display with its
// opening effect, or with its closing effect once the window is out of the image.
void showeffect(int number);
void hideeffect(int number);
// Copies the outer rectangle from the screen image to the display, bottom row first;
// nothing while refresh_suspended is set.
void winflushup(int number);
// Copies a rectangle's outline from the screen image to the display. 0, or -1 for an
// empty rectangle (top < 0, bottom < top, left < 0 or right < left).
int frameflush(int top, int left, int bottom, int right);
// Draws a single-line box straight onto the display; the screen image keeps what the
// box covers. Without memory for its two rows: terminal error.
void framedraw(int top, int left, int bottom, int right, int attribute);
// A pause of count units (10 microseconds each) after bringing the real display up to
// date; none when count is 1 or less.
void effectpause(int count);
// BIOS scroll of a display region up or down by lines (up with 0 blanks the region),
// the uncovered lines in attribute.
void scrscrollup(int top, int left, int bottom, int right, int lines, int attribute);
void scrscrolldown(int top, int left, int bottom, int right, int lines, int attribute);

// ---- Stacking and refresh ----

// The stacking list: position 1 is the bottom, stack_count the top.
int stackhas(int number);      // 1 when the window is in the list
void stacktop(int number);     // moves (or, after the caller counted it, adds) it on top
void stackremove(int number);  // takes it out; the caller lowers stack_count
// Paints the visible part of the buffer into the screen image after clamping the
// view; -1 when the interior is negative.
int wincompose(int number);
void composeall(int unused);
void composeothers(int number);
void winerase(int number);  // backdrop back into the screen image over the window
void winflush(int number);  // outer rectangle from the screen image to the display
int winselect(int number);  // raises and makes current; the previous current window or -1
int winshow(int number);    // 0; -1 not open; -2 off the screen
int winhide(int number);    // 0; -1 not open
int viewfollow(int number); // 1 when the view moved to keep the cursor visible
// Normalises the window's cursor, keeps it in view and places or hides the hardware cursor.
void wincursor(int number);

// ---- Moving ----

// Gives a shown window new corners (cut back to its buffer). 0; -1 not shown;
// -2 corners not valid.
int winmove(int number, int top, int left, int bottom, int right);

// ---- The layer cursor ----
// They follow the current window while one is open and direct_mode is 0, and act on
// the hardware cursor otherwise.

void curset(int row, int col);
void curshow(int on);
void curhide();

// ---- Layer start-up and shut-down ----
// Start-up builds window 0 and the screen buffers; shut-down may close every window.

using StartCallback = std::int16_t (*)(int position, std::int16_t value);
int scrstart(int keep_screen);
int scrstartlist(int keep_screen, int count, const std::int16_t* values, const std::int16_t* items,
                 StartCallback value_callback, StartCallback item_callback);
void scrbuffers();
void scrend(int close_all);
// The real display changed its size (keyget gave keycode::resize): the text mode
// changes to that size (screen_state, the screen image and backdrop, window 0), the
// windows are moved back inside the screen and, where that is not enough, cut back as
// the drag key's limits would have them, and the screen is composed again. 0; 1 when
// the screen has that size already; -1 when a shown window could not fit even at its
// smallest (the screen keeps its size).
int scrresize();
std::int16_t scrmode(int mode, int action);
bool scrmodeok(int adapter, int mode);
std::uint16_t scrcharheight();
void scrvga50();

void windows_reset();

}  // namespace casement
