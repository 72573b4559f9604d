/*
 * Holds the keyboard state the program shares and resets it to defaults.
 */
#include "casement/keyboard.h"

namespace casement {

KeyboardState keyboard_state;

void keyboard_reset() { keyboard_state = KeyboardState{}; }

}  // namespace casement
