#include "casement/text.h"

namespace casement {

void text_reset() {}

}  // namespace casement
