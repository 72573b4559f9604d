// Key input: the pushed-back queue, the hooks, the help and drag keys, the beep.
#pragma once
#include <cstdint>

#include "casement/types.h"

namespace casement {

void keyboard_reset();

}  // namespace casement
