/// @file
/// The key command table: the key of every editing and navigation command. Operations
/// compare a key with its slot at the moment of comparison; Enter (0x0D) is fixed.
#pragma once
#include "casement/keycodes.h"
#include "casement/types.h"

namespace casement {

/// Enter, the one command key the table does not hold: it is always 0x0D.
constexpr KeyCode KEY_ENTER = keycode::enter;

/// The key of each command (one instance, `keytable_state`). A program may change any
/// slot; the layer compares with the slot at the moment it looks, so a change counts
/// from the next key. `keytable_reset` puts the start values back.
///
///     keytable_state.key_accept = keycode::f10;  // F10 ends the form, values stored
struct KeyTable {
  KeyCode key_prev_field = keycode::up;  ///< previous field (Up)
  KeyCode key_next_field = keycode::down;  ///< next field (Down)
  KeyCode key_right = keycode::right;  ///< cursor right in a field (Right)
  KeyCode key_left = keycode::left;  ///< cursor left in a field (Left)
  KeyCode key_up = keycode::up;  ///< up, in interactive move and resize (Up)
  KeyCode key_down = keycode::down;  ///< down, in interactive move and resize (Down)
  KeyCode key_next_page = keycode::pgdn;  ///< first field of the next window (PgDn)
  KeyCode key_prev_page = keycode::pgup;  ///< first field of the previous window (PgUp)
  KeyCode key_pick_next = keycode::end;  ///< next item of a pick list (End)
  KeyCode key_pick_prev = keycode::home;  ///< previous item of a pick list (Home)
  KeyCode key_pick_page_down = keycode::ctrl_end;  ///< a page down in a pick list (Ctrl+End)
  KeyCode key_pick_page_up = keycode::ctrl_home;  ///< a page up in a pick list (Ctrl+Home)
  KeyCode key_backspace = keycode::backspace;  ///< delete before the cursor (Backspace)
  KeyCode key_delete = keycode::del;  ///< delete at the cursor (Del)
  KeyCode key_insert = keycode::ins;  ///< insert or overwrite (Ins)
  KeyCode key_accept = keycode::ctrl_enter;  ///< end the form at once, values stored; in a pick list too (Ctrl+J)
  KeyCode key_escape = keycode::esc;  ///< end the form without storing; leave a pick list (Esc)
  KeyCode key_help = keycode::f1;  ///< run the help hook while a help topic is set (F1)
  KeyCode key_drag = keycode::f2;  ///< move and resize the current window with the arrow keys (F2)
  KeyCode key_decimals = keycode::del;  ///< a number field's decimal part (Del)
  KeyCode decimal_point = '.';  ///< the decimal point of number fields ('.')
  KeyCode currency_symbol = '$';  ///< the currency symbol of number pictures ('$')
  KeyCode key_drag_end = keycode::f2;  ///< end interactive move and resize (F2)
};
extern KeyTable keytable_state;  ///< The key command table.

/// Puts every slot back to its start value.
void keytable_reset();

}  // namespace casement
