// The key command table: the key of every editing and navigation command. Operations
// compare a key with its slot at the moment of comparison; Enter (0x0D) is fixed.
#pragma once
#include "casement/types.h"

namespace casement {

constexpr KeyCode KEY_ENTER = 0x0D;

struct KeyTable {
  KeyCode key_prev_field = 0x0148;      // Up
  KeyCode key_next_field = 0x0150;      // Down
  KeyCode key_right = 0x014D;           // Right
  KeyCode key_left = 0x014B;            // Left
  KeyCode key_up = 0x0148;              // Up
  KeyCode key_down = 0x0150;            // Down
  KeyCode key_next_page = 0x0151;       // PgDn
  KeyCode key_prev_page = 0x0149;       // PgUp
  KeyCode key_pick_next = 0x014F;       // End
  KeyCode key_pick_prev = 0x0147;       // Home
  KeyCode key_pick_page_down = 0x0175;  // Ctrl+End
  KeyCode key_pick_page_up = 0x0177;    // Ctrl+Home
  KeyCode key_backspace = 0x0008;       // Backspace
  KeyCode key_delete = 0x0153;          // Del
  KeyCode key_insert = 0x0152;          // Ins
  KeyCode key_accept = 0x000A;          // Ctrl+Enter
  KeyCode key_escape = 0x001B;          // Esc
  KeyCode key_help = 0x013B;            // F1
  KeyCode key_drag = 0x013C;            // F2
  KeyCode key_decimals = 0x0153;        // Del
  KeyCode decimal_point = 0x002E;       // '.'
  KeyCode currency_symbol = 0x0024;     // '$'
  KeyCode key_drag_end = 0x013C;        // F2
};
extern KeyTable keys;

void keytable_reset();

}  // namespace casement
