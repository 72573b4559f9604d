// Writing text into windows, positioned output, clearing and window queries.
#pragma once
#include <cstdint>

#include "casement/types.h"

namespace casement {

void text_reset();

}  // namespace casement
