#include "casement/text.h"

namespace casement {

TextState text_state;

void text_reset() { text_state = TextState{}; }

}  // namespace casement
