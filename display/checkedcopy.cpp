// The checked string copy. A null pointer ends the run with the cursor on the bottom
// line, which is why it lives with the display rather than with the allocator.
#include <cstring>

#include "casement/core.h"
#include "casement/display.h"

namespace casement {

char* zemstrcpy(char* destination, const char* source) {
  if (destination == nullptr || source == nullptr) {
    // Direct mode first, so that the cursor goes to the screen's row 24 whatever window
    // is open: the layer cursor and the hardware cursor, as curset does in direct mode.
    screen_state.direct_mode = 1;
    display_state.cursor_row = 24;
    display_state.cursor_col = 0;
    curplace(24, 0);
    termerror("NULL pointer passed to zemstrcpy");
  }
  return std::strcpy(destination, source);
}

}  // namespace casement
