// Display state and detection, cell transfer, the cursor, start-up and shut-down.
#pragma once
#include <cstdint>

#include "casement/types.h"

namespace casement {

// Adapter types.
enum : std::int16_t {
  ADAPTER_NONE = 0,
  ADAPTER_MDA = 1,
  ADAPTER_CGA = 2,
  ADAPTER_EGA = 3,
  ADAPTER_PGA = 4,
  ADAPTER_VGA = 5,
  ADAPTER_MCGA = 6,
};

struct ScreenState {
  std::int16_t columns = 80;
  std::int16_t rows = 25;
  std::int16_t row_bytes = 0;
  std::int32_t min_buffer_bytes = 4000;
  std::uint16_t colour_display = 0;
  std::int16_t adapter = 0;
  std::uint16_t start_mode = 0;
  std::int16_t start_rows = 0;
  std::int16_t start_columns = 0;
  std::uint16_t char_height = 0;
  std::uint16_t mode_changed = 0;
  std::uint16_t video_segment = 0xB800;
  std::uint16_t status_port = 0x3DA;
  std::uint16_t ZEM_VIO = 2;
  std::uint16_t direct_mode = 0;
};
extern ScreenState screen_state;

// The layer's default attributes, the editor's insert mode and the layer cursor.
struct DisplayState {
  std::uint16_t default_fill_attr = 0x07;
  std::uint16_t default_text_attr = 0x07;
  std::uint16_t default_edit_attr = 0x70;
  std::uint16_t default_field_attr = 0x07;
  std::uint16_t insert_mode = 0;
  std::int16_t cursor_row = 0;
  std::int16_t cursor_col = 0;
};
extern DisplayState display_state;

// One row of the display combination table.
struct DisplayCombination {
  std::int16_t adapter;
  std::int16_t colour_display;
};
extern const DisplayCombination display_combinations[12];

// Detection.
void scradapter(std::int16_t* adapter, std::int16_t* colour_display);
void scrdetect();  // the detection sequence that start-up runs once

// Cell transfer.
void scrput(int row, int col, const Cell* cells, int count);
void scrget(int row, int col, Cell* cells, int count);
void scrputsync(int row, int col, const Cell* cells, int count);
void scrgetsync(int row, int col, Cell* cells, int count);

// The hardware cursor (the layer cursor, curset and curshow, follows the current
// window and is in windows.h).
void curshape(int shape);
void curtype(int start, int end);
void curplace(int row, int col);
std::int16_t curcolour();
std::uint16_t biosequip();

// Copies source with its NUL into destination. A null pointer is a terminal error,
// raised in direct mode with the cursor at row 24, column 0.
char* zemstrcpy(char* destination, const char* source);

void display_reset();

}  // namespace casement
