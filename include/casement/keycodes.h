/// @file
/// Named key codes: what keyget returns for the keys of a PC keyboard. A key that makes
/// a character is its code page 437 code (0x01-0xFF); a key without one is 0x100 plus
/// the scan code the keyboard BIOS gives it, alone or with Shift, Ctrl or Alt.
///
/// The names sit in their own namespace, casement::keycode, in lower case: a program
/// that also includes curses (whose KEY_UP, KEY_F(n)... are macros) or has variables of
/// its own called up or end still builds. The key command table (casement/keytable.h)
/// takes its start values from here; compare keys with its slots, not with these codes,
/// when a program may have changed the slots.
#pragma once
#include "casement/types.h"

namespace casement::keycode {

constexpr KeyCode backspace = 0x08;       ///< Backspace
constexpr KeyCode tab = 0x09;             ///< Tab
constexpr KeyCode ctrl_enter = 0x0A;      ///< Ctrl+J; most terminals send Ctrl+Enter as plain Enter
constexpr KeyCode enter = 0x0D;           ///< Enter
constexpr KeyCode esc = 0x1B;             ///< Esc
constexpr KeyCode ctrl_backspace = 0x7F;  ///< Ctrl+Backspace

constexpr KeyCode alt_esc = 0x101;        ///< Alt+Esc
constexpr KeyCode ctrl_space = 0x103;     ///< Ctrl+Space, Ctrl+2, Ctrl+@
constexpr KeyCode alt_backspace = 0x10E;  ///< Alt+Backspace
constexpr KeyCode shift_tab = 0x10F;      ///< Shift+Tab
constexpr KeyCode alt_enter = 0x11C;      ///< Alt+Enter
constexpr KeyCode ctrl_tab = 0x194;       ///< Ctrl+Tab
constexpr KeyCode alt_tab = 0x1A5;        ///< Alt+Tab

/// A code of no key of the PC keyboard, given for input that is not a key: a paste,
/// whose text keypaste (casement/keyboard.h) then gives.
constexpr KeyCode paste = 0x1FE;
/// A code of no key of the PC keyboard: a new size of the real display, which keyget
/// gives only to a program that set a resize hook.
constexpr KeyCode resize = 0x1FD;
/// The keystroke the layer's mouse handler stores for each event it queues, and the
/// key with which a click on another field ends the field being edited.
constexpr KeyCode mouse = 0x1FF;

/// @name The cursor and editing keys
/// Alone, with Ctrl and with Alt; Shift gives the plain codes.
///@{
constexpr KeyCode home = 0x147;  ///< Home
constexpr KeyCode up = 0x148;  ///< Up
constexpr KeyCode pgup = 0x149;  ///< PgUp
constexpr KeyCode left = 0x14B;  ///< Left
constexpr KeyCode right = 0x14D;  ///< Right
constexpr KeyCode end = 0x14F;  ///< End
constexpr KeyCode down = 0x150;  ///< Down
constexpr KeyCode pgdn = 0x151;  ///< PgDn
constexpr KeyCode ins = 0x152;  ///< Ins
constexpr KeyCode del = 0x153;  ///< Del

constexpr KeyCode ctrl_left = 0x173;  ///< Ctrl+Left
constexpr KeyCode ctrl_right = 0x174;  ///< Ctrl+Right
constexpr KeyCode ctrl_end = 0x175;  ///< Ctrl+End
constexpr KeyCode ctrl_pgdn = 0x176;  ///< Ctrl+PgDn
constexpr KeyCode ctrl_home = 0x177;  ///< Ctrl+Home
constexpr KeyCode ctrl_pgup = 0x184;  ///< Ctrl+PgUp
constexpr KeyCode ctrl_up = 0x18D;  ///< Ctrl+Up
constexpr KeyCode ctrl_down = 0x191;  ///< Ctrl+Down
constexpr KeyCode ctrl_ins = 0x192;  ///< Ctrl+Ins
constexpr KeyCode ctrl_del = 0x193;  ///< Ctrl+Del

constexpr KeyCode alt_home = 0x197;  ///< Alt+Home
constexpr KeyCode alt_up = 0x198;  ///< Alt+Up
constexpr KeyCode alt_pgup = 0x199;  ///< Alt+PgUp
constexpr KeyCode alt_left = 0x19B;  ///< Alt+Left
constexpr KeyCode alt_right = 0x19D;  ///< Alt+Right
constexpr KeyCode alt_end = 0x19F;  ///< Alt+End
constexpr KeyCode alt_down = 0x1A0;  ///< Alt+Down
constexpr KeyCode alt_pgdn = 0x1A1;  ///< Alt+PgDn
constexpr KeyCode alt_ins = 0x1A2;  ///< Alt+Ins
constexpr KeyCode alt_del = 0x1A3;  ///< Alt+Del
///@}

/// @name The function keys
/// F1 to F10 are runs of consecutive codes, alone and with Shift, Ctrl and Alt; F11
/// and F12 came later and lie elsewhere.
///@{
constexpr KeyCode f1 = 0x13B,  ///< F1
    f2 = 0x13C,                 ///< F2
    f3 = 0x13D,                 ///< F3
    f4 = 0x13E,                 ///< F4
    f5 = 0x13F,                 ///< F5
    f6 = 0x140,                 ///< F6
    f7 = 0x141,                 ///< F7
    f8 = 0x142,                 ///< F8
    f9 = 0x143,                 ///< F9
    f10 = 0x144,                ///< F10
    f11 = 0x185,                ///< F11
    f12 = 0x186;                ///< F12

///@}

/// @name Function key n (1 to 12) alone and with a modifier
///@{
/// Fn, n from 1 to 12.
constexpr KeyCode fn(int n) { return static_cast<KeyCode>(n <= 10 ? f1 + n - 1 : f11 + n - 11); }
/// Shift+Fn.
constexpr KeyCode shift_fn(int n) {
  return static_cast<KeyCode>(n <= 10 ? 0x154 + n - 1 : 0x187 + n - 11);
}
/// Ctrl+Fn.
constexpr KeyCode ctrl_fn(int n) {
  return static_cast<KeyCode>(n <= 10 ? 0x15E + n - 1 : 0x189 + n - 11);
}
/// Alt+Fn.
constexpr KeyCode alt_fn(int n) {
  return static_cast<KeyCode>(n <= 10 ? 0x168 + n - 1 : 0x18B + n - 11);
}
///@}
static_assert(fn(10) == f10 && fn(12) == f12 && shift_fn(10) == 0x15D && ctrl_fn(12) == 0x18A &&
              alt_fn(10) == 0x171);

}  // namespace casement::keycode
