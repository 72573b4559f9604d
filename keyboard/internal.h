// What the key input and the mouse code of the keyboard layer share.
#pragma once
#include "casement/keyboard.h"

namespace casement::keyboardimpl {

// The next key from the pushed-back queue or, when it is empty, from the console;
// waits for it.
KeyCode take_key();
// Takes the first event of the mouse queue, which holds one.
MouseEvent next_mouse_event();
// What keyget makes of a mouse event: the key the running form or pick list's hook
// gives for it, or 0 when the event was dealt with.
KeyCode mouse_key(const MouseEvent& event);

}  // namespace casement::keyboardimpl
