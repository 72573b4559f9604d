#include "casement/keyboard.h"

namespace casement {

void keyboard_reset() {}

}  // namespace casement
