#include "casement/keyboard.h"

namespace casement {

KeyboardState keyboard;

void keyboard_reset() { keyboard = KeyboardState{}; }

}  // namespace casement
