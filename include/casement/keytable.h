/// @file
/// The key command table: the key of every editing and navigation command. Operations
/// compare a key with its slot at the moment of comparison; Enter (0x0D) is fixed.
#pragma once
#include "casement/keycodes.h"
#include "casement/types.h"

namespace casement {

constexpr KeyCode KEY_ENTER = keycode::enter;

struct KeyTable {
  KeyCode key_prev_field = keycode::up;
  KeyCode key_next_field = keycode::down;
  KeyCode key_right = keycode::right;
  KeyCode key_left = keycode::left;
  KeyCode key_up = keycode::up;
  KeyCode key_down = keycode::down;
  KeyCode key_next_page = keycode::pgdn;
  KeyCode key_prev_page = keycode::pgup;
  KeyCode key_pick_next = keycode::end;
  KeyCode key_pick_prev = keycode::home;
  KeyCode key_pick_page_down = keycode::ctrl_end;
  KeyCode key_pick_page_up = keycode::ctrl_home;
  KeyCode key_backspace = keycode::backspace;
  KeyCode key_delete = keycode::del;
  KeyCode key_insert = keycode::ins;
  KeyCode key_accept = keycode::ctrl_enter;
  KeyCode key_escape = keycode::esc;
  KeyCode key_help = keycode::f1;
  KeyCode key_drag = keycode::f2;
  KeyCode key_decimals = keycode::del;
  KeyCode decimal_point = '.';
  KeyCode currency_symbol = '$';
  KeyCode key_drag_end = keycode::f2;
};
extern KeyTable keytable_state;

void keytable_reset();

}  // namespace casement
