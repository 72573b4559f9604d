// Window 0, the base window: the whole screen in the default attributes.
#pragma once

namespace casement::detail {

// Gives back the base window's cells and title, if it has them, and builds it again at
// the screen's present size (start-up and a new terminal size). Without the memory for
// its buffer it is a terminal error.
void build_base_window();

}  // namespace casement::detail
