/// @file
/// Display state and detection, cell transfer, the cursor, start-up and shut-down.
#pragma once
#include <cstdint>

#include "casement/types.h"

namespace casement {

/// Adapter types, the values of `ScreenState::adapter`.
enum : std::int16_t {
  ADAPTER_NONE = 0,  ///< no adapter found (start-up then ends in "Unknown Video Adapter Card.")
  ADAPTER_MDA = 1,   ///< monochrome display adapter
  ADAPTER_CGA = 2,   ///< colour graphics adapter
  ADAPTER_EGA = 3,   ///< enhanced graphics adapter
  ADAPTER_PGA = 4,   ///< professional graphics adapter
  ADAPTER_VGA = 5,   ///< video graphics array (what the terminal platform emulates)
  ADAPTER_MCGA = 6,  ///< multi-colour graphics array
};

/// What start-up found out about the display (one instance, `screen_state`); the
/// initial values are those before start-up.
struct ScreenState {
  std::int16_t columns = 80;             ///< screen columns (80 or 40 after scrmode)
  std::int16_t rows = 25;                ///< screen rows (25, 43 or 50 after scrmode)
  std::int16_t row_bytes = 0;            ///< bytes of one screen row, columns x 2, set at start-up
  std::int32_t min_buffer_bytes = 4000;  ///< lower bound of each of the two screen buffers, in bytes
  std::uint16_t colour_display = 0;      ///< 1 on a colour display, 0 on a monochrome one
  std::int16_t adapter = 0;              ///< adapter type, ADAPTER_NONE..ADAPTER_MCGA
  std::uint16_t start_mode = 0;          ///< BIOS video mode in force at start-up
  std::int16_t start_rows = 0;           ///< rows as found at start-up
  std::int16_t start_columns = 0;        ///< columns as found at start-up (for the program; the layer does not read it)
  std::uint16_t char_height = 0;         ///< scan lines per character cell as found at start-up or after scrmode
  std::uint16_t mode_changed = 0;        ///< 1 once scrmode changed the mode; scrend(1) restores it
  std::uint16_t video_segment = 0xB800;  ///< segment of the text video memory, 0xB000 or 0xB800
  std::uint16_t status_port = 0x3DA;     ///< CRT status port of that memory, 0x3BA or 0x3DA
  /// How cells reach the display: 1 direct copies, 2 one cell per horizontal retrace;
  /// any other value is a terminal error at the first transfer.
  std::uint16_t ZEM_VIO = 2;
  /// 0 while the layer works through its windows; 1 after scrend (and just before the
  /// terminal error of zemstrcpy): cursor, text and clearing calls then act straight on
  /// the screen and the hardware cursor, as when no window is open.
  std::uint16_t direct_mode = 0;
};
extern ScreenState screen_state;  ///< The display's state.

/// The layer's default attributes, the editor's insert mode and the layer cursor.
struct DisplayState {
  std::uint16_t default_fill_attr = 0x07;   ///< the base window's fill; start-up clears the screen in it
  std::uint16_t default_text_attr = 0x07;   ///< text written while no window is open or in direct mode
  std::uint16_t default_edit_attr = 0x70;   ///< the base window's field being edited
  std::uint16_t default_field_attr = 0x07;  ///< the base window's fields not being edited
  std::uint16_t insert_mode = 0;            ///< 1 while the field editor inserts, 0 while it overwrites
  std::int16_t cursor_row = 0;              ///< the layer cursor's row on the screen (direct path)
  std::int16_t cursor_col = 0;              ///< the layer cursor's column on the screen (direct path)
};
extern DisplayState display_state;  ///< Default attributes, insert mode and the layer cursor.

/// One row of the display combination table.
struct DisplayCombination {
  std::int16_t adapter;         ///< adapter type of the code
  std::int16_t colour_display;  ///< 1 for a colour display
};
/// The adapter and display behind each display combination code 0..11 of the BIOS.
extern const DisplayCombination display_combinations[12];

// ---- Detection ----

/// Finds the adapter type and whether the display is a colour one, from the BIOS.
void scradapter(std::int16_t* adapter, std::int16_t* colour_display);
/// The detection sequence that start-up runs once: fills screen_state.
void scrdetect();

// ---- Cell transfer ----

/// Writes count Cells to the display from screen position (row, col) on, in the output
/// mode ZEM_VIO says. Straight to the screen, past every window: the next refresh of a
/// window over the place paints it again.
void scrput(int row, int col, const Cell* cells, int count);
/// Reads count Cells of the display from (row, col) on into cells.
void scrget(int row, int col, Cell* cells, int count);
/// scrput with one cell per horizontal retrace, whatever ZEM_VIO says.
void scrputsync(int row, int col, const Cell* cells, int count);
/// scrget with one cell per horizontal retrace.
void scrgetsync(int row, int col, Cell* cells, int count);

// ---- The hardware cursor ----
// The layer cursor, curset and curshow, follows the current window and is in windows.h.

/// Sets the hardware cursor's shape: -1 an underline (overwrite), 1 a block (insert),
/// 2 hidden; any other value changes nothing.
void curshape(int shape);
/// Sets the cursor's first and last scan line within the character cell.
void curtype(int start, int end);
/// Puts the hardware cursor at screen row, col.
void curplace(int row, int col);
/// 1 when the display is a colour one (from the BIOS equipment list), else 0.
std::int16_t curcolour();
/// The BIOS equipment list word.
std::uint16_t biosequip();

/// Copies source with its NUL into destination; returns destination. A null pointer is
/// a terminal error, raised in direct mode with the cursor at row 24, column 0.
char* zemstrcpy(char* destination, const char* source);

/// Puts the display's state back to its start values (part of layer_reset).
void display_reset();

}  // namespace casement
