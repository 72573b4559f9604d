// The window table, opening and closing, borders and effects, stacking and refresh,
// interactive move and resize.
#pragma once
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
  std::int16_t effect_delay = 2000;      // base length of the effects' pauses
  std::uint16_t refresh_suspended = 0;   // non-zero: flushes copy nothing to the display
};
extern WindowState wins;

// ---- Window table and records ----

// ---- Opening, activating and closing ----

// ---- Borders, titles and effects ----

// ---- Stacking and refresh ----

// Normalises the window's cursor, keeps it in view and places or hides the hardware cursor.
void wincursor(int number);

// ---- Interactive move and resize ----

// Lets the user move (arrows) or size (End, then arrows) window number with an outline
// on the display, then moves the window there. 0; -1 not shown; -2 WIN_FIXED.
int windrag(int number);
// The keyboard loop of windrag over the corners *top, *left, *bottom, *right, kept
// within the limits; border is the border width (0 or 1). 0, or -3 when the help
// line window cannot be opened.
int dragloop(std::int16_t* top, std::int16_t* left, std::int16_t* bottom, std::int16_t* right,
             int min_top, int min_left, int max_bottom, int max_right, std::uint16_t attr,
             int border, int buf_rows, int buf_cols, KeyCode end_key);
// Gives a shown window new corners (cut back to its buffer). 0; -1 not shown;
// -2 corners not valid.
int winmove(int number, int top, int left, int bottom, int right);

void windows_reset();

}  // namespace casement
