/// @file
/// Named keys and their readable names, and the key command table.
#pragma once
#include <string>

#include "casement/keycodes.h"
#include "casement/keytable.h"
#include "casement/types.h"

namespace casement::modern {

/// The named key codes of casement/keycodes.h (key::enter, key::f1, key::fn(n),
/// key::ctrl_left...), what Session::read_key and a form's end give.
namespace key = casement::keycode;

/// A readable name of a key, for help lines and messages: "Enter", "Esc", "F1",
/// "Shift+F3", "Ctrl+Left", "Alt+X", "Ctrl+A", "Space", the character itself for a
/// printable key ("a", "%"), and "Key 0x1FF" for a code without a name.
std::string key_name(KeyCode code);

/// The key command table: one named field per editing and navigation command
/// (prev_field... written key_prev_field, key_accept, key_escape...). The forms, the
/// pick lists and the editor compare keys with its fields when they read them, so a
/// change takes effect at once.
using KeyCommands = casement::KeyTable;

/// The table in use, to read or change. key_commands() = KeyCommands{} puts every
/// command back on its start key.
KeyCommands& key_commands();

}  // namespace casement::modern
