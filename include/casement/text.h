/// @file
/// Writing text into windows, positioned output, clearing and window queries.
#pragma once
#include <cstddef>
#include <cstdint>

#include "casement/types.h"

namespace casement {

struct Window;

constexpr int TAB_STOP_COUNT = 20;  ///< Entries of the tab stop table.

/// How text output behaves (one instance, `text_state`).
struct TextState {
  /// While non-zero every cell written into a window with WIN_CURSOR places the
  /// hardware cursor again; string writers clear it for the length of a string.
  std::uint16_t cursor_update = 1;
  /// Columns of the TAB control code: entry i is 8 x i.
  std::int16_t tab_stops[TAB_STOP_COUNT] = {0,  8,  16, 24, 32, 40,  48,  56,  64,  72,
                                            80, 88, 96, 104, 112, 120, 128, 136, 144, 152};
  std::int16_t tab_count = TAB_STOP_COUNT;  ///< tab stops in use
  /// Test switch: non-zero makes bufputc recompose the screen image and flush the
  /// window after every cell, instead of its one-cell update. The screen must come
  /// out the same either way; tests compare the two.
  std::uint16_t always_recompose = 0;
};
extern TextState text_state;  ///< Tab stops and the cursor update switch.

// ---- Writing text into a window ----

/// Writes text at the cursor of the current window in its text attribute, with the caret
/// escapes and TAB, LF and CR worked from the layer cursor. This is the call for a
/// scrolling log: open the window with WIN_SCROLL | WIN_CONTROL (it is then current)
/// and end each line with LF, which starts the next line (and scrolls the buffer once
/// the last row is passed). With no window open, or in direct mode, the text goes on
/// the screen at the layer cursor.
///
///     winputs("event 17: record read\n");
void winputs(const char* text);
/// As winputs; a non-zero indent makes CR and LF return to the column where the call began.
void winputsindent(const char* text, int indent);
/// The bytes in turn, each as winputs of the one-character string it forms (a 0 byte is
/// the empty string): what the converter echoes. Runs of plain characters along a row
/// of a window on top go to the buffer, the screen image and the display in one step.
void winputbytes(const unsigned char* bytes, std::size_t count);
/// The caret-escape writer behind the two above: attr is the base attribute, alt_attr
/// its reverse.
void winwrite(const char* text, int indent, int attr, int alt_attr);
/// One cell at the cursor of the current window, or at the layer cursor on the screen
/// when no window is open or in direct mode.
void winputc(int ch, int attr);
/// Layer cursor one cell on across the screen (direct path), wrapping at the edges.
void curstep();
/// 1 when the row exists in the current window's buffer (or on the screen), else 0.
int winrowok(int row);

/// One cell into a window's buffer at its cursor: control codes, word wrap, scrolling
/// and the screen update. 0, or -1 when the window is not open.
int bufputc(int number, int ch, int attr);
/// Carries out a control code; 1 when more than the cursor changed (scroll, view moved).
int bufctrl(int number, int code, int attr);
/// 1 for CR, TAB, LF and for the current backspace and arrow key slots, else 0.
int isbufctrl(int code);
/// Cursor one cell on after a stored cell; the changed flag, set when the buffer
/// scrolled; -1 when the window is not open.
int bufadvance(int number, int changed);
/// Scrolls a window's buffer up one line; the last row becomes fill cells.
void bufscroll(int number);
/// Moves the word that reached the last column (or the right margin) to the next line.
void bufwordwrap(int number, Cell* cell);
/// Moves count cells from first to the cell distance places further on; overlap-safe.
void cellshift(Cell* first, std::ptrdiff_t distance, std::ptrdiff_t count);
/// 1 when no shown window stacked above the window covers the screen position, else 0.
int winexposed(int number, int row, int col);

// ---- Positioned output and clearing ----

/// Puts the current window's cursor at (row, col) of its buffer, then writes the text in
/// attr (-1: the window's text_attr). Row and column count from 0 inside the border.
/// With no window open, or in direct mode, (row, col) is a screen position.
///
///     winsay(1, 2, "Name:", -1);
void winsay(int row, int col, const char* text, int attr);
/// winsay in the current window's text attribute.
void winsaydef(int row, int col, const char* text);
/// The text at the current window's cursor, byte by byte, without caret escapes.
void winputsattr(const char* text, int attr);
/// Sets a window's cursor. 0, or -1 when the window is not open.
int winlocate(int number, int row, int col);
/// Text at (row, col) of a window in its text attribute; the layer cursor stays.
void winsayin(int number, int row, int col, const char* text);
/// The same in an attribute (negative: the window's text attribute).
void winsayinattr(int number, int row, int col, const char* text, int attr);
/// Writes text at a window's cursor (any open window, not only the current one), byte by
/// byte, without caret escapes. Under WIN_CONTROL, LF moves down one row and keeps the
/// column, and CR acts as CR and LF (to the start of the next row); for a log in the
/// current window winputs is the simpler call.
void winputsin(int number, const char* text, int attr);
/// Sets the attribute of count cells from a window's cursor. 0, or -1 when the window
/// is not open or the run would pass the end of its buffer.
int winpaint(int number, int attr, int count);
/// Clears from the cursor to the end of the line in the current window (or on the screen).
void winclreol();
/// The same in attr.
void winclreolattr(int attr);
/// Fills a window's buffer line from its cursor to the end (attr negative: fill_attr).
void bufclreol(int number, int attr);
/// The first n - 1 bytes become spaces and byte n - 1 a NUL; nothing for n <= 0. This is
/// how a string field's buffer is made ready: as many blanks as the picture has places.
///
///     char name[21];
///     strblank(name, sizeof name);  // 20 blanks and the NUL
void strblank(char* buffer, int n);

// ---- Window queries ----

/// The operations of winflags and winattrs.
enum : int {
  WIN_GET = 4,  ///< read the values
  WIN_SET = 5,  ///< set them
};

/// The record of an open window, or none.
Window* winrecord(int number);
/// Gets (4) or sets (5) a window's flags. 0; -1 not open; -2 another operation.
int winflags(int number, std::uint16_t* value, int operation);
/// The outer corners on the screen (the border's, with a border); a pointer may be null.
/// The interior starts one cell inside with WIN_BORDER: a field at (r, c) of window w
/// is at screen row top + 1 + r, column left + 1 + c, which is how a pick list (placed
/// by screen coordinates) is put beside it. 0, or -1 when not open.
int winframe(int number, std::int16_t* top, std::int16_t* left, std::int16_t* bottom,
             std::int16_t* right);
/// Interior rows, or -1 when not open.
int winrows(int number);
/// Interior columns, or -1 when not open.
int wincols(int number);
/// Gets (4) or sets (5) the six attributes. 0; -2 not open; -1 another operation.
int winattrs(int number, std::uint16_t* border_attr, std::uint16_t* fill_attr,
             std::uint16_t* text_attr, std::uint16_t* edit_attr, std::uint16_t* field_attr,
             std::uint16_t* title_attr, int operation);
/// The buffer's rows and columns. 0, or -1 when not open.
int winbufsize(int number, std::int16_t* rows, std::int16_t* cols);
/// The buffer position shown at the interior's top left. 0, or -1 when not open.
int winview(int number, std::int16_t* row, std::int16_t* col);
/// The window's cursor in its buffer. 0, or -1 when not open.
int wincurget(int number, std::int16_t* row, std::int16_t* col);
/// The cell buffer of an open window, or none.
Cell* winbuffer(int number);

/// Puts the text output's state back to its start values (part of layer_reset).
void text_reset();

}  // namespace casement
